/*
 * Hangs input, fixed, update and draw work on the loop's events, so that one Frame call runs them
 * all. Frame applies scene changes, steps the loop, then lets UpdateDemand work out when the next
 * frame is due. The walks take fresh lists of raw pointers from Canvases and LiveObjects, and
 * destroyed objects are freed only once the object and element walks of an update are over. Code
 * running inside the step leaves its wishes in frameRequested_ and frameDueAt_, which UpdateDemand
 * reads and resets.
 */
#include "platform/ui/engine.h"

#include <algorithm>

#include "platform/debug_log.h"
#include "platform/ui/stand_in_rewarded_ads.h"

namespace lumen {

Engine::Engine(EngineConfig config)
    : config_(config), screenWidth_(std::max(1, config.screenWidth)), screenHeight_(std::max(1, config.screenHeight)) {
    audio_ = std::make_unique<AudioMixer>(config.audioRate, config.audioChannels);
    // Audio reads game time, which follows the time scale; the reminders below read unscaled time,
    // so they still come due while the time scale is 0.
    audio_->SetTimeSource([this] { return loop_.clock().time(); });
    input_.SetCanvasSource([this] { return Canvases(); });
    clipboard_ = std::make_unique<MemoryClipboard>();
    links_ = std::make_unique<RecordingLinkOpener>();
    notifications_ = std::make_unique<LocalNotificationQueue>(
        [this] { return loop_.clock().unscaledTime(); },
        [](const ScheduledNotification& n) { DebugLog::Info("notification: " + n.title + " - " + n.text); });
    // Built before persistent_ and scenes_ exist, so its constructor must not reach Canvases() or
    // LiveObjects(), which use both.
    ads_ = std::make_unique<StandInRewardedAds>(*this);
    persistent_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", SceneParameters{});
    persistent_->Root().SetSortOrder(kPersistentSortOrder);
    scenes_ = std::make_unique<SceneManager>(*this);

    loop_.pollInput.Subscribe([this] {
        if (poller_) poller_();
    });
    loop_.fixedTicks().Subscribe([this] { RunFixed(); });
    loop_.update.Subscribe([this] { RunUpdate(); });
    loop_.draw.Subscribe([this] { RunDraw(); });
}

Engine::~Engine() {
    // Scenes go while the persistent scene and the services still exist, since their objects may
    // use either on the way out.
    scenes_->UnloadAll();
    persistent_.reset();
}

FrameTime Engine::CurrentFrameTime() const {
    const GameClock& c = loop_.clock();
    FrameTime t;
    t.deltaTime = float(c.deltaTime());
    t.unscaledDeltaTime = float(c.unscaledDeltaTime());
    t.time = c.time();
    t.unscaledTime = c.unscaledTime();
    t.frameCount = c.frameCount();
    return t;
}

void Engine::SetScreenSize(int32_t widthPx, int32_t heightPx) {
    screenWidth_ = std::max(1, widthPx);
    screenHeight_ = std::max(1, heightPx);
    for (Canvas* c : Canvases()) c->SetScreenSize(screenWidth_, screenHeight_);
}

void Engine::FillScreenFacts(DeviceInfo& info) const {
    info.screenWidth = screenWidth_;
    info.screenHeight = screenHeight_;
    const Rect safe = SafeArea();
    info.safeArea = {int32_t(safe.x), int32_t(safe.y), int32_t(safe.width), int32_t(safe.height)};
}

void Engine::AddCanvas(std::weak_ptr<Canvas> canvas) {
    // SetScreenSize reaches only the canvases listed when it is called, so a later one gets the
    // current size here.
    if (auto c = canvas.lock()) {
        c->SetFit(config_.stageFit);
        c->SetScreenSize(screenWidth_, screenHeight_);
    }
    extraCanvases_.push_back(std::move(canvas));
}

// The pointers do not keep extra canvases alive: use the list at once and do not store it. The
// persistent canvas is added last, so at equal sort order it stays on top; an extra canvas needs
// 1001 or more to lie above it.
std::vector<Canvas*> Engine::Canvases() const {
    std::vector<Canvas*> out;
    for (Scene* s : scenes_->LoadedScenes()) out.push_back(&s->Root());
    for (const auto& w : extraCanvases_) {
        if (auto c = w.lock()) out.push_back(c.get());
    }
    out.push_back(&persistent_->Root());
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->SortOrder() < b->SortOrder(); });
    return out;
}

std::vector<SceneObject*> Engine::LiveObjects() const {
    std::vector<SceneObject*> objects;
    persistent_->CollectObjects(objects);
    for (Scene* s : scenes_->LoadedScenes()) s->CollectObjects(objects);
    std::sort(objects.begin(), objects.end(), [](SceneObject* a, SceneObject* b) { return a->order_ < b->order_; });
    return objects;
}

