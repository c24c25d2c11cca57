#include "platform/ui/engine.h"

#include <algorithm>

#include "platform/debug_log.h"
#include "platform/ui/stand_in_rewarded_ads.h"

namespace lumen {

Engine::Engine(EngineConfig config)
    : config_(config), screenWidth_(std::max(1, config.screenWidth)), screenHeight_(std::max(1, config.screenHeight)) {
    audio_ = std::make_unique<AudioMixer>(config.audioRate, config.audioChannels);
    audio_->SetTimeSource([this] { return loop_.clock().time(); });
    input_.SetCanvasSource([this] { return Canvases(); });
    clipboard_ = std::make_unique<MemoryClipboard>();
    links_ = std::make_unique<RecordingLinkOpener>();
    notifications_ = std::make_unique<LocalNotificationQueue>(
        [this] { return loop_.clock().unscaledTime(); },
        [](const ScheduledNotification& n) { DebugLog::Info("notification: " + n.title + " - " + n.text); });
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
    if (auto c = canvas.lock()) {
        c->SetFit(config_.stageFit);
        c->SetScreenSize(screenWidth_, screenHeight_);
    }
    extraCanvases_.push_back(std::move(canvas));
}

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
        if (o->destroyed_ || !o->enabled_ || !o->started_) continue;
        o->FixedUpdate();
    }
}

void Engine::RunUpdate() {
    const FrameTime time = CurrentFrameTime();
    // Objects made during this walk are not in it: they start next frame.
    for (SceneObject* o : LiveObjects()) {
        if (o->destroyed_ || !o->enabled_) continue;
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
    drawList_.Clear();
    drawList_.width = screenWidth_;
    drawList_.height = screenHeight_;
    drawList_.clearColor = clearColor_;
    for (Canvas* c : Canvases()) {
        if (c->Visible()) c->BuildDrawList(drawList_);
    }
    if (renderer_) renderer_->Render(drawList_);
}

void Engine::Frame(double unscaledDt) {
    scenes_->ApplyPending();
    loop_.Step(unscaledDt);
}

}  // namespace lumen
