/*
 * Plays a parsed list of input steps against the running program, a little in each frame, and logs
 * what it does. AfterFrame runs the current step and then asks the engine for the next frame it
 * needs. RunStep arms taps and keys that RunAfterFrame sends through the host in the following
 * frames, and it is called again until the step reports that it is done. What the story shows
 * comes from StoryWatch, filled by the scene's own events and read by the conditions and the
 * choice steps. A step that outlasts the time limit ends the run through Fail.
 */
#include "input_script.h"

// [SECTION] following the story  [SECTION] running  [SECTION] conditions
// (Parsing is in input_script_parse.cpp, which needs nothing of the program.)

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "account/user_data_manager.h"
#include "gameplay/choice_view_model.h"
#include "gameplay/story_scene.h"
#include "gameplay/views/add_info_view.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/choice_view.h"
#include "gameplay/views/cutscene_view.h"
#include "gameplay/views/dialog_panel_view.h"
#include "gameplay/views/end_panel_view.h"
#include "gameplay/views/title_view.h"
#include "gameplay/views/video_view.h"
#include "gameplay/views/wardrobe_view.h"
#include "gameplay/wardrobe_scene.h"
#include "menus/menu_scene.h"
#include "platform/json_record.h"
#include "platform/ui/engine.h"
#include "platform/ui/text_element.h"
#include "server/account_credentials.h"
#include "story/story_frame.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

using Kind = InputScript::Step::Kind;

/// Seconds given to buttons that slide or fade in before they are pressed, and to the
/// one-at-a-time panel after each arrow.
constexpr double kSettleSeconds = 0.4;
/// A fast player's taps: one every so many seconds, and how many more once options are up.
constexpr double kFastTapSeconds = 0.05;
// An upper limit: RunFastTaps makes fewer when the options are about to settle.
constexpr int32_t kFastTapsOnOptions = 2;
/// Time a press takes to reach the program after the step asks for it (the next frame).
constexpr double kFastTapMargin = 0.1;

// With %g, 3.0 is written as "3" and 0.25 as "0.25", so a logged step reads like a script line.
// Six significant digits are kept, so a long number is rounded in the log, though the step still
// uses the full value.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Writes a step back in script form for the progress line and for Fail. It serves the log alone;
// nothing here reads the text back.
std::string StepText(const InputScript::Step& step) {
    switch (step.kind) {
        case Kind::Timeout: return "timeout " + Number(step.number);
        case Kind::Wait: return "wait " + step.what + (step.text.empty() ? "" : " " + step.text);
        case Kind::Tap: return step.hasPoint ? "tap " + Number(step.point.x) + " " + Number(step.point.y) : "tap";
        case Kind::TapButton: return "tap-button " + step.text;
        case Kind::Key: return "key " + step.text;
        case Kind::Type: return "type " + step.text;
        case Kind::TapAt: return "tap-at " + step.text;
        case Kind::Drag:
            if (step.hasPoint) {
                return "drag " + Number(step.point.x) + " " + Number(step.point.y) + " " + Number(step.to.x) + " " +
                       Number(step.to.y);
            }
            return "drag " + step.text + " to " + step.target;
        case Kind::Rub: return "rub " + step.text + " " + Number(step.number);
        case Kind::Play: return "play until " + step.what + (step.text.empty() ? "" : " " + step.text);
        case Kind::Next:
            // A filled `what` marks the "until" form; otherwise the step is a count of lines.
            if (!step.what.empty()) return "next until " + step.what + (step.text.empty() ? "" : " " + step.text);
            return "next " + std::to_string(int(step.number));
        case Kind::FastTaps:
            return "taps until choice" +
                   (step.hasPoint ? " " + Number(step.point.x) + " " + Number(step.point.y) : std::string());
        case Kind::Choose: return "choose " + std::to_string(int(step.number));
        case Kind::Shot: return "shot " + step.text;
        case Kind::Quit: return "quit";
    }
    return "?";
}

// The first visible element named `name` under `root`, depth first.
Element* FindNamed(const Element& root, const std::string& name) {
    // A hidden child is passed over with everything below it. Depth first means that a match deep
    // inside the first child wins over a direct second child of the same name. The root's own name
    // is not tested.
    for (const auto& child : root.Children()) {
        if (!child->Visible()) continue;
        if (child->Name() == name) return child.get();
        if (Element* found = FindNamed(*child, name)) return found;
    }
    return nullptr;
}

// An element by its name, or by a path of names.
Element* FindPath(const Element& root, const std::string& path) {
    // For "panel/ok", finds the first "panel" and then the first "ok" at any depth below it. There
    // is no going back: if that "panel" holds no "ok", the result is null even when a later
    // "panel" has one.
    const Element* at = &root;
    Element* found = nullptr;
    for (const std::string& name : SplitText(path, '/')) {
        found = FindNamed(*at, name);
        if (!found) return nullptr;
        at = found;
    }
    // FindNamed checks visibility from the root's children downwards, so this last check also
    // covers the root and whatever is above it.
    return found && found->VisibleInHierarchy() ? found : nullptr;
}

}  // namespace

// [SECTION] following the story

