// [SECTION] options  [SECTION] the play  [SECTION] frame lines
#include "play_command.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>

#include "content/content_settings.h"
#include "gameplay/local_player_data.h"
#include "gameplay/local_story_server.h"
#include "gameplay/scene_texts.h"
#include "gameplay/story_scene.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/choice_view.h"
#include "gameplay/views/cutscene_view.h"
#include "gameplay/views/dialog_panel_view.h"
#include "gameplay/views/end_panel_view.h"
#include "gameplay/views/title_view.h"
#include "platform/debug_log.h"
#include "platform/headless/headless_app.h"
#include "server/logs_manager.h"
#include "story/frame_former_service.h"
#include "story/story_checker.h"
#include "story/story_enums.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"

namespace lumen {
namespace {

// Run returns 1 when the play started but stopped short of the end panel, and 2 when its input
// could not be used: an unreadable file, a malformed --choose list, a --content path that is no
// folder, an option number that a frame does not have, or a scene that was not built.
constexpr int kExitNotFinished = 1;
constexpr int kExitBadInput = 2;
// Game seconds passed to the engine per step. The time limit and the reported seconds are both
// derived from it, so a new value changes how finely timers run but not what the limit means.
constexpr double kStep = 0.1;

// Returns nullopt only when the file cannot be opened. An empty file gives an empty string, which
// callers accept as readable. Binary mode keeps line endings as they are on disk.
std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// An empty or blank text is a valid empty list, meaning that no choices were given, while nullopt
// means bad input. "1,2,1" gives {1, 2, 1}; "0" or "1,x" rejects the whole list, so a play does
// not start with half of it.
std::optional<std::vector<int32_t>> ParseChoices(const std::string& text) {
    std::vector<int32_t> out;
    if (TrimText(text).empty()) return out;
    for (const std::string& part : SplitText(text, ',')) {
        auto n = ParseInt32(part);
        if (!n || *n < 1) return std::nullopt;
        out.push_back(*n);
    }
    return out;
}

// Remote events of the play, kept for the frame lines.
class EventLog : public LogTransport {
public:
    // Grows until flush in Run copies it into a frame's line and clears it.
    std::vector<Json> pending;
    void SendPostRequest(LogType type, const std::string& dataJson) override {
        Json event = Json::object();
        event["type"] = int32_t(type);
        auto data = ParseJson(dataJson);
        // Data that does not parse becomes an empty object, so the event still shows up under its
        // type.
        event["data"] = data ? *data : Json::object();
        pending.push_back(std::move(event));
    }
};

// The source line each log line is about: the line being read or formed while the episode is
// built, the frame a housekeeping line names, else the frame being played.
class LineSink : public LogSink {
public:
    // Empty until Run has a scene, and emptied again before the scene is unloaded. Write tests it
    // before calling.
    std::function<int32_t()> currentFrame;
    // Runs parallel to the lines held by the LogCapture in Run: entry i here is the source line of
    // captured line i.
    std::vector<int> lines;  // per line written, 0 when unknown

    // Source lines are stored from 0 and reported from 1, which leaves 0 free to mean unknown. A
    // stored 11 comes back as 12; a missing service or an index out of range comes back as 0.
    static int SourceLineOfProcessed(int processed) {
        const TokenizationService* ts = TokenizationService::singleton;
        if (!ts || processed < 0 || size_t(processed) >= ts->stringSourceLines.size()) return 0;
        return ts->stringSourceLines[size_t(processed)] + 1;
    }
    // Two lookups in a row: the token gives its processed string, and that string gives its source
    // line. SourceLineOfFrame puts one more in front, from frame to token.
    static int SourceLineOfToken(int k) {
        const TokenizationService* ts = TokenizationService::singleton;
        if (!ts || k < 0 || size_t(k) >= ts->tokenStringIndex.size()) return 0;
        return SourceLineOfProcessed(ts->tokenStringIndex[size_t(k)]);
    }
    static int SourceLineOfFrame(int32_t id) { return SourceLineOfToken(FrameFormerService::TokenOfFrame(id)); }

