/*
 * Decodes one requested frame at a time, on a worker thread or inside Request itself. A request
 * moves from requested_ through working_ to ready_, and Take clears the last; mutex_ guards these
 * flags and the result. The worker decodes with the mutex released, so Begin and End wait for
 * working_ to clear before they touch the stream. The calling order is Begin, Request, Take.
 */
#include "gameplay/views/video_decoder.h"

namespace lumen {

VideoDecoder::VideoDecoder(Thread thread) : ownThread_(thread == Thread::Own) {
    if (ownThread_) thread_ = std::thread([this] { Run(); });
}

VideoDecoder::~VideoDecoder() {
    {
        // Setting the flag under the lock keeps the worker from missing it between checking its
        // condition and going to sleep. The join then waits out a frame still being decoded.
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void VideoDecoder::Begin(MJPEGHolderPtr stream, std::string seqName) {
    std::unique_lock lock(mutex_);
    // The thread must be done with the old stream before it is replaced.
    done_.wait(lock, [this] { return !working_; });
    ++generation_;
    requested_ = false;
    ready_ = false;
    rewind_ = false;
    hasStream_ = stream != nullptr;
    stream_ = stream ? VideoFrameStream(stream->mjpegFile, std::move(seqName)) : VideoFrameStream();
}

void VideoDecoder::End() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !working_; });
    ++generation_;
    requested_ = false;
    ready_ = false;
    hasStream_ = false;
    stream_ = VideoFrameStream();
    result_ = Frame{};
}

void VideoDecoder::Request(Mode mode) {
    if (!ownThread_) {
        if (rewind_) {
            stream_.Rewind();
            rewind_ = false;
        }
        result_ = Work(mode, hasStream_);
        ready_ = true;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        mode_ = mode;
        ready_ = false;
        requested_ = true;
    }
    wake_.notify_all();
}

// Only leaves a note: the stream is moved by whoever decodes next, just before the next frame.
void VideoDecoder::Rewind() {
    std::lock_guard lock(mutex_);
    rewind_ = true;
}

bool VideoDecoder::Pending() const {
    std::lock_guard lock(mutex_);
    return requested_ || working_ || ready_;
}

VideoDecoder::Frame VideoDecoder::Take() {
    std::unique_lock lock(mutex_);
    // With nothing asked for, waiting would never finish, so an end frame is returned instead.
    if (!requested_ && !working_ && !ready_) return Frame{true, {}, nullptr};
    done_.wait(lock, [this] { return ready_; });
    ready_ = false;
    return std::move(result_);
}

// Copies the scratch picture, whose storage stays for reuse. Call it after Take and before the
// next Request, since the worker writes to the scratch without holding the lock.
ImagePtr VideoDecoder::PictureFromScratch() {
    std::lock_guard lock(mutex_);
    if (scratch_.Empty()) return nullptr;
    return VideoPictureCount::Make(scratch_);
}

VideoDecoder::Frame VideoDecoder::Work(Mode mode, bool hasStream) {
    Frame frame;
    if (!hasStream) {
        frame.end = true;
    } else if (mode == Mode::Keep) {
        if (std::optional<VideoPicture> picture = stream_.Next()) {
            frame.name = std::move(picture->name);
            frame.picture = std::move(picture->image);
        } else {
            frame.end = true;
        }
    } else if (std::optional<std::string> name = stream_.NextInto(scratch_)) {
        frame.name = std::move(*name);
    } else {
        frame.end = true;
    }
    return frame;
}

void VideoDecoder::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return quit_ || requested_; });
        if (quit_) return;
        requested_ = false;
        working_ = true;
        // The request is copied while the lock is held, because Work runs without it.
        const Mode mode = mode_;
        const uint64_t generation = generation_;
        const bool hasStream = hasStream_;
        if (rewind_) {
            stream_.Rewind();
            rewind_ = false;
        }
        lock.unlock();

        // Only this thread touches the stream and the scratch picture while working_ is set.
        Frame frame = Work(mode, hasStream);

        lock.lock();
        working_ = false;
        if (generation == generation_) {
            result_ = std::move(frame);
            ready_ = true;
        }
        // Take and Begin or End wait on the same condition for different things, so all waiters
        // are woken.
        done_.notify_all();
    }
}

}  // namespace lumen
