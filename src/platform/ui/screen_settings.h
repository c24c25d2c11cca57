// Screen settings a program asks of its device: allowed orientations, never sleeping, the
// frame rate. The back end listens to Changed and applies what it can.
#pragma once

#include "platform/event.h"

namespace lumen {

enum OrientationMask : int {
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeLeft = 4,
    kOrientationLandscapeRight = 8,
};

class ScreenSettings {
public:
    int AllowedOrientations() const { return orientations_; }
    void SetAllowedOrientations(int mask) {
        orientations_ = mask;
        Changed.Raise();
    }
    bool NeverSleep() const { return neverSleep_; }
    void SetNeverSleep(bool on) {
        neverSleep_ = on;
        Changed.Raise();
    }
    /// Frames per second the main loop aims at; 0 or less: as fast as the device shows them.
    int TargetFrameRate() const { return frameRate_; }
    void SetTargetFrameRate(int fps) {
        frameRate_ = fps;
        Changed.Raise();
    }

    Event<> Changed;

private:
    int orientations_ = kOrientationPortrait | kOrientationPortraitUpsideDown;
    bool neverSleep_ = false;
    int frameRate_ = 60;
};

}  // namespace lumen