// What the story scene on screen is showing, from its controller's events. It lives as long as
// that scene: the scene's going drops it before the controller's events go.
struct InputScript::StoryWatch {
    // The watch does not own the scene or the story; both pointers hold until the unload event for
    // `sceneName` drops the watch.
    Scene* scene = nullptr;
    std::string sceneName;
    StoryScene* story = nullptr;
    // Stays -1 until the first FrameShown event, so a failure before then reports frame -1.
    int32_t frameId = -1;
    FrameType frameType = FrameType::NON_CONTSRUCTED;
    std::string line;
    /// The frame's showing routine has finished and nothing has been pressed since.
    bool ready = false;
    // Kept so that the destructor can end both subscriptions while the scene is still alive.
    SubscriptionId shown = 0;
    SubscriptionId readied = 0;
};

// Scenes that were loaded before the subscription are passed through the same handler at the end,
// so a script started in the middle of a story follows it too. The host is held by reference and
// must outlive the script.
InputScript::InputScript(std::vector<Step> steps, InputScriptHost& host) : steps_(std::move(steps)), host_(host) {
    SceneManager& scenes = host_.GetEngine().Scenes();
    sceneSubscription_ = scenes.SceneLoaded.Subscribe([this](Scene& scene) { OnSceneLoaded(scene); });
    unloadSubscription_ = scenes.SceneUnloaded.Subscribe([this](const std::string& name) {
        // The scene is gone by now: only its name may be read.
        if (watch_ && watch_->sceneName == name) watch_.reset();
    });
    for (Scene* scene : scenes.LoadedScenes()) OnSceneLoaded(*scene);
}

// The scene subscriptions capture `this` and the frame subscriptions capture the watch, so all
// four must end here while their senders may go on. A watch still present means its scene has not
// been unloaded, which makes `story` valid to use.
InputScript::~InputScript() {
    SceneManager& scenes = host_.GetEngine().Scenes();
    scenes.SceneLoaded.Unsubscribe(sceneSubscription_);
    scenes.SceneUnloaded.Unsubscribe(unloadSubscription_);
    if (watch_) {
        GameStateViewModel& vm = *watch_->story->gameStateViewModel;
        vm.FrameShown.Unsubscribe(watch_->shown);
        vm.FrameReady.Unsubscribe(watch_->readied);
    }
}

// A scene without a story leaves the present watch alone, so a mini-game or wardrobe opened over
// the story does not lose track of the frame beneath.
void InputScript::OnSceneLoaded(Scene& scene) {
    StoryScene* story = scene.Find<StoryScene>();
    if (!story || !story->gameStateViewModel) return;
    auto watch = std::make_unique<StoryWatch>();
    watch->scene = &scene;
    watch->sceneName = scene.Name();
    watch->story = story;
    // The callbacks capture this plain pointer. Moving the unique_ptr into `watch_` below does not
    // move the object, so the address stays good.
    StoryWatch* w = watch.get();
    GameStateViewModel& vm = *story->gameStateViewModel;
    watch->shown = vm.FrameShown.Subscribe([w](const StoryFrame& frame) {
        // The line and type are copied because conditions read them in later frames, after the
        // event is over. `ready` drops here and rises again with FrameReady.
        w->frameId = frame.id;
        w->frameType = frame.type;
        w->line = frame.line;
        w->ready = false;
    });
    watch->readied = vm.FrameReady.Subscribe([w](const StoryFrame& frame) {
        // A ready event for a frame that is no longer the one shown is ignored; otherwise a late
        // one would let the script tap a frame that is still building up.
        if (frame.id == w->frameId) w->ready = true;
    });
    watch_ = std::move(watch);
}

StoryScene* InputScript::Story() const { return watch_ ? watch_->story : nullptr; }

Scene* InputScript::ActiveScene() const { return host_.GetEngine().Scenes().Active(); }

// [SECTION] running

double InputScript::Now() const { return host_.GetEngine().Clock().unscaledTime(); }

// Watches for a video's start and end and prints one line when it ends. It measures the engine's
// scaled game time, while step limits use the unscaled time of Now(), so the two can differ when
// the game is slowed or paused.
void InputScript::FollowVideo() {
    StoryScene* story = Story();
    VideoView* video = story ? story->videoView.get() : nullptr;
    const double now = host_.GetEngine().Clock().time();
    if (!videoPlaying_) {
        if (video && !video->ended() && video->root->Visible()) {
            videoPlaying_ = true;
            videoStarted_ = now;
            // Copied at the start, since the view may be gone by the time the end is noticed.
            videoName_ = video->currentPath;
        }
        return;
    }
    // A vanished view counts as an end just as `ended()` does; the report then gives -1 as the
    // number of frames.
    if (video && !video->ended()) return;
    videoPlaying_ = false;
    std::printf("input: video %s: %d stream frames in %.3f s of game time\n", videoName_.c_str(),
                video ? video->framesTaken : -1, now - videoStarted_);
    std::fflush(stdout);
}

void InputScript::AfterFrame() {
    // The step runs first, because the frame to ask for depends on the state it leaves: a tap just
    // armed, a new settle time or the next step.
    RunAfterFrame();
    AskForFrames();
}

