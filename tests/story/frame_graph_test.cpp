// Frame graph construction: small scripts and the frames and log lines they give after all passes.
#include <gtest/gtest.h>

#include "story/frame_former_service.h"
#include "story/macros.h"
#include "story/tokenization_service.h"
#include "story_test_util.h"

namespace lumen {
namespace {

using test::BuildScript;

// A script and what it must come to. name becomes part of the test's name, so it must be unique
// and made of letters, digits and underscores.
struct GraphCase {
    const char* name;
    const char* script;
    // One text for each remaining frame: its id, type, speaker and line, then where it leads.
    // After "->" comes the next frame, -1 for none; "!->" is the way taken when the condition
    // fails, and square brackets hold the options with their target frames.
    std::vector<std::string> frames;
    // The whole log in order, so a change in the order of the passes or in what one of them counts
    // shows up even when the frames stay the same.
    std::vector<std::string> log;
};

class FrameGraphTable : public ::testing::TestWithParam<GraphCase> {};

TEST_P(FrameGraphTable, BuildsFrames) {
    const GraphCase& c = GetParam();
    auto built = BuildScript(c.script);
    EXPECT_EQ(built.frames, c.frames);
    EXPECT_EQ(built.log, c.log);
}

// Gaps in the ids are frames that were folded into others or pruned. In TagRunInReverseOrder three
// tags come before the line, which is frame 4; they all end up on it, last one first. In
// GatherOverridesJumpsExceptLastOption frame 4 goes on to 5, the line after the gather, though its
// option jumps to x, while the last option keeps its jump and frame 7 carries x's line.
const GraphCase kGraphCases[] = {
    {"EmptyEpisode",
     "",
     {"0 NON_CONTSRUCTED ->-1 #E:normal@"},
     {"W: Forwarded NC total 0", "W: Connected NC exits section total 0",
      "W: Connected Text to next choices or branches 0"}},
    {"EmptyTruePartBeforeElse",
     "Alex: a\n{c:\n- else:\nBob: b\n}\nAlex: c",
     {"1 BRANCH Alex:a ->6 !->4 +pc {c} #E:normal@alex", "4 TEXT Bob:b ->6 #E:normal@bob",
      "6 TEXT Alex:c ->-1 #E:normal@alex"},
     {"W: Forwarded NC total 3", "W: Connected NC exits section total 0",
      "W: Connected Text to next choices or branches 1", "W: Pruned frame 2"}},
    {"StrayEndAndElse",
     "}\n- else:\nAlex: a",
     {"1 TEXT Alex:a ->-1 #E:normal@alex"},
     {"E: Строчка (примерный номер строки: 1) ломает создание фреймов. \nПо причине no open conditional block for the "
      "else line",
      "W: Forwarded NC total 1", "W: Connected NC exits section total 0",
      "W: Connected Text to next choices or branches 0"}},
    {"GatherOverridesJumpsExceptLastOption",
     "Alex: q\n* [A]\n  Bob: a\n  -> x\n* [B]\n  -> x\n-\nAlex: after\n=== x ===\nBob: x",
     {"1 CHOICE Alex:q ->4 [A->4,B->7] #E:normal@alex", "4 TEXT Bob:a ->5 #E:normal@bob",
      "5 TEXT Alex:after ->12 #E:normal@alex", "7 TEXT Bob:x ->-1 #E:normal@bob", "12 TEXT Bob:x ->-1 #E:normal@bob"},
     {"W: Pruned frame 8", "W: Forwarded NC total 5", "W: Connected NC exits section total 2", "W: Pruned frame 10",
      "W: Connected Text to next choices or branches 1", "W: Pruned frame 2"}},
    {"OptionsWithoutGatherRunOn",
     "* [A]\n  Bob: a\n* [B]\n  Bob: b\n=== s ===\nBob: s",
     {"1 CHOICE ->3 [A->3,B->5] #E:normal@", "3 TEXT Bob:a ->5 #E:normal@bob", "5 TEXT Bob:b ->7 #E:normal@bob",
      "7 TEXT Bob:s ->-1 #E:normal@bob"},
     {"W: Forwarded NC total 4", "W: Connected NC exits section total 0",
      "W: Connected Text to next choices or branches 0"}},
    {"TagRunInReverseOrder",
     "#F, A\n#M, B\n#Z, C\nAlex: hi",
     {"4 TEXT Alex:hi ->-1 #Z:C #M:B #F:A #E:normal@alex"},
     {"W: Forwarded NC total 4", "W: Connected NC exits section total 0",
      "W: Connected Text to next choices or branches 0"}},
    {"OwnEmotionReplacesDefault",
     "#E, Smile\nAlex: hi",
     {"2 TEXT Alex:hi ->-1 #E:smile@alex"},
     {"W: Forwarded NC total 2", "W: Connected NC exits section total 0",
      "W: Connected Text to next choices or branches 0"}},
    {"DottedTargetFindsEarlierSection",
     "-> scene.part\n=== part ===\nAlex: one\n=== part ===\nAlex: two",
     {"1 TEXT Alex:one ->5 #E:normal@alex", "5 TEXT Alex:two ->-1 #E:normal@alex"},
     {"W: Forwarded NC total 3", "W: Connected NC exits section total 1", "W: Pruned frame 3",
      "W: Connected Text to next choices or branches 0"}},
    {"MissingSectionFallsThrough",
     "-> nowhere\nAlex: a",
     {"1 TEXT Alex:a ->-1 #E:normal@alex"},
     {"W: Unconnected Frame 1", "W: Forwarded NC total 1", "W: Connected NC exits section total 1", "W: Pruned frame 2",
      "W: Connected Text to next choices or branches 0"}},
    {"BranchWithoutExit",
     "{x:\nAlex: a",
     {"1 BRANCH ->2 {x} #E:normal@", "2 TEXT Alex:a ->-1 #E:normal@alex"},
     {"W: Forwarded NC total 1", "W: Connected NC exits section total 0",
      "W: Connected Text to next choices or branches 0", "E: Строчка с уловием не имеет выхода 0"}},
    {"NestedConditionals",
     "{a:\n{b:\nAlex: ab\n- else:\nAlex: a\n}\n}\nAlex: end",
     {"1 BRANCH ->2 !->8 {a} #E:normal@", "2 BRANCH ->3 !->5 {b} #E:normal@", "3 TEXT Alex:ab ->8 +pc #E:normal@alex",
      "5 TEXT Alex:a ->8 #E:normal@alex", "8 TEXT Alex:end ->-1 #E:normal@alex"},
     {"W: Forwarded NC total 4", "W: Connected NC exits section total 0",
      "W: Connected Text to next choices or branches 0"}},
    {"VariablesAndDeadCode",
     "VAR gold = 10\n~ gold = gold + 5\n-> end\nAlex: never\n=== end ===\nAlex: done",
     {"3 TEXT Alex:done ->-1 ~gold|gold|5|+ ~gold=10 #E:normal@alex"},
     {"W: Pruned frame 4", "W: Forwarded NC total 4", "W: Connected NC exits section total 1", "W: Pruned frame 6",
      "W: Connected Text to next choices or branches 0"}},
    // A loop of jumps with data but no line between them used to double its lists on every pass.
    {"JumpLoopIsBounded",
     "=== a ===\n#F, x\n-> a",
     {"3 NON_CONTSRUCTED ->3 =>a #F:x #E:normal@"},
     {"W: Forwarded NC total 3", "E: Jump loop at frame 3", "W: Connected NC exits section total 0",
      "W: Connected Text to next choices or branches 0"}},
    {"JumpIntoLoopIsNotCopied",
     "Alex: hi\n-> a\n=== a ===\n~ x = x + 1\n-> a",
     {"1 TEXT Alex:hi ->2 #E:normal@alex", "2 NON_CONTSRUCTED ->5 =>a #E:normal@",
      "5 NON_CONTSRUCTED ->5 =>a ~x|x|1|+ #E:normal@"},
     {"W: Forwarded NC total 3", "E: Jump loop at frame 2", "E: Jump loop at frame 5",
      "W: Connected NC exits section total 0", "W: Connected Text to next choices or branches 0"}},
    {"LoopThroughLineIsFine",
     "=== a ===\nAlex: hi\n-> a",
     {"2 TEXT Alex:hi ->3 #E:normal@alex", "3 TEXT Alex:hi ->3 #E:normal@alex"},
     {"W: Forwarded NC total 2", "W: Connected NC exits section total 1",
      "W: Connected Text to next choices or branches 0"}},
};

INSTANTIATE_TEST_SUITE_P(Scripts, FrameGraphTable, ::testing::ValuesIn(kGraphCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The tag's value comes out in lower case, "T" as "t". Both parts follow the frame with the
// condition, whose background is "None", so the tag in the true part must not leak into the else
// part.
TEST(FrameGraph, BackgroundInheritedThroughFirstPath) {
    auto built = BuildScript("Alex: a\n{x:\n  #F, T\n  Alex: t\n- else:\n  Alex: e\n}\nAlex: after");
    std::map<std::string, std::string> backgrounds;
    // Keyed by the line's text, so the lines of the script must differ; a repeated one would
    // overwrite the earlier entry.
    for (const auto& f : FrameFormerService::frames) backgrounds[f->line] = f->sfvm.background;
    EXPECT_EQ(backgrounds["a"], "None");
    EXPECT_EQ(backgrounds["t"], "t");
    EXPECT_EQ(backgrounds["after"], "t");  // reached first through the true part
    EXPECT_EQ(backgrounds["e"], "None");
}

// A tag without a value sets an empty music for one line: b has an empty string, and c gets
// "None", neither that empty string nor "song". The exact match also shows that three frames are
// left, with none for the tags.
TEST(FrameGraph, EmptyMusicIsNotInherited) {
    BuildScript("#M, song\nAlex: a\n#M\nAlex: b\nAlex: c");
    std::vector<std::string> music;
    for (const auto& f : FrameFormerService::frames) music.push_back(f->sfvm.music);
    EXPECT_EQ(music, (std::vector<std::string>{"song", "", "None"}));
}

// The frames and the id counter are static, so a second build in the same process has to start
// from a reset state, or its ids would run on from the first.
TEST(FrameGraph, SameIdsOnEveryBuild) {
    const char* script = "=== a ===\nAlex: a\n* [x]\n  -> b\n* [y]\n-\n=== b ===\n#F, room\nBob: b";
    auto first = BuildScript(script);
    auto second = BuildScript(script);
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_EQ(first.log, second.log);
}

// Frame 0 exists before the script, so the choice is frame 1. What follows ';' decides the fields:
// a plain number goes to pricedID, a name with '+' and a number to statName and statLevel. "x+y"
// has no number after the '+' and "abc" is neither form, so those two options are not added.
TEST(FrameGraph, OptionFieldsFromSuffixAndKind) {
    test::ConstructOnly(
        "* (lbl) [Pay;12]\n* [Fight;Strength+3]\n+ [!Alex!clothes!red!Dress]\n* [.ring!Ring]\n* [Bad;x+y]\n* "
        "[Odd;abc]");
    auto c = FrameFormerService::frames[1];
    ASSERT_EQ(c->type, FrameType::CHOICE);
    ASSERT_EQ(c->choices.size(), 4u);  // the last two options fail
    EXPECT_EQ(c->choices[0]->choiceVariableSave, "lbl");
    EXPECT_EQ(c->choices[0]->pricedID, 12);
    EXPECT_EQ(c->choices[1]->statName, "Strength");
    EXPECT_EQ(c->choices[1]->statLevel, 3);
    EXPECT_EQ(c->choices[1]->pricedID, -1);
    EXPECT_EQ(c->choices[2]->type, ChoiceType::HERO);
    EXPECT_TRUE(c->choices[2]->isOnceChoice);
    // The pieces between the '!' marks are taken in order; they are joined here so that a shifted
    // piece shows in one comparison.
    EXPECT_EQ(c->choices[2]->character + "|" + c->choices[2]->layer + "|" + c->choices[2]->updatedLook + "|" +
                  c->choices[2]->choiceText,
              "Alex|clothes|red|Dress");
    // A leading '.' picks the item kind and is dropped: ".ring!Ring" gives the texture "ring" and
    // the text "Ring".
    EXPECT_EQ(c->choices[3]->type, ChoiceType::ITEM);
    EXPECT_EQ(c->choices[3]->itemTexture, "ring");
    EXPECT_EQ(c->choices[3]->choiceText, "Ring");
}

TEST(FrameGraph, HeroOptionLackingPieceIsReported) {
    LogCapture capture;
    test::ConstructOnly("* [!Alex!clothes]");
    ASSERT_EQ(capture.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(capture.Contains(
        LogLevel::Error,
        "Строчка  -1 HERO Alex clothes(примерный номер строки: 0) ломает создание фреймов. \nПо причине "));
    // Frames made before the failure stay: the choice frame and the option's first frame.
    EXPECT_EQ(FrameFormerService::frames.size(), 3u);
    // With its look and text absent, the option fails before it is attached, so the choice frame
    // stays with no options rather than a half-filled one.
    EXPECT_TRUE(FrameFormerService::frames[1]->choices.empty());
}

// Cleaning leaves one frame, not an empty list. Frame 0 is counted, so the next frame gets id 1.
TEST(FrameGraph, CleanAllDataStartsWithFrameZero) {
    test::ConstructOnly("Alex: a");
    FrameFormerService::CleanAllData();
    ASSERT_EQ(FrameFormerService::frames.size(), 1u);
    EXPECT_EQ(FrameFormerService::frames[0]->id, 0);
    EXPECT_EQ(FrameFormerService::frameCount, 1);
    // For an unknown id GetFrame falls back to frame 0, while FindFrame gives null; code that must
    // tell whether a frame exists needs FindFrame.
    EXPECT_EQ(FrameFormerService::GetFrame(42), FrameFormerService::frames[0]);
    EXPECT_EQ(FrameFormerService::FindFrame(42), nullptr);
}

// The inner block ends both lifetimes before the last checks. singleton points at the object while
// it lives and is null again afterwards, so the services must be kept alive for as long as they
// are reached through it.
TEST(FrameGraph, SingletonsFollowLifetime) {
    {
        TokenizationService ts;
        FrameFormerService ff;
        EXPECT_EQ(TokenizationService::singleton, &ts);
        EXPECT_EQ(FrameFormerService::singleton, &ff);
    }
    EXPECT_EQ(TokenizationService::singleton, nullptr);
    EXPECT_EQ(FrameFormerService::singleton, nullptr);
}

}  // namespace
}  // namespace lumen
