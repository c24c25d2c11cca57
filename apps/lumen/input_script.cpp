#include "input_script.h"

// [SECTION] following the story  [SECTION] running  [SECTION] conditions
// (Parsing is in input_script_parse.cpp, which needs nothing of the program.)

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "gameplay/choice_view_model.h"
#include "gameplay/story_scene.h"
#include "gameplay/views/add_info_view.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/choice_view.h"
#include "gameplay/views/dialog_panel_view.h"
#include "gameplay/views/end_panel_view.h"
#include "gameplay/views/title_view.h"
#include "platform/json_record.h"
#include "platform/ui/engine.h"
#include "story/story_frame.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

using Kind = InputScript::Step::Kind;

/// Seconds given to buttons that slide or fade in before they are pressed, and to the
/// one-at-a-time panel after each arrow.
constexpr double kSettleSeconds = 0.4;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string StepText(const InputScript::Step& step) {
    switch (step.kind) {
        case Kind::Timeout: return "timeout " + Number(step.number);
        case Kind::Wait: return "wait " + step.what + (step.text.empty() ? "" : " " + step.text);
        case Kind::Tap: return step.hasPoint ? "tap " + Number(step.point.x) + " " + Number(step.point.y) : "tap";
        case Kind::TapButton: return "tap-button " + step.text;
        case Kind::Play: return "play until " + step.what + (step.text.empty() ? "" : " " + step.text);
        case Kind::Next:
            if (!step.what.empty()) return "next until " + step.what + (step.text.empty() ? "" : " " + step.text);
            return "next " + std::to_string(int(step.number));
        case Kind::Choose: return "choose " + std::to_string(int(step.number));
        case Kind::Shot: return "shot " + step.text;
        case Kind::Quit: return "quit";
    }
    return "?";
}

// The first visible element named `name` under `root`, depth first.
Element* FindNamed(const Element& root, const std::string& name) {
    for (const auto& child : root.Children()) {
        if (!child->Visible()) continue;
        if (child->Name() == name) return child.get();
        if (Element* found = FindNamed(*child, name)) return found;
    }
    return nullptr;
}

// A button by its name, or by a path of names ("episodeEndWindow/menuButton") where the same
// name is used in several places.
Button* FindButton(const Element& root, const std::string& path) {
    const Element* at = &root;
    Element* found = nullptr;
    for (const std::string& name : SplitText(path, '/')) {
        found = FindNamed(*at, name);
        if (!found) return nullptr;
        at = found;
    }
    auto* button = dynamic_cast<Button*>(found);
    return button && button->VisibleInHierarchy() ? button : nullptr;
}

}  // namespace

// [SECTION] following the story

// What the story scene on screen is showing, from its controller's events. It lives as long as
// that scene: the scene's going drops it before the controller's events go.
struct InputScript::StoryWatch {
    Scene* scene = nullptr;
    std::string sceneName;
    StoryScene* story = nullptr;
    int32_t frameId = -1;
    FrameType frameType = FrameType::NON_CONTSRUCTED;
    std::string line;
    /// The frame's showing routine has finished and nothing has been pressed since.
    bool ready = false;
    SubscriptionId shown = 0;
    SubscriptionId readied = 0;
};

InputScript::InputScript(std::vector<Step> steps, InputScriptHost& host) : steps_(std::move(steps)), host_(host) {
    SceneManager& scenes = host_.GetEngine().Scenes();
    sceneSubscription_ = scenes.SceneLoaded.Subscribe([this](Scene& scene) { OnSceneLoaded(scene); });
    unloadSubscription_ = scenes.SceneUnloaded.Subscribe([this](const std::string& name) {
        // The scene is gone by now: only its name may be read.
        if (watch_ && watch_->sceneName == name) watch_.reset();
    });
    for (Scene* scene : scenes.LoadedScenes()) OnSceneLoaded(*scene);
}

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

void InputScript::OnSceneLoaded(Scene& scene) {
    StoryScene* story = scene.Find<StoryScene>();
    if (!story || !story->gameStateViewModel) return;
    auto watch = std::make_unique<StoryWatch>();
    watch->scene = &scene;
    watch->sceneName = scene.Name();
    watch->story = story;
    StoryWatch* w = watch.get();
    GameStateViewModel& vm = *story->gameStateViewModel;
    watch->shown = vm.FrameShown.Subscribe([w](const StoryFrame& frame) {
        w->frameId = frame.id;
        w->frameType = frame.type;
        w->line = frame.line;
        w->ready = false;
    });
    watch->readied = vm.FrameReady.Subscribe([w](const StoryFrame& frame) {
        if (frame.id == w->frameId) w->ready = true;
    });
    watch_ = std::move(watch);
}