// Keeps the script moving when the program itself has no reason to draw. Once the script has
// failed or run out, it asks for nothing more.
void InputScript::AskForFrames() {
    if (failed_ || Done()) return;
    Engine& engine = host_.GetEngine();
    const Step& step = steps_[next_];
    // An armed press or release, or a step not yet begun, has work for the very next frame.
    if (tap_ != TapPhase::None || !started_) {
        engine.RequestFrame();
        return;
    }
    // RunAfterFrame does nothing before this time once no tap is under way, so one timed frame is
    // enough.
    if (Now() < settleUntil_) {
        engine.RequestFrameAt(settleUntil_);
        return;
    }
    // Steps other than waits move through their phases by being called again, so they need frame
    // after frame.
    if (step.kind != Step::Kind::Wait) {
        engine.RequestFrame();
        return;
    }
    // A wait of 3 seconds begun at 10.0 asks for a frame at 13.0, the first moment the condition
    // can hold.
    if (step.what == "seconds") engine.RequestFrameAt(stepStarted_ + step.number);
    // Other conditions are looked at in whatever frames the program draws for its own changes.
    // This request makes sure that the time limit is noticed even when nothing on screen moves.
    engine.RequestFrameAt(stepStarted_ + timeout_);
}

void InputScript::RunAfterFrame() {
    // Comes before the early returns, so a video's end is still logged after the script has
    // finished or failed.
    FollowVideo();
    if (failed_ || Done()) return;
    // A tap (or a key) is a press in one frame and a release in the next, as a hand makes it.
    switch (tap_) {
        case TapPhase::None: break;
        case TapPhase::Press:
        case TapPhase::Release:
            // A tap armed in frame 1 is pressed in frame 2 and released in frame 3, and the step
            // is called again in frame 4 at the earliest. Returning here keeps the step from
            // acting on a half-made tap.
            host_.PushMouseButton(tapPoint_, tap_ == TapPhase::Press);
            tap_ = tap_ == TapPhase::Press ? TapPhase::Release : TapPhase::None;
            return;
        case TapPhase::KeyPress:
        case TapPhase::KeyRelease:
            host_.PushKey(key_, tap_ == TapPhase::KeyPress);
            tap_ = tap_ == TapPhase::KeyPress ? TapPhase::KeyRelease : TapPhase::None;
            return;
    }
    // Checked after the tap phases, so a tap armed together with a settle time is still pressed
    // and released at once; the step alone waits.
    if (Now() < settleUntil_) return;

    const Step& step = steps_[next_];
    if (!started_) {
        // The step's clock and counters are reset once, when it is first reached, and not while it
        // waits. The handlers share `subStep_` and `repeat_` and rely on finding them at zero.
        started_ = true;
        stepStarted_ = Now();
        subStep_ = 0;
        repeat_ = 0;
        std::printf("input: line %d: %s\n", step.line, StepText(step).c_str());
        std::fflush(stdout);
    }
    if (RunStep(step)) {
        // One step ends per frame at most; the next begins in a later frame, with its own log line
        // and its own clock.
        ++next_;
        started_ = false;
        return;
    }
    // Measured from `stepStarted_`, which line and fast-tap steps move forward as they progress.
    // Quit is exempt because it never reports itself done and just waits for the program to end.
    if (step.kind != Kind::Quit && Now() - stepStarted_ > timeout_) {
        Fail("timed out after " + std::to_string(int(timeout_)) + " s");
    }
}

// Setting `failed_` stops both the steps and the frame requests. `next_` must still point at a
// step, since its text is printed. The finish code is 3 here and 0 for a quit step, so a caller
// can tell the two apart.
void InputScript::Fail(const std::string& why) {
    failed_ = true;
    const Step& step = steps_[next_];
    std::fprintf(stderr, "input: line %d (%s): %s\n", step.line, StepText(step).c_str(), why.c_str());
    if (watch_) {
        std::fprintf(stderr, "input: the story shows frame %d (type %d, %s): %s\n", watch_->frameId,
                     int(watch_->frameType), watch_->ready ? "ready" : "not ready", watch_->line.c_str());
    }
    host_.RequestScreenshot("failure");
    host_.Finish(3);
}

// Arms the tap without sending it. The point is in screen pixels, so canvas points must go through
// CanvasToScreen first. Callers whose tap stays on the same frame set `ready` back to true
// afterwards, since no new frame event would do it.
void InputScript::BeginTap(Vec2 screenPixels) {
    tapPoint_ = screenPixels;
    tap_ = TapPhase::Press;
    // Whatever was ready is answered by this tap; the next frame reports itself.
    if (watch_) watch_->ready = false;
}

Vec2 InputScript::CanvasToScreen(Vec2 canvasPoint) const {
    // With no active scene, the persistent canvas does the conversion, so points can still be
    // tapped between scenes.
    Scene* scene = ActiveScene();
    Canvas& canvas = scene ? scene->Root() : host_.GetEngine().Persistent().Root();
    return canvas.CanvasToScreen(canvasPoint);
}

Vec2 InputScript::ToScreen(const Element& element) const {
    // Aims at the centre: bounds that start at x 100 with a width of 40 give x 120 on the canvas
    // before conversion.
    const Rect bounds = element.WorldBounds();
    return CanvasToScreen({bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f});
}