void Engine::RunFixed() {
    for (SceneObject* o : LiveObjects()) {
        // The list is a snapshot, so the flags are read again at each object: an earlier one may
        // have destroyed or disabled it. Fixed ticks come before updates in a frame, so an object
        // gets none until its Start has run.
        if (o->destroyed_ || !o->enabled_ || !o->started_) continue;
        o->FixedUpdate();
    }
}

void Engine::RunUpdate() {
    const FrameTime time = CurrentFrameTime();
    // Objects made during this walk are not in it: they start next frame.
    for (SceneObject* o : LiveObjects()) {
        if (o->destroyed_ || !o->enabled_) continue;
        // A new object gets Start and its first Update in the same frame, unless Start destroys or
        // disables it. A disabled object keeps its Start for the frame in which it is enabled.
        if (!o->started_) {
            o->started_ = true;
            o->Start();
            if (o->destroyed_ || !o->enabled_) continue;
        }
        o->Update(time);
    }
    std::erase_if(extraCanvases_, [](const auto& w) { return w.expired(); });
    for (Canvas* c : Canvases()) {
        // A tick may unload nothing (loads wait for the next frame), so the list stays valid.
        c->TickTree(time);
    }
    persistent_->FreeDestroyed();
    for (Scene* s : scenes_->LoadedScenes()) s->FreeDestroyed();
    notifications_->Poll();
}

void Engine::RunDraw() {
    building_.Clear();
    building_.width = screenWidth_;
    building_.height = screenHeight_;
    building_.clearColor = clearColor_;
    for (Canvas* c : Canvases()) {
        if (c->Visible()) c->BuildDrawList(building_);
    }
    // A frame that would draw the picture already on screen draws and presents nothing.
    lastDrawn_ = redraw_ || !(building_ == drawList_);
    // Cleared before Render, so a RedrawNextFrame call made there or in an end-of-frame routine
    // still counts for the next frame.
    redraw_ = false;
    if (lastDrawn_) {
        std::swap(drawList_, building_);
        ++framesDrawn_;
        if (renderer_) renderer_->Render(drawList_);
    } else {
        ++framesNotDrawn_;
    }
    building_.Clear();  // lets go of the pictures of the frame before
}

void Engine::RequestFrame() {
    frameRequested_ = true;
    if (!inFrame_) demand_.now = true;  // between frames: for the wait before the next one
}

// The earliest time wins. Between frames demand_ is already worked out, so it has to be moved as
// well.
void Engine::RequestFrameAt(double unscaledTime) {
    frameDueAt_ = std::min(frameDueAt_, unscaledTime);
    if (!inFrame_) demand_.wakeAt = std::min(demand_.wakeAt, unscaledTime);
}

void Engine::UpdateDemand(bool somethingHappened) {
    const GameClock& clock = loop_.clock();
    // A picture that changed asks for one more frame, so the engine falls idle only after a frame
    // that drew nothing new.
    bool now = somethingHappened || frameRequested_ || lastDrawn_ || redraw_ || scenes_->HasPending() ||
               input_.IsTouching() || loop_.queue().PendingCount() > 0;
    double at = std::min(frameDueAt_, clock.unscaledTime() + kIdleFrameInterval);
    // The call stands left of || so that it runs for each canvas; the other way round, requests
    // would stay untaken once now is true.
    for (Canvas* c : Canvases()) now = c->TakeFrameRequests(at) || now;
    const RoutineWaits waits = loop_.Waits();
    now = now || waits.nextFrame;
    at = std::min(at, waits.realTimeDue);
    // Turns a game-time wait into unscaled time: 0.2 s of game time at scale 2 is due in 0.1 s. At
    // scale 0 game time stands still, so such a wait sets no wake time and the division is
    // skipped.
    if (clock.timeScale() > 0.0 && waits.gameTimeDue < std::numeric_limits<double>::infinity()) {
        at = std::min(at, clock.unscaledTime() + (waits.gameTimeDue - clock.time()) / clock.timeScale());
    }
    demand_.now = now;
    demand_.wakeAt = at;
    frameRequested_ = false;
    frameDueAt_ = std::numeric_limits<double>::infinity();
}

void Engine::Frame(double unscaledDt) {
    scenes_->ApplyPending();
    // Whether anything happened in this frame (a routine went on, input or work came): then
    // the next frame comes at once, for whatever waits on it.
    const uint64_t resumes = loop_.RoutineResumes();
    const uint64_t events = input_.EventCount();
    const uint64_t work = loop_.queue().RunCount();
    inFrame_ = true;
    loop_.Step(unscaledDt);
    inFrame_ = false;
    UpdateDemand(resumes != loop_.RoutineResumes() || events != input_.EventCount() ||
                 work != loop_.queue().RunCount());
}

}  // namespace lumen
