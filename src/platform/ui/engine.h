// The engine: one main loop over the scenes, in the order of one frame:
//   start of frame: scene loads and unloads asked for during the previous frame;
//   1. input polled and delivered      4. routines resumed
//   2. fixed-rate ticks                5. work posted from worker threads
//   3. Start/Update of objects in       6. draw (the element trees of every scene, then the
//      creation order, then element        persistent canvas), then end-of-frame routines
//      ticks (scroll inertia, particles)
// Back ends (SDL, headless) feed it input, give it a renderer and step it.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/device_info.h"
#include "platform/frame_loop.h"
#include "platform/ui/audio_mixer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/input_system.h"
#include "platform/ui/link_opener.h"
#include "platform/ui/local_notifications.h"
#include "platform/ui/renderer.h"
#include "platform/ui/rewarded_ads.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_manager.h"
#include "platform/ui/screen_settings.h"

namespace lumen {

/// When the next frame is wanted, after one has run.
struct FrameDemand {
    /// At the display's pace: something on screen moves, a routine waits for the next frame,
    /// input or work came in.
    bool now = true;
    /// Otherwise the unscaled clock time by which a frame is due (a timed wait, a timer, the
    /// fixed-rate work); input and work posted from other threads may come before it.
    double wakeAt = 0.0;
};

struct EngineConfig {
    int32_t screenWidth = 1080;  // pixels
    int32_t screenHeight = 1920;
    Vec2 referenceSize = Canvas::kReferenceSize;
    /// How every canvas of the engine (scenes, the persistent one, overlays) meets the screen:
    /// the stage keeps its shape in any window.
    StageFit stageFit = StageFit::KeepAspect;
    int audioRate = 48000;
    int audioChannels = 2;
};

class Engine {
public:
    static constexpr int kPersistentSortOrder = 1000;

    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    FrameLoop& Loop() { return loop_; }
    const GameClock& Clock() const { return loop_.clock(); }
    GameClock& Clock() { return loop_.clock(); }
    MainThreadQueue& Queue() { return loop_.queue(); }
    FrameTime CurrentFrameTime() const;

    InputSystem& Input() { return input_; }
    AudioMixer& Audio() { return *audio_; }
    SceneManager& Scenes() { return *scenes_; }
    /// Objects and elements here survive every scene change; its canvas draws on top.
    Scene& Persistent() { return *persistent_; }

    // --- Screen ---------------------------------------------------------------------------
    int32_t ScreenWidth() const { return screenWidth_; }
    int32_t ScreenHeight() const { return screenHeight_; }
    Vec2 ReferenceSize() const { return config_.referenceSize; }
    StageFit Fit() const { return config_.stageFit; }
    void SetScreenSize(int32_t widthPx, int32_t heightPx);
    /// The part of the screen not covered by notches and rounded corners: pixels from the
    /// lower-left corner (x, y, width, height). The whole screen unless a back end says so.
    Rect SafeArea() const {
        return safeArea_.Empty() ? Rect{0, 0, float(screenWidth_), float(screenHeight_)} : safeArea_;
    }
    void SetSafeArea(Rect px) { safeArea_ = px; }
    ScreenSettings& Screen() { return screen_; }
    /// Writes the screen size and safe area into the device facts.
    void FillScreenFacts(DeviceInfo& info) const;

    // --- Services (defaults need no device: memory clipboard, recorded links, reminders
    // logged when due, the stand-in ad network) ------------------------------------------
    Clipboard& GetClipboard() { return *clipboard_; }
    LinkOpener& Links() { return *links_; }
    LocalNotifications& Notifications() { return *notifications_; }
    RewardedAdNetwork& Ads() { return *ads_; }
    void SetClipboard(std::unique_ptr<Clipboard> c) { clipboard_ = std::move(c); }
    void SetLinks(std::unique_ptr<LinkOpener> l) { links_ = std::move(l); }
    /// A queue is polled every frame for due reminders.
    void SetNotifications(std::unique_ptr<LocalNotificationQueue> n) { notifications_ = std::move(n); }
    void SetAds(std::unique_ptr<RewardedAdNetwork> a) { ads_ = std::move(a); }