// Returns true when the step is complete and false to be called again. False covers both "still
// waiting" and "tap armed", so each case keeps its place in `subStep_`.
bool InputScript::RunStep(const Step& step) {
    switch (step.kind) {
        case Kind::Timeout: timeout_ = step.number; return true;
        case Kind::Wait: return WaitHolds(step);
        case Kind::Tap:
            // The first call arms the tap; the second comes after the release and ends the step,
            // so the following step sees a finished click.
            if (subStep_++ == 0) {
                Engine& engine = host_.GetEngine();
                BeginTap(step.hasPoint ? CanvasToScreen(step.point)
                                       : Vec2{engine.ScreenWidth() * 0.5f, engine.ScreenHeight() * 0.5f});
                return false;
            }
            return true;
        case Kind::TapButton: {
            if (subStep_ == 1) return true;
            // The scenes on top (a mini-game over the story) first: they are what the player sees.
            Button* button = dynamic_cast<Button*>(FindElement(step.text));
            // A name not found yet, an element that is not a button and a button that cannot be
            // pressed are all treated alike: try again in the next frame until the time limit.
            if (!button || !button->IsInteractive()) return false;
            BeginTap(ToScreen(*button));
            subStep_ = 1;
            return false;
        }
        case Kind::Key:
            // One press and release after another, N times.
            if (subStep_ < int32_t(step.number)) {
                // With N = 3, three calls arm one press and release each, and the fourth finds the
                // count reached and ends the step.
                ++subStep_;
                key_ = step.key;
                tap_ = TapPhase::KeyPress;
                return false;
            }
            return true;
        case Kind::Type: host_.PushText(step.text); return true;
        case Kind::TapAt:
        case Kind::Drag:
        case Kind::Rub: return RunPointer(step);
        case Kind::Next:
        case Kind::Play: return RunNext(step);
        case Kind::FastTaps: return RunFastTaps(step);
        case Kind::Choose: return RunChoose(step);
        case Kind::Shot:
            // Waits until the picture has been taken, so the next step cannot change the screen
            // first.
            if (subStep_++ == 0) {
                host_.RequestScreenshot(step.text);
                return false;
            }
            return !host_.ScreenshotPending();
        case Kind::Quit:
            // Asks once, then holds the script at this step while the program shuts down.
            if (subStep_++ == 0) host_.Finish(0);
            return false;
    }
    return true;
}

Element* InputScript::FindElement(const std::string& path) const {
    // The list is walked from its end, so the scene loaded last is searched first. Persistent
    // elements are tried when no scene has a match.
    const std::vector<Scene*> scenes = host_.GetEngine().Scenes().LoadedScenes();
    for (auto it = scenes.rbegin(); it != scenes.rend(); ++it) {
        if (Element* found = FindPath((*it)->Root(), path)) return found;
    }
    return FindPath(host_.GetEngine().Persistent().Root(), path);
}

// Phases in `subStep_`: 0 waits and presses, 1 moves, 2 holds and releases, 3 is done. The press
// goes straight to the host because moves must come between it and the release, which the
// two-frame tap of BeginTap has no room for.
bool InputScript::RunPointer(const Step& step) {
    constexpr double kDragSeconds = 0.25;
    if (subStep_ == 0) {
        // Waits until the element is on screen.
        if (step.kind == Kind::Drag && step.hasPoint) {
            dragFrom_ = step.point;
            dragTo_ = step.to;
        } else {
            Element* from = FindElement(step.text);
            // For tap-at and rub both ends are the same element, so the pointer ends where it
            // began.
            Element* to = step.kind == Kind::Drag ? FindElement(step.target) : from;
            if (!from || !to) return false;
            // Both centres are taken at the moment of the press; an element that moves later is
            // not followed.
            const Rect a = from->WorldBounds(), b = to->WorldBounds();
            dragFrom_ = {a.x + a.width * 0.5f, a.y + a.height * 0.5f};
            dragTo_ = {b.x + b.width * 0.5f, b.y + b.height * 0.5f};
        }
        host_.PushMouseButton(CanvasToScreen(dragFrom_), true);
        pointerStarted_ = Now();
        subStep_ = 1;
        return false;
    }
    if (subStep_ == 3) return true;
    if (subStep_ == 2) {
        // A drag between points holds still before the release: the speed it gave a list or
        // carousel dies down, so nothing glides on past where the drag ended.
        constexpr double kHoldSeconds = 0.5;
        // Counted from the press: 0.25 s of dragging and 0.5 s of stillness put the release at
        // 0.75 s or later. Drags between named elements and the other pointer steps skip the hold.
        if (step.kind == Kind::Drag && step.hasPoint && Now() - pointerStarted_ < kDragSeconds + kHoldSeconds) {
            return false;
        }
        // The release comes a frame after the last move, so the game has seen the pointer there.
        host_.PushMouseButton(CanvasToScreen(dragTo_), false);
        subStep_ = 3;
        return false;
    }
    const double elapsed = Now() - pointerStarted_;
    // tap-at has length 0, so it goes directly to the final move and the release. This also keeps
    // the division below away from a zero length.
    const double length = step.kind == Kind::Drag ? kDragSeconds : step.kind == Kind::Rub ? step.number : 0.0;
    if (elapsed < length) {
        Vec2 at = dragTo_;
        if (step.kind == Kind::Drag) {
            // After 0.1 s of the 0.25 s drag the pointer is at 0.4 of the way.
            at = Vec2::Lerp(dragFrom_, dragTo_, float(elapsed / length));
        } else {
            // Jumps from side to side on successive frames: around x 100 with an offset of 20, it
            // goes to 80, then 120, then 80.
            at.x += (repeat_++ % 2 ? 1.0f : -1.0f) * step.point.x;
        }
        host_.PushMouseMove(CanvasToScreen(at));
        return false;
    }
    // Frames seldom fall exactly on the end of the movement, so the end point is sent explicitly
    // before the release.
    host_.PushMouseMove(CanvasToScreen(dragTo_));
    subStep_ = 2;
    return false;
}