StoryScene* InputScript::Story() const { return watch_ ? watch_->story : nullptr; }

Scene* InputScript::ActiveScene() const { return host_.GetEngine().Scenes().Active(); }

// [SECTION] running

double InputScript::Now() const { return host_.GetEngine().Clock().unscaledTime(); }

void InputScript::AfterFrame() {
    if (failed_ || Done()) return;
    // A tap is a press in one frame and a release in the next, as a hand makes it.
    if (tap_ == TapPhase::Press) {
        host_.PushMouseButton(tapPoint_, true);
        tap_ = TapPhase::Release;
        return;
    }
    if (tap_ == TapPhase::Release) {
        host_.PushMouseButton(tapPoint_, false);
        tap_ = TapPhase::None;
        return;
    }
    if (Now() < settleUntil_) return;

    const Step& step = steps_[next_];
    if (!started_) {
        started_ = true;
        stepStarted_ = Now();
        subStep_ = 0;
        repeat_ = 0;
        std::printf("input: line %d: %s\n", step.line, StepText(step).c_str());
        std::fflush(stdout);
    }
    if (RunStep(step)) {
        ++next_;
        started_ = false;
        return;
    }
    if (step.kind != Kind::Quit && Now() - stepStarted_ > timeout_) {
        Fail("timed out after " + std::to_string(int(timeout_)) + " s");
    }
}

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

void InputScript::BeginTap(Vec2 screenPixels) {
    tapPoint_ = screenPixels;
    tap_ = TapPhase::Press;
    // Whatever was ready is answered by this tap; the next frame reports itself.
    if (watch_) watch_->ready = false;
}

Vec2 InputScript::CanvasToScreen(Vec2 canvasPoint) const {
    Scene* scene = ActiveScene();
    Canvas& canvas = scene ? scene->Root() : host_.GetEngine().Persistent().Root();
    return canvas.CanvasToScreen(canvasPoint);
}

Vec2 InputScript::ToScreen(const Element& element) const {
    const Rect bounds = element.WorldBounds();
    return CanvasToScreen({bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f});
}

bool InputScript::RunStep(const Step& step) {
    switch (step.kind) {
        case Kind::Timeout: timeout_ = step.number; return true;
        case Kind::Wait: return WaitHolds(step);
        case Kind::Tap:
            if (subStep_++ == 0) {
                Engine& engine = host_.GetEngine();
                BeginTap(step.hasPoint ? CanvasToScreen(step.point)
                                       : Vec2{engine.ScreenWidth() * 0.5f, engine.ScreenHeight() * 0.5f});
                return false;
            }
            return true;
        case Kind::TapButton: {
            if (subStep_ == 1) return true;
            Button* button = nullptr;
            if (Scene* scene = ActiveScene()) button = FindButton(scene->Root(), step.text);
            if (!button) button = FindButton(host_.GetEngine().Persistent().Root(), step.text);
            if (!button || !button->IsInteractive()) return false;
            BeginTap(ToScreen(*button));
            subStep_ = 1;
            return false;
        }
        case Kind::Next:
        case Kind::Play: return RunNext(step);
        case Kind::Choose: return RunChoose(step);
        case Kind::Shot:
            if (subStep_++ == 0) {
                host_.RequestScreenshot(step.text);
                return false;
            }
            return !host_.ScreenshotPending();
        case Kind::Quit:
            if (subStep_++ == 0) host_.Finish(0);
            return false;
    }
    return true;
}

