// Plays a motion-JPEG video into an image element: the decoding routine takes one stream frame
// per displayed frame into a queue of at most four pictures (a picture that finds the queue
// full is dropped), the display routine shows one queued picture every 1/18 second, and the
// video's sound plays on its own output. The decoding itself runs one frame ahead on the
// decoder's thread, so the main thread only hands pictures over.
#pragma once

// [SECTION] the view  [SECTION] what tests and benchmarks read

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gameplay/views/video_decoder.h"
#include "gameplay/views/video_frame_stream.h"
#include "gameplay/views/video_player.h"
#include "gameplay/views/view_context.h"
#include "platform/routine.h"
#include "platform/ui/audio_mixer.h"
#include "platform/ui/image_element.h"

namespace lumen {

class VideoView : public IVideoPlayer {
public:
    /// Seconds between two pictures on screen.
    static constexpr double kDisplayInterval = 0.0555556;
    static constexpr int32_t kBufferSize = 4;
    /// The sequence name of story and background videos.
    static constexpr const char* kSequenceName = "playback";

    enum class Backdrop { None, Black };

    /// Builds the element under `parent` (hidden until a video plays). A story video covers
    /// the screen on black and keeps its aspect; a background video is placed by its owner
    /// (`onPictureShown`).
    VideoView(const ViewContext& context, Element& parent, AudioOutput* videoAudio, Backdrop backdrop,
              VideoDecoder::Thread decoding = VideoDecoder::Thread::Own);
    ~VideoView() override;
    VideoView(const VideoView&) = delete;
    VideoView& operator=(const VideoView&) = delete;

    // [SECTION] the view

    /// Shown while a video is on (the backdrop, if any, and the picture).
    Element* root = nullptr;
    ImageElement* VideoPlayer = nullptr;
    AudioOutput* VideoAudio = nullptr;
    bool m_loop = false;
    std::string currentPath;
    std::deque<VideoPicture> frameQueue;
    std::mutex queueLock;
    bool stopDecoding = true;
    RoutineHandle decodeCoroutine;
    RoutineHandle displayCoroutine;
    /// Told after a new picture went on the element.
    std::function<void(ImageElement&)> onPictureShown;

    /// Starts the named video; false (and nothing shown) when there is no such stream. A
    /// looping video starts again from its first frame when its stream runs out.
    bool PlayVideo(const std::string& path, bool loop) override;
    /// The same with a stream already at hand (`path` names it and its sound).
    bool PlayStream(const std::string& path, MJPEGHolderPtr stream, bool loop);
    Routine AwaitVideoEnded();
    /// Stops everything and frees the pictures.
    void TurnOffVideo() override;
    bool ended() const override { return ended_; }

    Routine DecodeFramesCoroutine(MJPEGHolderPtr mjpegBytes, std::string seqName, int32_t bufferSize);
    Routine DisplayFramesCoroutine();
    /// Under the lock, every queued picture is let go.
    void ClearFrameQueue();
    /// The pictures of a stream, without a view.
    static VideoFrameStream StreamFrames(std::shared_ptr<const std::vector<uint8_t>> mjpegFile, std::string seqName);

    // [SECTION] what tests and benchmarks read

    /// The name of the picture on the element ("playback_frame_12"); empty when none.
    const std::string& ShownName() const { return shown_.name; }
    /// Since the last PlayVideo: stream frames taken, of those dropped for lack of room, and
    /// pictures put on the element.
    int32_t framesTaken = 0;
    int32_t framesDropped = 0;
    int32_t framesShown = 0;
    /// Times the stream started again from its first frame.
    int32_t loops = 0;

private:
    ViewContext context_;
    VideoDecoder decoder_;
    VideoPicture shown_;
    bool ended_ = true;
};

}  // namespace lumen