MenuScene* InputScript::Menu() const {
    Scene* scene = ActiveScene();
    return scene ? scene->Find<MenuScene>() : nullptr;
}

// Serves both `next` and `play`. `repeat_` counts lines tapped on, so `next 3` ends on the call
// after the third such tap. The cap of 1e9 keeps a huge count within what int32_t can hold.
bool InputScript::RunNext(const Step& step) {
    // 0: a line shown; 1: its typing tapped away, waiting for the whole line; 2: the tap on.
    if (repeat_ >= int32_t(std::min(step.number, 1e9))) return true;
    if (!step.what.empty() && tap_ == TapPhase::None) {
        // Looked at in every phase: the end panel, say, comes over a line that never opens.
        Step until = step;
        // A copy of the step with its kind changed lets "until" use the same conditions as `wait`.
        until.kind = Kind::Wait;
        if (WaitHolds(until)) return true;
    }
    StoryScene* story = Story();
    // Cutscenes are tapped through without being counted as lines, and not in the middle of a
    // line's own phases. The short settle lets one tap take effect before the screen is looked at
    // again.
    if (subStep_ == 0 && CutsceneOpen()) {
        BeginTap({host_.GetEngine().ScreenWidth() * 0.5f, host_.GetEngine().ScreenHeight() * 0.5f});
        settleUntil_ = Now() + 0.2;
        return false;
    }
    // `play` alone handles titles and choices; `next` leaves a choice standing for a later step.
    // True means that the screen was tapped or is being waited for.
    if (step.kind == Kind::Play && subStep_ == 0 && story && PlayOtherScreen()) return false;
    // LineReady without its typing test, since phase 0 must act while the text is still being
    // typed.
    const bool textReady = story && watch_->ready && watch_->frameType != FrameType::CHOICE &&
                           !story->gameStateViewModel->isClickBlocked && !host_.LoadingScreenShown();
    switch (subStep_) {
        case 0:
            if (!textReady) return false;
            // A line still being typed needs two taps, one to complete the text and one to move
            // on; a finished line goes straight to the second.
            if (Typing()) {
                BeginTap({host_.GetEngine().ScreenWidth() * 0.5f, host_.GetEngine().ScreenHeight() * 0.5f});
                // The tap on the typing line does not move the story on: the frame stays ready.
                watch_->ready = true;
                subStep_ = 1;
            } else {
                subStep_ = 2;
            }
            return false;
        case 1:
            // Waits for the typing to stop; a tap made sooner could be spent on completing the
            // text and still be counted as a line.
            if (Typing()) return false;
            subStep_ = 2;
            return false;
        default:
            // Checked again because clicks may have been blocked, or a loading screen raised,
            // since the earlier phase.
            if (!textReady) return false;
            BeginTap({host_.GetEngine().ScreenWidth() * 0.5f, host_.GetEngine().ScreenHeight() * 0.5f});
            ++repeat_;
            subStep_ = 0;
            stepStarted_ = Now();  // each line gets the whole time limit
            return false;
    }
}

bool InputScript::RunFastTaps(const Step& step) {
    // repeat_: taps on the lines; subStep_: taps on the options while they settle.
    StoryScene* story = Story();
    int viewIndex = -1;
    // BeginTap clears `ready`, which makes OptionsShown false after the first tap on the options.
    // The count in `subStep_` keeps the step on the options from then on.
    const bool options = OptionsShown(viewIndex) || subStep_ > 0;
    if (options) {
        // Taps go on while the options settle, as long as the press (made in the next frame)
        // is sure to begin before they count: those are the taps meant for the lines.
        ChoiceView* views[] = {story->leftChoices.get(), story->middleChoices.get(), story->rightChoices.get()};
        // Remembered because later calls get no view index once `ready` has been cleared.
        if (viewIndex >= 0) fastTapView_ = views[viewIndex];
        // If the options settle at 10.3, a tap asked for at 10.1 is early (10.2 is before 10.3),
        // but one at 10.25 is not, as its press could land on an open option.
        const bool early = fastTapView_ && Now() + kFastTapMargin < fastTapView_->SettledAt();
        if (subStep_ >= kFastTapsOnOptions || !early) {
            std::printf("input: taps: %d on the lines, %d on the options\n", repeat_, subStep_);
            std::fflush(stdout);
            // The options are still up (they took none of these presses): open to the next step.
            if (watch_ && watch_->frameType == FrameType::CHOICE) watch_->ready = true;
            // Cleared so that a later fast-tap step starts at once and does not judge by this
            // choice's view.
            lastTapAt_ = -1.0;
            fastTapView_ = nullptr;
            return true;
        }
    } else if (!story || Now() - lastTapAt_ < kFastTapSeconds) {
        // Line taps keep the minimum interval but do not wait for `ready`, as a hurried player
        // would not. Taps on options skip the interval, since their time is short.
        return false;
    }
    const Engine& engine = host_.GetEngine();
    BeginTap(step.hasPoint ? CanvasToScreen(step.point)
                           : Vec2{engine.ScreenWidth() * 0.5f, engine.ScreenHeight() * 0.5f});
    lastTapAt_ = Now();
    // A tap on the lines restarts the time limit; taps on the options do not.
    if (options) {
        ++subStep_;
    } else {
        ++repeat_;
        stepStarted_ = Now();
    }
    return false;
}

