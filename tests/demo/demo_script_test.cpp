// The demo episodes as writers and the engine see them: the writers' check passes, together
// they show every tag kind and every kind of option, and every name they use is a character.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "backend_process.h"
#include "demo_fixture.h"
#include "platform/debug_log.h"
#include "state/character_list.h"
#include "story/macros.h"
#include "story/text_utils.h"

namespace lumen::demo_test {
namespace {

namespace fs = std::filesystem;

// Passes all episodes to a single run of the checker, in menu order.
TEST(DemoScripts, PassTheWritersCheckWithoutErrors) {
    std::vector<std::string> args = {std::string(LUMEN_BIN_DIR) + "/lumen-story", "check"};
    for (const std::string& tag : EpisodeTags())
        args.push_back((StoryDir() / "text" / (ToLowerText(tag) + ".ink")).string());
    // Two fixed arguments, the program and "check", plus four scripts make six. It also stops the
    // test when the menu yields no tags, which would leave the checker nothing to check.
    ASSERT_EQ(args.size(), 6u) << "the demo story has four episodes";
    testing::CommandResult result = testing::RunCommand(args);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // Looks at the printed text as well as the exit code, so an error line fails the test even if
    // the tool returns zero.
    EXPECT_EQ(result.out.find(": error:"), std::string::npos) << result.out;
}

TEST(DemoScripts, BuildWithoutErrorsInTheEngineLog) {
    for (const std::string& tag : EpisodeTags()) {
        SCOPED_TRACE(tag);
        // Created anew for each tag and before the build, so the lines read below belong to this
        // episode alone.
        LogCapture log;
        FrameList frames = BuildEpisode(EpisodeScript(tag));
        EXPECT_GT(frames.size(), 30u);
        for (const LogLine& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    }
}

// The sets and flags gather over all episodes, so a kind may appear in just one of them. The end
// panel is the exception and is required of each episode.
TEST(DemoScripts, TogetherUseEveryTagKindAndEveryKindOfOption) {
    std::set<std::string> kinds;
    std::set<std::string> emotions;
    bool free = false, once = false, stat = false, paid = false, hero = false, item = false, timed = false, end = false;
    for (const std::string& tag : EpisodeTags()) {
        FrameList frames = BuildEpisode(EpisodeScript(tag));
        bool episodeEnds = false;
        for (const auto& frame : frames) {
            for (const auto& macro : frame->macroses) {
                kinds.insert(macro->ClassName());
                if (auto* e = dynamic_cast<EmotionMacros*>(macro.get())) emotions.insert(e->newData);
            }
            for (const ExtraScreen& screen : frame->sfvm.extraScreens)
                episodeEnds |= screen.type == ScreenType::END_PANEL;
            // A timer counts only on a frame that also offers options.
            timed |= frame->sfvm.isTimedChoice && !frame->choices.empty();
            for (const auto& choice : frame->choices) {
                once |= choice->isOnceChoice;
                stat |= !choice->statName.empty();
                // A pricedID of zero or more counts as paid, so zero is a valid id and a negative
                // one means no price.
                paid |= choice->pricedID >= 0;
                hero |= choice->type == ChoiceType::HERO;
                item |= choice->type == ChoiceType::ITEM;
                // Free means a text option with none of the other marks: no price, no stat and not
                // limited to once.
                free |= choice->type == ChoiceType::TEXT && choice->pricedID < 0 && choice->statName.empty() &&
                        !choice->isOnceChoice;
            }
        }
        EXPECT_TRUE(episodeEnds) << tag << " has no end panel (#X, 1)";
        end |= episodeEnds;
    }
    const std::set<std::string> all = {"BackgroundMacros",
                                       "MusicMacros",
                                       "SoundMacros",
                                       "AddInfoMacros",
                                       "EmotionMacros",
                                       "ClothesChangeMacros",
                                       "SaveCharStateMacros",
                                       "RestoreCharStateMacros",
                                       "OpenClothesMacros",
                                       "CutSceneMacros",
                                       "MiniGameMacros",
                                       "TimerMacros",
                                       "TitleMacros",
                                       "VideoMacros",
                                       "PPLMacros",
                                       "ParticleMacros",
                                       "MoveCameraMacros",
                                       "AchievementMacros",
                                       "AchievementProposedMacros",
                                       "RandomVariableMacros",
                                       "SpecialCodeActionMacros"};
    // Checks one way only: each listed kind must occur, while a kind missing from the list passes
    // unless it is the bare "Macros" below. A new kind has to be added to the list to be required.
    for (const std::string& kind : all) EXPECT_TRUE(kinds.count(kind)) << "no " << kind;
    EXPECT_FALSE(kinds.count("Macros")) << "a tag that names no kind";
    // Compared as a whole set, so an emotion outside these four fails just as a missing one does.
    EXPECT_EQ(emotions, (std::set<std::string>{"normal", "smile", "angry", "sad"}));
    EXPECT_TRUE(free && once && stat && paid && hero && item && timed && end);
}

// Counts lines that open or close a block. Lines starting "{", "{", "}", "}" take the depth
// through 1, 2, 1, 0, so the deepest is 2 and the end is 0, which passes.
TEST(DemoScripts, NestConditionalBlocks) {
    // Depth of `{` blocks as written, which the frame graph no longer shows.
    for (const std::string& tag : EpisodeTags()) {
        int depth = 0, deepest = 0;
        for (const std::string& line : SplitText(EpisodeScript(tag), '\n')) {
            std::string t = SqueezeText(line);
            // Only the first character of the squeezed line counts, so a brace later in the line
            // changes nothing. The depth is raised before the comparison, so the new block itself
            // is included.
            if (t.rfind('{', 0) == 0) deepest = std::max(deepest, ++depth);
            if (t.rfind('}', 0) == 0) --depth;
        }
        EXPECT_EQ(depth, 0) << tag;
        EXPECT_GE(deepest, 2) << tag;
    }
}

// Speakers, clothes changes and character options are compared with heroes.json and the engine's
// own layer names, so a misspelt name in a script shows up here.
TEST(DemoScripts, NameOnlyCharactersOfTheStoryAndLayersTheyHave) {
    auto heroes = RecordFromJsonText<CharacterList>(ReadFileIfAny(StoryDir() / "heroes.json").value_or(""));
    // Must be fatal, because the lambda below dereferences the list.
    ASSERT_TRUE(heroes);
    auto known = [&](const std::string& name) {
        for (const Character& c : heroes->StoryHeroes) {
            if (c.IsCalled(name)) return true;
        }
        return false;
    };
    auto layer = [](const std::string& name) {
        for (auto l : Character::kLayerNames) {
            // Only the script's name is lowered, so this relies on the entries of kLayerNames
            // being lower case.
            if (ToLowerText(name) == l) return true;
        }
        return false;
    };
    for (const std::string& tag : EpisodeTags()) {
        SCOPED_TRACE(tag);
        // The loop keeps the returned list alive until it ends, so the frames stay valid even
        // though the list has no name.
        for (const auto& frame : BuildEpisode(EpisodeScript(tag))) {
            // A text frame is looked up even when its actor is empty; other frames only when they
            // name one.
            if (frame->type == FrameType::TEXT || !frame->actor.empty()) {
                EXPECT_TRUE(known(frame->actor)) << frame->actor;
            }
            for (const auto& macro : frame->macroses) {
                auto* change = dynamic_cast<ClothesChangeMacros*>(macro.get());
                // An emotion can also match the clothes change cast, so it is left out here and
                // its hero and layer are not checked.
                if (change && !dynamic_cast<EmotionMacros*>(macro.get())) {
                    EXPECT_TRUE(known(change->hero)) << change->hero;
                    EXPECT_TRUE(layer(change->layer)) << change->layer;
                }
                if (auto* open = dynamic_cast<OpenClothesMacros*>(macro.get())) {
                    EXPECT_TRUE(layer(open->layer)) << open->layer;
                }
            }
            for (const auto& choice : frame->choices) {
                // Only HERO options have their character and layer checked; the other types are
                // skipped.
                if (choice->type != ChoiceType::HERO) continue;
                EXPECT_TRUE(known(choice->character)) << choice->character;
                EXPECT_TRUE(layer(choice->layer)) << choice->layer;
            }
        }
    }
}

}  // namespace
}  // namespace lumen::demo_test
