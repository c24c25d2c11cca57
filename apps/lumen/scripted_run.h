// What a run of the program does besides playing: screenshots every few seconds, an end after
// a while (the headless main job), an input script, each after every frame of the window.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "input_script.h"

namespace lumen {

class LoadingView;
class SdlApplication;

struct ScriptedRunOptions {
    /// Seconds between screenshots; 0: none.
    double screenshotEvery = 0.0;
    std::filesystem::path screenshotDir = "out";
    /// Seconds after which the program ends by itself; 0: never.
    double quitAfter = 0.0;
    /// Steps of an input script (see input_script.h); empty: none.
    std::vector<InputScript::Step> script;
};

class ScriptedRun : public InputScriptHost {
public:
    ScriptedRun(ScriptedRunOptions options, SdlApplication& app, const LoadingView& loadingView);
    ~ScriptedRun() override;

    /// The window's after-frame hook.
    void AfterFrame();
    /// 0 unless the script failed.
    int ExitCode() const { return exitCode_; }

    // InputScriptHost
    Engine& GetEngine() override;
    void PushMouseButton(Vec2 screenPixels, bool down) override;
    void PushKey(Key key, bool down) override;
    void PushText(const std::string& utf8) override;
    void PushMouseMove(Vec2 screenPixels) override;
    void RequestScreenshot(const std::string& name) override;
    bool ScreenshotPending() const override { return !pendingShots_.empty(); }
    bool LoadingScreenShown() const override;
    void Finish(int exitCode) override;

private:
    /// Saves the last frame drawn under each name.
    void SaveShots(const std::vector<std::string>& names);

    ScriptedRunOptions options_;
    SdlApplication& app_;
    const LoadingView& loadingView_;
    std::unique_ptr<InputScript> script_;
    /// Asked for during the last after-frame hook: the frame drawn since then is theirs.
    std::vector<std::string> pendingShots_;
    double nextTimedShot_ = 0.0;
    int timedShots_ = 0;
    bool finishing_ = false;
    int exitCode_ = 0;
};

}  // namespace lumen