// Deals with the screens that are not lines, a title or a choice. The caller must have checked
// that a story is being watched. False means that there was nothing of the kind and the line
// handling may go on.
bool InputScript::PlayOtherScreen() {
    StoryScene* story = Story();
    const Vec2 middle{host_.GetEngine().ScreenWidth() * 0.5f, host_.GetEngine().ScreenHeight() * 0.5f};
    if (story->titleView && story->titleView->root->VisibleInHierarchy() && story->titleView->allowClick) {
        BeginTap(middle);
        settleUntil_ = Now() + 0.2;
        return true;
    }
    int viewIndex = -1;
    if (!OptionsShown(viewIndex)) return false;
    // Zero means that no wait has begun for this choice.
    if (choiceSettledAt_ == 0.0) {
        // Buttons slide in: the press waits for them.
        choiceSettledAt_ = Now() + kSettleSeconds;
        return true;
    }
    if (Now() < choiceSettledAt_) return true;
    // Reset before pressing, so the next look at a choice, even the same one after an arrow, waits
    // afresh and reports again.
    choiceSettledAt_ = 0.0;
    ChoiceView* views[] = {story->leftChoices.get(), story->middleChoices.get(), story->rightChoices.get()};
    ChoiceView& view = *views[viewIndex];
    ReportChoice();
    // This panel shows one option at a time: the current one is taken if it can be pressed,
    // otherwise the right arrow brings up the next.
    if (view.multipleChoice && view.multipleChoice->VisibleInHierarchy()) {
        Button* button = view.multipleChoiceButton->instance;
        if (button->IsInteractive()) {
            BeginTap(ToScreen(*button));
        } else {
            BeginTap(ToScreen(*view.multipleArrowRight));
            watch_->ready = true;  // an arrow does not leave the frame
            settleUntil_ = Now() + kSettleSeconds;
        }
        return true;
    }
    for (const SingleChoiceView& slot : view.singleChoicesObjects) {
        // Takes the first option that can be pressed; disabled ones are passed over.
        if (slot.instance && slot.instance->VisibleInHierarchy() && slot.instance->IsInteractive()) {
            BeginTap(ToScreen(*slot.instance));
            return true;
        }
    }
    return true;  // nothing open yet (a purchase under way): wait
}

bool InputScript::RunChoose(const Step& step) {
    // The script counts options from 1, the code from 0: `choose 1` gives target 0.
    const int32_t target = int32_t(step.number) - 1;
    int viewIndex = -1;
    if (subStep_ == 0) {
        // Phases in `subStep_`: 0 waits for options and starts the settle time, 1 reports them, 2
        // presses, 3 is done.
        if (!OptionsShown(viewIndex)) return false;
        subStep_ = 1;
        settleUntil_ = Now() + kSettleSeconds;
        return false;
    }
    if (subStep_ == 3) return true;
    if (!OptionsShown(viewIndex)) {
        // The choice went (a timer ran out, or the press was taken): nothing more to press.
        return subStep_ == 2;
    }
    StoryScene* story = Story();
    if (subStep_ == 1) {
        // The move to phase 2 makes this report once per step, however many arrow presses follow.
        ReportChoice();
        subStep_ = 2;
    }
    ChoiceView* views[] = {story->leftChoices.get(), story->middleChoices.get(), story->rightChoices.get()};
    HeroViewModel* places[] = {story->leftHero.get(), story->middleHero.get(), story->rightHero.get()};
    ChoiceView& view = *views[viewIndex];
    if (view.multipleChoice && view.multipleChoice->VisibleInHierarchy()) {
        // Heroes and views are listed in the same left, middle, right order, so one index picks
        // the matching pair.
        ChoiceViewModel& model = *places[viewIndex]->choiceViewModel;
        const int32_t current = model.multipleChoiceCurrent;
        // Moves one option per call and lets the panel settle in between: from option 0 to target
        // 2 takes two arrow presses, and the call after them presses the button.
        if (current != target) {
            Button* arrow = current < target ? view.multipleArrowRight : view.multipleArrowLeft;
            BeginTap(ToScreen(*arrow));
            watch_->ready = true;  // an arrow does not leave the frame
            settleUntil_ = Now() + kSettleSeconds;
            return false;
        }
        BeginTap(ToScreen(*view.multipleChoiceButton->instance));
        subStep_ = 3;
        return false;
    }
    std::vector<Button*> shown;
    for (const SingleChoiceView& slot : view.singleChoicesObjects) {
        // Disabled options count as well, so the number in the script is the position among the
        // visible ones.
        if (slot.instance && slot.instance->VisibleInHierarchy()) shown.push_back(slot.instance);
    }
    // With three options shown, `choose 4` gives target 3, which is past the last index of 2. This
    // fails at once, because waiting would not add an option.
    if (target >= int32_t(shown.size())) {
        Fail("the choice offers " + std::to_string(shown.size()) + " options");
        return false;
    }
    BeginTap(ToScreen(*shown[size_t(target)]));
    subStep_ = 3;
    return false;
}