    // --- Drawing --------------------------------------------------------------------------
    void SetRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* GetRenderer() const { return renderer_; }
    Color ClearColor() const { return clearColor_; }
    void SetClearColor(Color c) { clearColor_ = c; }
    /// Every canvas that draws and takes input, bottom first: the scenes in loading order,
    /// canvases added with AddCanvas, the persistent canvas; ties of sort order keep that order.
    std::vector<Canvas*> Canvases() const;
    /// An extra top-level canvas (overlays such as the stand-in ads); kept alive by the caller.
    void AddCanvas(std::weak_ptr<Canvas> canvas);
    const DrawList& LastDrawList() const { return drawList_; }
    /// The next frame hands its picture to the renderer even when it is the same as the last
    /// (the window lost what was shown, a screenshot wants the picture).
    void RedrawNextFrame() { redraw_ = true; }
    /// Whether the last frame handed a picture to the renderer: a frame that would draw what is
    /// already on screen draws and presents nothing.
    bool LastFrameDrawn() const { return lastDrawn_; }
    uint64_t FramesDrawn() const { return framesDrawn_; }
    uint64_t FramesNotDrawn() const { return framesNotDrawn_; }

    // --- Frames on demand -------------------------------------------------------------------
    /// The longest a still screen goes without a frame: fixed-rate work (the periodic checks)
    /// and waits for a condition are looked at again at least this often.
    static constexpr double kIdleFrameInterval = 0.25;
    /// Something moves by itself: the next frame should come at the display's pace.
    void RequestFrame();
    /// A frame is wanted by this unscaled clock time at the latest.
    void RequestFrameAt(double unscaledTime);
    /// After Frame: when the next one is wanted. A back end may wait for input (or work
    /// posted from another thread) until `wakeAt` when `now` is false.
    FrameDemand NextFrameDemand() const { return demand_; }

    // --- Running --------------------------------------------------------------------------
    /// The back end's input poll, run as step 1 of every frame.
    void SetInputPoller(std::function<void()> poll) { poller_ = std::move(poll); }
    /// One frame covering unscaledDt seconds.
    void Frame(double unscaledDt);
    void RequestQuit() { quit_ = true; }
    bool QuitRequested() const { return quit_; }

    /// The application lost or gained the input focus; went to the background or came back.
    Event<bool> FocusChanged;
    Event<bool> PauseChanged;

    uint64_t NextObjectOrder() { return ++objectOrder_; }

private:
    void RunFixed();
    void RunUpdate();
    void RunDraw();
    void UpdateDemand(bool somethingHappened);
    std::vector<SceneObject*> LiveObjects() const;

    EngineConfig config_;
    FrameLoop loop_;
    InputSystem input_;
    std::unique_ptr<AudioMixer> audio_;
    ScreenSettings screen_;
    int32_t screenWidth_;
    int32_t screenHeight_;
    Rect safeArea_;
    std::unique_ptr<Clipboard> clipboard_;
    std::unique_ptr<LinkOpener> links_;
    std::unique_ptr<LocalNotificationQueue> notifications_;
    std::unique_ptr<RewardedAdNetwork> ads_;
    Renderer* renderer_ = nullptr;
    Color clearColor_ = Color::Black();
    DrawList drawList_;
    DrawList building_;  // the frame being built, compared with the one on screen
    bool redraw_ = false;
    bool lastDrawn_ = false;
    uint64_t framesDrawn_ = 0;
    uint64_t framesNotDrawn_ = 0;
    bool inFrame_ = false;
    bool frameRequested_ = false;
    double frameDueAt_ = std::numeric_limits<double>::infinity();
    FrameDemand demand_;
    std::vector<std::weak_ptr<Canvas>> extraCanvases_;
    std::function<void()> poller_;
    uint64_t objectOrder_ = 0;
    bool quit_ = false;
    // Declared last: destroyed first, while everything they use still exists.
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<SceneManager> scenes_;
};

}  // namespace lumen