bool InputScript::RunNext(const Step& step) {
    // 0: a line shown; 1: its typing tapped away, waiting for the whole line; 2: the tap on.
    if (repeat_ >= int32_t(std::min(step.number, 1e9))) return true;
    if (!step.what.empty() && tap_ == TapPhase::None) {
        // Looked at in every phase: the end panel, say, comes over a line that never opens.
        Step until = step;
        until.kind = Kind::Wait;
        if (WaitHolds(until)) return true;
    }
    StoryScene* story = Story();
    if (step.kind == Kind::Play && subStep_ == 0 && story && PlayOtherScreen()) return false;
    const bool textReady = story && watch_->ready && watch_->frameType != FrameType::CHOICE &&
                           !story->gameStateViewModel->isClickBlocked && !host_.LoadingScreenShown();
    switch (subStep_) {
        case 0:
            if (!textReady) return false;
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
            if (Typing()) return false;
            subStep_ = 2;
            return false;
        default:
            if (!textReady) return false;
            BeginTap({host_.GetEngine().ScreenWidth() * 0.5f, host_.GetEngine().ScreenHeight() * 0.5f});
            ++repeat_;
            subStep_ = 0;
            stepStarted_ = Now();  // each line gets the whole time limit
            return false;
    }
}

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
    if (choiceSettledAt_ == 0.0) {
        // Buttons slide in: the press waits for them.
        choiceSettledAt_ = Now() + kSettleSeconds;
        return true;
    }
    if (Now() < choiceSettledAt_) return true;
    choiceSettledAt_ = 0.0;
    ChoiceView* views[] = {story->leftChoices.get(), story->middleChoices.get(), story->rightChoices.get()};
    ChoiceView& view = *views[viewIndex];
    ReportChoice();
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
        if (slot.instance && slot.instance->VisibleInHierarchy() && slot.instance->IsInteractive()) {
            BeginTap(ToScreen(*slot.instance));
            return true;
        }
    }
    return true;  // nothing open yet (a purchase under way): wait
}

bool InputScript::RunChoose(const Step& step) {
    const int32_t target = int32_t(step.number) - 1;
    int viewIndex = -1;
    if (subStep_ == 0) {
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
        ReportChoice();
        subStep_ = 2;
    }
    ChoiceView* views[] = {story->leftChoices.get(), story->middleChoices.get(), story->rightChoices.get()};
    HeroViewModel* places[] = {story->leftHero.get(), story->middleHero.get(), story->rightHero.get()};
    ChoiceView& view = *views[viewIndex];
    if (view.multipleChoice && view.multipleChoice->VisibleInHierarchy()) {
        ChoiceViewModel& model = *places[viewIndex]->choiceViewModel;
        const int32_t current = model.multipleChoiceCurrent;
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
        if (slot.instance && slot.instance->VisibleInHierarchy()) shown.push_back(slot.instance);
    }
    if (target >= int32_t(shown.size())) {
        Fail("the choice offers " + std::to_string(shown.size()) + " options");
        return false;
    }
    BeginTap(ToScreen(*shown[size_t(target)]));
    subStep_ = 3;
    return false;
}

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
    for (DialogPanelView* panel : {story->leftDialog.get(), story->middleDialog.get(), story->rightDialog.get()}) {
        if (panel && panel->IsTyping) return true;
    }
    return false;
}

bool InputScript::LineReady() const {
    StoryScene* story = Story();
    return story && watch_->ready && watch_->frameType != FrameType::CHOICE &&
           !story->gameStateViewModel->isClickBlocked && !Typing() && !host_.LoadingScreenShown();
}

bool InputScript::OptionsShown(int& viewIndex) const {
    StoryScene* story = Story();
    if (!story || !watch_->ready || watch_->frameType != FrameType::CHOICE || host_.LoadingScreenShown()) return false;
    ChoiceView* views[] = {story->leftChoices.get(), story->middleChoices.get(), story->rightChoices.get()};
    for (int i = 0; i < 3; ++i) {
        ChoiceView* view = views[i];
        if (!view) continue;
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

bool InputScript::WaitHolds(const Step& step) {
    if (step.what == "seconds") return Now() - stepStarted_ >= step.number;
    if (step.what == "scene") {
        Scene* scene = ActiveScene();
        return scene && scene->Name() == step.text;
    }
    if (step.what == "menu") {
        Scene* scene = ActiveScene();
        return scene && scene->Name() == "Menu" && !host_.LoadingScreenShown();
    }
    if (step.what == "dialogue") return LineReady();
    if (step.what == "line") return LineReady() && watch_->line.find(step.text) != std::string::npos;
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
        if (!settled || step.what == "settled") return settled;
        return !(story->addInfoView && story->addInfoView->_queueResolverCoroutine.IsRunning());
    }
    if (step.what == "title") {
        StoryScene* story = Story();
        return story && story->titleView && story->titleView->root->VisibleInHierarchy() &&
               story->titleView->allowClick;
    }
    if (step.what == "end-panel") {
        StoryScene* story = Story();
        return story && story->endPanelView && story->endPanelView->episodeEndWindow &&
               story->endPanelView->episodeEndWindow->VisibleInHierarchy();
    }
    return false;
}

}  // namespace lumen