// Prints the choice as one line of JSON. Callers must hold a watch, as its frame id and line are
// read unchecked.
void InputScript::ReportChoice() {
    StoryScene* story = Story();
    const StoryFrame* frame = nullptr;
    if (story && story->gameState) {
        if (auto current = story->gameState->GetCurrentFrame()) frame = current.get();
    }
    Json report = Json::object();
    report["frame"] = watch_->frameId;
    report["line"] = watch_->line;
    Json options = Json::array();
    // The options come from the frame's data and not from the buttons, so disabled ones are listed
    // with their state. Without a current frame the list is printed empty.
    if (frame) {
        for (const auto& choice : frame->choices) {
            const ChoiceOptionState state =
                ChoiceViewModel::Describe(*choice, story->gameState->gameVaribles, story->environment().texts);
            Json option = Json::object();
            option["text"] = state.text;
            option["type"] = std::string(ChoiceTypeName(choice->type));
            option["enabled"] = state.enabled;
            option["stat"] = state.statText;
            option["priced"] = state.priced;
            option["price"] = state.priceText;
            options.push_back(std::move(option));
        }
    }
    report["options"] = std::move(options);
    std::printf("input: choice %s\n", DumpJson(report).c_str());
    std::fflush(stdout);
}

// [SECTION] conditions

bool InputScript::Typing() const {
    StoryScene* story = Story();
    if (!story) return false;
    // One panel still typing is enough; a place without a panel is skipped.
    for (DialogPanelView* panel : {story->leftDialog.get(), story->middleDialog.get(), story->rightDialog.get()}) {
        if (panel && panel->IsTyping) return true;
    }
    return false;
}

bool InputScript::CutsceneOpen() const {
    StoryScene* story = Story();
    const CutsceneView* cutscene = story ? story->cutsceneView.get() : nullptr;
    // Open means that a tap would be taken: visible, accepting clicks, not finished and not
    // covered by a running black fade.
    return cutscene && cutscene->root->VisibleInHierarchy() && cutscene->allowClick && !cutscene->ended() &&
           !(story->blackFadeView && story->blackFadeView->isFading);
}

bool InputScript::LineReady() const {
    StoryScene* story = Story();
    // `watch_` needs no check of its own, because a non-null story comes from it. Choice frames
    // are excluded; OptionsShown covers those.
    return story && watch_->ready && watch_->frameType != FrameType::CHOICE &&
           !story->gameStateViewModel->isClickBlocked && !Typing() && !host_.LoadingScreenShown();
}

bool InputScript::OptionsShown(int& viewIndex) const {
    StoryScene* story = Story();
    if (!story || !watch_->ready || watch_->frameType != FrameType::CHOICE || host_.LoadingScreenShown()) return false;
    // The order gives the meaning of `viewIndex` (0 left, 1 middle, 2 right), and the callers
    // build their arrays the same way. The index is written when the result is true and otherwise
    // left as it was.
    ChoiceView* views[] = {story->leftChoices.get(), story->middleChoices.get(), story->rightChoices.get()};
    for (int i = 0; i < 3; ++i) {
        ChoiceView* view = views[i];
        if (!view) continue;
        // Either form counts as shown, the one-at-a-time panel or at least one visible single
        // option, whether or not it can be pressed.
        bool shown = view->multipleChoice && view->multipleChoice->VisibleInHierarchy();
        for (const SingleChoiceView& slot : view->singleChoicesObjects) {
            if (slot.instance && slot.instance->VisibleInHierarchy()) shown = true;
        }
        if (shown) {
            viewIndex = i;
            return true;
        }
    }
    return false;
}

bool InputScript::TextShown(const Element& element, const std::string& text) {
    // A hidden element rules out its whole subtree, so text prepared but not displayed does not
    // match. The match is on part of the text and is case-sensitive.
    if (!element.Visible()) return false;
    if (auto* shown = dynamic_cast<const TextElement*>(&element);
        shown && shown->Text().find(text) != std::string::npos)
        return true;
    for (const auto& child : element.Children()) {
        if (child && TextShown(*child, text)) return true;
    }
    return false;
}

