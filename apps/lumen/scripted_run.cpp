/*
 * Drives and records a run without a player: input events are passed straight to the application,
 * frames are saved as PNG files, and the run ends by the clock or by the script. The work is done
 * in the after-frame hook. A screenshot spans two hooks: one notes the name and turns frame
 * capture on, the next reads back the frame drawn in between and turns capture off. An end asked
 * for in one hook is carried out in the next, after the shots still due are saved.
 */
#include "scripted_run.h"

#include <cstdio>

#include "platform/debug_log.h"
#include "platform/sdl/sdl_application.h"
#include "platform/ui/screenshot.h"
#include "startup/loading_view.h"

namespace lumen {

ScriptedRun::ScriptedRun(ScriptedRunOptions options, SdlApplication& app, const LoadingView& loadingView)
    : options_(std::move(options)), app_(app), loadingView_(loadingView) {
    // The steps are moved out, so options_.script must not be read after this.
    if (!options_.script.empty()) script_ = std::make_unique<InputScript>(std::move(options_.script), *this);
    // The first timed shot waits a full interval: with 5 it is due at 5 seconds, not at 0.
    nextTimedShot_ = options_.screenshotEvery;
}

ScriptedRun::~ScriptedRun() = default;

Engine& ScriptedRun::GetEngine() { return app_.GetEngine(); }

void ScriptedRun::PushMouseButton(Vec2 screenPixels, bool down) { app_.PushMouseButton(screenPixels, down); }

void ScriptedRun::PushKey(Key key, bool down) { app_.PushKey(key, down); }

void ScriptedRun::PushText(const std::string& utf8) { app_.PushTextInput(utf8); }

void ScriptedRun::PushMouseMove(Vec2 screenPixels) { app_.PushMouseMove(screenPixels); }

bool ScriptedRun::LoadingScreenShown() const { return loadingView_.shown; }

void ScriptedRun::RequestScreenshot(const std::string& name) {
    pendingShots_.push_back(name);
    app_.SetCaptureFrames(true);
}

void ScriptedRun::Finish(int exitCode) {
    // The first call decides the exit code, so a later Finish(0) cannot hide a failure.
    if (!finishing_) exitCode_ = exitCode;
    finishing_ = true;
}

void ScriptedRun::SaveShots(const std::vector<std::string>& names) {
    auto pixels = app_.ReadLastFrame();
    if (!pixels) {
        DebugLog::Error(pixels.error());
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(options_.screenshotDir, ec);
    for (const std::string& name : names) {
        const std::filesystem::path path = options_.screenshotDir / (name + ".png");
        if (Status saved = Screenshot::SavePng(*pixels, path.string()); !saved) {
            DebugLog::Error(saved.error());
        } else {
            std::printf("screenshot: %s\n", path.string().c_str());
            std::fflush(stdout);
        }
    }
}

void ScriptedRun::AfterFrame() {
    // Shots asked for after the last frame were drawn with capture on in this one.
    if (!pendingShots_.empty()) {
        std::vector<std::string> names = std::move(pendingShots_);
        // A moved-from vector has no promised content, hence the explicit clear.
        pendingShots_.clear();
        SaveShots(names);
        app_.SetCaptureFrames(false);
    }
    // Once finishing, neither the script nor the timers run again.
    if (finishing_) {
        if (pendingShots_.empty()) GetEngine().RequestQuit();
        GetEngine().RequestFrame();
        return;
    }
    const double now = GetEngine().Clock().unscaledTime();
    if (options_.quitAfter > 0.0 && now >= options_.quitAfter) {
        std::printf("lumen: %.0f seconds are over, ending\n", options_.quitAfter);
        std::fflush(stdout);
        if (options_.screenshotEvery > 0.0) RequestScreenshot("last");
        Finish(0);
        return;
    }
    if (options_.screenshotEvery > 0.0 && now >= nextTimedShot_) {
        char name[32];
        std::snprintf(name, sizeof name, "shot-%03d", ++timedShots_);
        RequestScreenshot(name);
        // Counted from now, not from the due time: an interval of 5 with a frame at 5.2 gives
        // 10.2, so late frames never cause a burst of shots.
        nextTimedShot_ = now + options_.screenshotEvery;
    }
    if (script_) script_->AfterFrame();
    // A still screen waits for input; these come by the clock.
    if (options_.quitAfter > 0.0) GetEngine().RequestFrameAt(options_.quitAfter);
    if (options_.screenshotEvery > 0.0) GetEngine().RequestFrameAt(nextTimedShot_);
}

}  // namespace lumen
