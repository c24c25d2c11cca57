// A player of the story's motion-JPEG videos, as the story scene and its background use it.
#pragma once

#include <string>

namespace lumen {

class IVideoPlayer {
public:
    virtual ~IVideoPlayer() = default;
    /// Starts the named video; false when it cannot start (no such stream).
    virtual bool PlayVideo(const std::string& path, bool loop) = 0;
    virtual void TurnOffVideo() = 0;
    /// True once the video has finished or was turned off.
    virtual bool ended() const = 0;
};

}  // namespace lumen