bool InputScript::WaitHolds(const Step& step) {
    // Answers whether a condition holds right now, without changing any state, so RunNext can ask
    // in each of its phases. The seconds count from the start of the step.
    if (step.what == "seconds") return Now() - stepStarted_ >= step.number;
    if (step.what == "scene") {
        Scene* scene = ActiveScene();
        return scene && scene->Name() == step.text;
    }
    if (step.what == "menu") {
        Scene* scene = ActiveScene();
        // The loading screen can still cover a menu scene that is already active, so both are
        // tested.
        return scene && scene->Name() == "Menu" && !host_.LoadingScreenShown();
    }
    if (step.what == "carousel") {
        MenuScene* menu = Menu();
        if (!menu || !menu->carousel || host_.LoadingScreenShown()) return false;
        const MenuAfishaItem* focused = menu->carousel->FocusedItem();
        // Being focused is not enough: the carousel must also have come to rest on the item and
        // not be moving there by itself, or a tap would meet a moving card.
        return focused && focused->StoryTag == step.text && menu->carousel->snappedToTarget &&
               !menu->carousel->autoSnap;
    }
    if (step.what == "covers") {
        MenuScene* menu = Menu();
        // The background picture must be there too, besides a picture on each large and small
        // card.
        if (!menu || !menu->backgroundPreview || !menu->backgroundPreview->_currentSprite) return false;
        for (const auto* cards : {&menu->largeCards, &menu->smallCards}) {
            for (const MenuAfishaItem* card : *cards) {
                if (!card->cover->HasPicture()) return false;
            }
        }
        return true;
    }
    if (step.what == "coins") {
        // Holds at the given amount or above it. Before the player's data exists the answer is
        // false, and the wait goes on.
        return UserDataManager::singleton && UserDataManager::singleton->gameServerData.moneyOnAccount >= step.number;
    }
    if (step.what == "uid") return AccountCredentials::Current().Uid() == int32_t(step.number);
    if (step.what == "chosen") {
        // A profile element the player owns and wears.
        const UserDataManager* owner = UserDataManager::singleton;
        if (!owner) return false;
        const ProfilePublicData& profile = owner->profilePublicData;
        // One match among icon, border and ticket is enough.
        return profile.SelectedIcon == step.text || profile.SelectedBorder == step.text ||
               profile.SelectedTicket == step.text;
    }
    if (step.what == "dialogue") return LineReady();
    if (step.what == "connection") {
        // FindNamed skips hidden elements, so finding the screen means that it is being displayed.
        return FindNamed(host_.GetEngine().Persistent().Root(), "connectionScreen") != nullptr;
    }
    if (step.what == "line") return LineReady() && watch_->line.find(step.text) != std::string::npos;
    if (step.what == "text") {
        Scene* scene = ActiveScene();
        // Looks through the active scene alone, unlike FindElement, which goes through all loaded
        // scenes and the persistent elements.
        return scene && TextShown(scene->Root(), step.text);
    }
    if (step.what == "choice") {
        int viewIndex = -1;
        return OptionsShown(viewIndex);
    }
    if (step.what == "calm" || step.what == "settled") {
        // Settled: the line is typed out and no black fade is under way. Calm: besides, no
        // notice is sliding (they take seconds, so only shots that show them wait for them).
        StoryScene* story = Story();
        const bool settled = story && watch_->ready && !Typing() && !host_.LoadingScreenShown() &&
                             !(story->blackFadeView && story->blackFadeView->isFading);
        // A line that is not settled cannot be calm, so both words share the first test and "calm"
        // goes on to the notices.
        if (!settled || step.what == "settled") return settled;
        return !(story->addInfoView && story->addInfoView->_queueResolverCoroutine.IsRunning());
    }
    if (step.what == "title") {
        StoryScene* story = Story();
        return story && story->titleView && story->titleView->root->VisibleInHierarchy() &&
               story->titleView->allowClick;
    }
    if (step.what == "video") {
        StoryScene* story = Story();
        // The same signs of a running video that FollowVideo uses.
        return story && story->videoView && story->videoView->root->Visible() && !story->videoView->ended();
    }
    if (step.what == "cutscene") return CutsceneOpen();
    if (step.what == "wardrobe" || step.what == "look") {
        // The wardrobe is looked for in the active scene, so one lying under another scene does
        // not count.
        Scene* scene = ActiveScene();
        WardrobeScene* wardrobe = scene ? scene->Find<WardrobeScene>() : nullptr;
        if (step.what == "wardrobe") {
            return wardrobe && !host_.LoadingScreenShown() && wardrobe->wardrobeView->wardrobeUiView->Visible() &&
                   !wardrobe->wardrobeView->blackFadeView->isFading;
        }
        // The text must hold three words: character, layer and the expected value of that layer.
        const std::vector<std::string> words = SplitText(step.text, ' ');
        auto wears = [&](const Character* character) {
            // A missing character or layer gives false, which keeps the wait going.
            const std::string* layer = character ? character->LayerByName(words[1]) : nullptr;
            return layer && *layer == words[2];
        };
        // In the wardrobe the main character is checked whatever name the first word gives.
        if (wardrobe) return wears(&wardrobe->viewModel->mainCharacter);
        StoryScene* story = Story();
        if (!story || !watch_->ready || host_.LoadingScreenShown()) return false;
        const Character* character = story->gameState->GetCharacterByName(words[0]);
        HeroViewModel& place = story->gameStateViewModel->PlaceOf(words[0]);
        // In the story the clothes alone are not enough: the character's body must be visible and
        // standing still, so that the look is really on screen.
        const bool onStage = place.heroView && place.heroView->Body && place.heroView->Body->VisibleInHierarchy() &&
                             !place.heroView->isMoving;
        return onStage && wears(character);
    }
    if (step.what == "end-panel") {
        StoryScene* story = Story();
        // The window itself is tested, because the panel's view can exist long before the episode
        // ends.
        return story && story->endPanelView && story->endPanelView->episodeEndWindow &&
               story->endPanelView->episodeEndWindow->VisibleInHierarchy();
    }
    // A condition not known here never holds, so a wait for it ends at the time limit.
    return false;
}

}  // namespace lumen