    void Write(const LogLine& line) override {
        int at = 0;
        // The order of the tests matters. A line index of 0 or more means the script is being
        // read, a token index of 0 or more means frames are being formed, and both are nearer to
        // the cause than the played frame is.
        if (TokenizationService::CurrentLineIndex() >= 0) {
            at = SourceLineOfProcessed(TokenizationService::CurrentLineIndex());
        } else if (FrameFormerService::CurrentTokenIndex() >= 0) {
            at = SourceLineOfToken(FrameFormerService::CurrentTokenIndex());
        } else {
            // These prefixes must match the wording of the logged messages exactly. "Pruned frame
            // 12" is placed at the source line of frame 12, whatever frame is being played. If no
            // number can be parsed after the prefix, the played frame is used instead.
            for (const char* prefix : {"Unconnected Frame ", "Jump loop at frame ", "Pruned frame "}) {
                const std::string p = prefix;
                if (line.text.compare(0, p.size(), p) == 0) {
                    if (auto id = ParseInt32(line.text.substr(p.size()))) at = SourceLineOfFrame(*id);
                }
            }
            if (at == 0 && currentFrame) at = SourceLineOfFrame(currentFrame());
        }
        // Pushed even when the line is unknown. Skipping the entry would shift the following
        // source lines against the captured log.
        lines.push_back(at);
    }
};

}  // namespace

// [SECTION] options

PlayCommand::PlayCommand(CLI::App& app) {
    command_ = app.add_subcommand(
        "play",
        "Play an episode with the real controller (headless) and print one JSON line per frame shown, "
        "then the save file. Taps are made as needed; options are taken by 1-based index; timers run "
        "out when no choice is given; an untimed choice without one takes its first open option.");
    // CLI11 writes the parsed values straight into these members, so this object must stay in
    // place until parsing is over. Options that are not given keep the defaults set in the class.
    command_->add_option("FILE", file_, "episode script (.ink)")->required();
    command_->add_option("--heroes", heroes_, "the story's heroes.json (none: no characters)");
    command_->add_option("--content", content_, "the story's asset folder (background/, characters/, ...)");
    command_->add_option("--choose", choose_, "options to take in order, 1-based, e.g. 1,2,1");
    command_->add_option("--story", story_, "the story tag the save is kept under");
    command_->add_option("--episode", episode_, "the episode tag of the save");
    command_->add_option("--max-frames", maxFrames_, "stop after this many frames shown");
    command_->add_option("--max-seconds", maxSeconds_, "stop after this much game time");
}

bool PlayCommand::Chosen() const { return command_ && command_->parsed(); }

// [SECTION] the play

int PlayCommand::Run() {
    // Run first checks its inputs, then builds a headless scene around a temporary save,
    // subscribes to the scene's events to collect the output, and finally acts as the player in a
    // loop until some reason to end is found. File, folder and list errors return before the
    // engine is created.
    auto script = ReadText(file_);
    if (!script) {
        std::cerr << file_ << ": error: cannot read the file\n";
        return kExitBadInput;
    }
    // Without --heroes the scene still gets a well-formed document, with an empty hero list.
    std::string heroes = R"({"StoryHeroes":[]})";
    if (!heroes_.empty()) {
        auto text = ReadText(heroes_);
        if (!text) {
            std::cerr << heroes_ << ": error: cannot read the file\n";
            return kExitBadInput;
        }
        heroes = *text;
    }
    auto choices = ParseChoices(choose_);
    if (!choices) {
        std::cerr << "--choose: expected 1-based numbers separated by commas\n";
        return kExitBadInput;
    }
    std::string folderName = "story";
    auto contentSettings = std::make_shared<ContentSettings>();
    if (!content_.empty()) {
        const std::filesystem::path dir = std::filesystem::absolute(content_).lexically_normal();
        if (!std::filesystem::is_directory(dir)) {
            std::cerr << content_ << ": error: not a folder\n";
            return kExitBadInput;
        }
        // The path is split in two: for /art/forest the story's folder name is "forest" and the
        // local content root is "/art".
        folderName = dir.filename().string();
        contentSettings->useLocalPath = true;
        contentSettings->localPath = dir.parent_path().string();
    }
    ContentSettings::Installation contentInstallation(contentSettings);

    // The capture and the line sink must start together with nothing logged between them, because
    // flush uses one index for both.
    LogCapture log;
    auto lineSink = std::make_shared<LineSink>();
    DebugLog::AddSink(lineSink);
    // Takes the sink off again on each way out of Run, early returns included. It is declared
    // before the app, so it is destroyed after it and the sink still receives lines logged while
    // the engine shuts down.
    struct SinkOwner {
        std::shared_ptr<LineSink> sink;
        ~SinkOwner() { DebugLog::RemoveSink(sink); }
    } sinkOwner{lineSink};
    auto events = std::make_shared<EventLog>();
    LogsManager::Installation eventsInstallation(events);

    HeadlessOptions options;
    options.keepAudioOutput = false;
    HeadlessApp app(options);
    LocalPlayerData data;
    LocalStoryServer server(data);
    IdentityTexts texts;
    FixedSceneSettings settings;
    settings.textTyping = false;
    StoryData story;
    story.storyTAG = story_;
    story.storyPathName = folderName;
    story.StoryEpisodes.push_back({"", "", "", episode_, 0, 1});
    data.menuData.StoryData.push_back(story);
    data.CurrentSlot(story_).savesData.back().episodeName = episode_;
    data.EnterSave(story_);
    // Drops the events raised while the save was being prepared, so that the first frame's line
    // does not list them.
    events->pending.clear();

    auto env = std::make_shared<StorySceneEnvironment>();
    // The environment holds plain pointers to locals of Run, so the scene must be gone before they
    // are. That is why Run unloads the scenes itself at the end.
    env->playerData = &data;
    env->server = &server;
    env->texts = &texts;
    env->settings = &settings;
    env->defaultStoryTag = story_;
    env->forceOnlineHeroes = false;
    StoryScene* scene = nullptr;
    const std::vector<std::string> lines = GameBuilder::SplitLines(*script);
    const bool withContent = !content_.empty();
    // Hands the scene pointer out of LoadScene. If it is still null afterwards, nothing was built
    // and Run gives up.
    env->onBuilt = [&scene](StoryScene& built) { scene = &built; };
    env->loadEpisode = [&heroes, &lines, withContent](StoryScene& s) {
        // A hero list that fails to load is logged and the play goes on, so the error can appear
        // in the log of a frame.
        if (Status loaded = s.gameState->LoadCharacterList(heroes); !loaded) DebugLog::Error(loaded.error());
        s.saveManager->LoadCurrentSaveFile(s.storyTag());
        s.gameBuilder->SetUpScript(lines);
        // With an asset folder, loading is started on the scheduler and may spread over later
        // steps, which is why the loop below tests for a failed load on each pass. Without one the
        // view model is initialised at once.
        if (withContent) {
            s.gameBuilder->assetDelaySeconds = 0.0;
            s.viewContext.scheduler->Start(s.gameBuilder->InitializeLoadingAllAssets());
        } else {
            s.gameStateViewModel->Init();
        }
    };
    RegisterStoryScene(env, "Story");
    app.LoadScene("Story", {{"story", story_}});
    if (!scene) {
        std::cerr << "error: the story scene could not be built\n";
        return kExitBadInput;
    }

    // [SECTION] frame lines
    GameStateViewModel& vm = *scene->gameStateViewModel;
    // Set only now because it needs a scene. Lines logged during the build are placed by the line
    // or token index instead.
    lineSink->currentFrame = [&scene] { return scene->gameState->currentFrameId; };
    // The output line of the frame on screen. It stays open because screens, options, the chosen
    // option, log lines and events arrive after the frame is shown; flush writes it when the next
    // frame appears or the play ends.
    std::optional<Json> current;
    Json pendingChanges = Json::array();
    size_t logSeen = 0;
    int32_t framesShown = 0;
    bool ready = false;
    bool endPanel = false;
    auto flush = [&] {
        if (!current) return;
        Json logLines = Json::array();
        // Only the lines written since the last frame: the whole capture grows with the play.
        for (const LogLine& logLine : log.LinesFrom(logSeen)) {
            Json entry = Json::object();
            entry["level"] = std::string(LogLevelName(logLine.level));
            entry["text"] = logLine.text;
            // logSeen still points at this log line here, as it is raised at the end of the pass.
            // Unknown lines, stored as 0, leave the "line" field out.
            if (logSeen < lineSink->lines.size() && lineSink->lines[logSeen] > 0)
                entry["line"] = lineSink->lines[logSeen];
            if (std::string meaning = StoryChecker::Explain(logLine.text); !meaning.empty()) entry["meaning"] = meaning;
            logLines.push_back(std::move(entry));
            ++logSeen;
        }
        (*current)["log"] = std::move(logLines);
        (*current)["events"] = events->pending;
        events->pending.clear();
        std::cout << DumpJson(*current) << "\n";
        current.reset();
    };
    vm.FrameShown.Subscribe([&](const StoryFrame& frame) {
        // The previous frame's line has to go out before current is replaced, and what was logged
        // up to this moment belongs to it.
        flush();
        ++framesShown;
        // Holds the player back until FrameReady comes for this frame.
        ready = false;
        Json line = Json::object();
        line["frame"] = frame.id;
        line["sourceLine"] = LineSink::SourceLineOfFrame(frame.id);
        line["type"] = std::string(FrameTypeName(frame.type));
        line["speaker"] = frame.actor;
        line["line"] = frame.line;
        // Variable changes are printed with the frame that follows them. One raised after frame 4
        // was shown stands on the line of the next frame, next to the text it led to.
        line["changes"] = pendingChanges;
        pendingChanges = Json::array();
        line["screens"] = Json::array();
        current = std::move(line);
    });
    vm.ExtraScreenStarted.Subscribe([&](const StoryFrame&, const ExtraScreen& screen) {
        if (!current) return;
        Json s = Json::object();
        s["type"] = std::string(ScreenTypeName(screen.type));
        s["subType"] = screen.subType;
        s["action"] = screen.action;
        (*current)["screens"].push_back(std::move(s));
        // Remembered outside the frame's line, since the loop must also wait for the panel's
        // window to become visible.
        if (screen.type == ScreenType::END_PANEL) endPanel = true;
    });
    scene->gameState->GameVariableChanged.Subscribe([&](const std::shared_ptr<GameVariable>& v, int32_t change) {
        Json c = Json::object();
        c["name"] = v->name;
        c["value"] = v->value;
        c["change"] = change;
        pendingChanges.push_back(std::move(c));
    });
    vm.FrameReady.Subscribe([&](const StoryFrame& frame) {
        ready = true;
        if (!current || frame.type != FrameType::CHOICE) return;
        Json offered = Json::array();
        for (const auto& choice : frame.choices) {
            // Described when the frame is ready, so "enabled" reflects the variables the player
            // would have at that moment.
            ChoiceOptionState state = ChoiceViewModel::Describe(*choice, scene->gameState->gameVaribles, &texts);
            Json o = Json::object();
            o["text"] = choice->choiceText;
            o["kind"] = std::string(ChoiceTypeName(choice->type));
            o["enabled"] = state.enabled;
            o["once"] = choice->isOnceChoice;
            o["used"] = choice->isOnceChoice && choice->wasUsed();
            // Joins name and level: a stat "wit" with level 3 prints as "wit 3".
            if (!choice->statName.empty()) o["stat"] = choice->statName + " " + std::to_string(choice->statLevel);
            if (choice->pricedID >= 0) {
                o["price"] = choice->price;
                o["paid"] = choice->wasPaid();
            }
            offered.push_back(std::move(o));
        }
        (*current)["options"] = std::move(offered);
        if (frame.sfvm.isTimedChoice) (*current)["timer"] = frame.sfvm.timerDuration;
    });

    // The player.
    size_t nextChoice = 0;
    std::string end;
    bool badChoice = false;
    auto step = [&] {
        // Missing files are asked of no server: wait for those answers before game time moves.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!scene->loader->downloadingSet().empty() && app.GetEngine().Queue().PendingCount() == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        app.Step(kStep);
    };
    // Rounded up, so a limit that is no multiple of the step gets one more: 0.25 seconds gives 3
    // steps. A limit of 0 gives none.
    const int64_t maxSteps = int64_t(std::ceil(maxSeconds_ / kStep));
    int64_t steps = 0;
    // Each pass looks for a reason to stop, makes the player's moves, then steps the engine so
    // they take effect. A break skips both the step and the increment, so steps counts finished
    // steps.
    for (; steps < maxSteps; ++steps) {
        if (scene->gameBuilder->failed()) {
            end = "load failed";
            break;
        }
        // The comparison is strict, so a story whose last frame is number maxFrames_ can still get
        // to its end panel.
        if (framesShown > maxFrames_) {
            end = "frame limit";
            break;
        }
        TitleView& title = *scene->titleView;
        if (title.allowClick && !title.ended) title.Skip();
        if (CutsceneView* cutscene = scene->cutsceneView.get();
            cutscene && cutscene->allowClick && !cutscene->ended()) {
            cutscene->SkipCutScene();
        }
        // Tested before the player's turn, so that no click is made once the panel stands. The
        // flag alone is not enough: the window must be visible and the fade over.
        if (endPanel && scene->endPanelView->episodeEndWindow->Visible() && !scene->blackFadeView->isFading) {
            end = "end panel";
            break;
        }
        if (ready && !vm.IsShowing()) {
            std::shared_ptr<StoryFrame> frame = scene->gameState->GetCurrentFrame();
            HeroViewModel& place = vm.currentHero();
            if (frame->type == FrameType::CHOICE) {
                ChoiceViewModel& logic = *place.choiceViewModel;
                if (nextChoice < choices->size()) {
                    // One number is used up per choice made, timed or not, and turned from 1-based
                    // to 0-based. With "1,3" the second choice takes index 2.
                    const int32_t index = (*choices)[nextChoice++] - 1;
                    if (index >= int32_t(frame->choices.size())) {
                        std::cerr << "--choose: option " << index + 1 << " does not exist on frame " << frame->id
                                  << "\n";
                        end = "bad choice";
                        badChoice = true;
                        break;
                    }
                    if (current) (*current)["chosen"] = index + 1;
                    logic.MakeChoice(index);
                } else if (!frame->sfvm.isTimedChoice) {
                    // Stays 0 when no option is enabled, and the first option is then passed on.
                    int32_t open = 0;
                    for (size_t i = 0; i < frame->choices.size(); ++i) {
                        if (ChoiceViewModel::Describe(*frame->choices[i], scene->gameState->gameVaribles, &texts)
                                .enabled) {
                            open = int32_t(i);
                            break;
                        }
                    }
                    if (current) (*current)["chosen"] = open + 1;
                    logic.MakeChoice(open);
                } else if (current && !current->contains("chosen")) {
                    (*current)["chosen"] = "timer";
                }
            } else {
                // A line leads on; a jump to a frame that the episode does not have is its end.
                int32_t exit = frame->exitFrame;
                if (frame->type == FrameType::BRANCH) {
                    // Works out where the branch will lead just to see whether that frame exists.
                    // The move itself is made by ProceedClick.
                    exit = VN_GameplayController::BranchHolds(*frame) ? frame->exitFrame : frame->negativeBranchFrame;
                }
                if (frame->type == FrameType::NON_CONTSRUCTED || !FrameFormerService::FindFrame(exit)) {
                    end = "end of graph";
                    break;
                }
                if (place.IsTextAppearing()) place.ForceFinishText();
                vm.ProceedClick();
            }
        }
        step();
    }
    // The loop ran through its steps without a break. The last frame's line is still open at this
    // point, as no later frame came to write it out.
    if (end.empty()) end = "time limit";
    flush();
    // The save as the scene leaves it (the way out writes it).
    scene->saveManager->UpdateSaveFile();
    Json last = Json::object();
    last["end"] = end;
    last["framesShown"] = framesShown;
    last["seconds"] = double(steps) * kStep;
    const SaveFile* save = data.GetCurrentEpisodeSaveFile(story_);
    last["save"] = save ? Json(*save) : Json(nullptr);
    std::cout << DumpJson(last) << "\n";
    eventsInstallation.Release();
    // The callback reads the scene that UnloadAll destroys, so a line logged during unloading must
    // not call it.
    lineSink->currentFrame = nullptr;
    // The scene uses data, server, texts and settings, which were declared after the app and so
    // are destroyed before it. Unloading here ends the scene while they still exist.
    app.Scenes().UnloadAll();
    // Only the end panel ends an episode; anything else stopped it early.
    if (badChoice) return kExitBadInput;
    if (end != "end panel") {
        std::cerr << file_ << ": the episode did not reach its end (" << end << ")\n";
        return kExitNotFinished;
    }
    return 0;
}

}  // namespace lumen
