// The story's backgrounds, title pictures, cut-scene pictures and the frames of its video.
#pragma once

#include <string>
#include <vector>

#include "demo-content/canvas.h"
#include "demo-content/picture_spec.h"

namespace lumen::demo {

class SceneryPainter {
public:
    /// Backgrounds are portrait 768 x 1024 at full size (room to slide on a 9:16 screen), the
    /// title pictures 576 x 1024 (the screen's own shape), the rooftop panorama 2048 x 1024.
    static std::vector<PictureSpec> Pictures(const std::string& storyFolder);

    static void Room(Canvas& c);
    static void StreetNight(Canvas& c);
    static void Park(Canvas& c);
    static void Tower(Canvas& c);
    /// The tower at `phase` (0..1) of its animated loop: clouds drifting to and fro, the bell
    /// swinging. Phase 0 is the still picture.
    static void TowerAt(Canvas& c, float phase);
    /// The old door at the foot of the tower, for a cut-scene that zooms out from it.
    static void TowerDoor(Canvas& c);
    /// The wardrobe's room: a mirror, a cupboard, a rug and a lamp.
    static void Dressing(Canvas& c);
    static void TitleNight(Canvas& c);
    static void TitleDawn(Canvas& c);
    static void Skyline(Canvas& c);
    static void Belfry(Canvas& c);

    /// One frame of the bell video at `seconds` from its start.
    static void VideoFrame(Canvas& c, float seconds);
    /// One frame of the video of the stairs under the tower, where the ringing comes from.
    static void CellarFrame(Canvas& c, float seconds);
};

}  // namespace lumen::demo
