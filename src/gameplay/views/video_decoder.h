// The video view's decoding, one frame ahead on a thread of its own: the main thread asks for
// the next frame, takes it one displayed frame later (waiting only if the thread has not
// finished it), and asks for the one after. A frame asked for as "check" is decoded into a
// reused scratch picture, so a frame that will find the queue full costs no picture of its
// own; it can still be made one if room appeared meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "content/loaded_asset.h"
#include "gameplay/views/video_frame_stream.h"

namespace lumen {

class VideoDecoder {
public:
    enum class Mode { Keep, Check };

    struct Frame {
        /// The stream has no further complete frame.
        bool end = false;
        std::string name;
        /// The picture (Keep), or none (Check: the frame is in the scratch picture).
        ImagePtr picture;
    };

    enum class Thread { Own, Caller };

    /// `Caller`: every frame is decoded in Request itself, on the calling thread (for
    /// comparison in the benchmark, and where no thread may be made).
    explicit VideoDecoder(Thread thread = Thread::Own);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    /// A new stream; whatever was asked of the previous one is forgotten.
    void Begin(MJPEGHolderPtr stream, std::string seqName);
    /// Starts on the next frame. One request at a time: Take it before asking again.
    void Request(Mode mode);
    /// Starts the stream again from its first frame (before the next Request).
    void Rewind();
    /// The frame asked for; waits for the thread when it is not done yet.
    Frame Take();
    /// A picture of its own from the frame last taken in Check mode.
    ImagePtr PictureFromScratch();
    /// Forgets the stream and anything under way.
    void End();
    /// Whether a request is under way (asked and not yet taken).
    bool Pending() const;

private:
    void Run();
    /// Decodes the frame asked for; the caller holds no lock and is the only one on the stream.
    Frame Work(Mode mode, bool hasStream);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    VideoFrameStream stream_;
    bool hasStream_ = false;
    bool requested_ = false;
    bool working_ = false;
    bool ready_ = false;
    bool rewind_ = false;
    bool quit_ = false;
    Mode mode_ = Mode::Keep;
    uint64_t generation_ = 0;
    Frame result_;
    Image scratch_;
    bool ownThread_ = true;
    std::thread thread_;
};

}  // namespace lumen
