/*
 * Plays a video with two coroutines that share frameQueue: one takes frames from the decoder and
 * queues them, the other shows one at each display interval. PlayStream resets the state and
 * starts both. When the stream ends without looping, the decoding side sets stopDecoding, and the
 * display side answers by setting ended_, which AwaitVideoEnded waits for. TurnOffVideo sets both
 * flags itself because it stops the coroutines.
 */
#include "gameplay/views/video_view.h"

#include "content/asset_service.h"
#include "content/mjpeg_holder.h"
#include "platform/debug_log.h"

namespace lumen {

VideoView::VideoView(const ViewContext& context, Element& parent, AudioOutput* videoAudio, Backdrop backdrop,
                     VideoDecoder::Thread decoding)
    : VideoAudio(videoAudio), context_(context), decoder_(decoding) {
    auto& holder = parent.Add<Element>("VideoView");
    holder.Stretch();
    holder.SetVisible(false);
    root = &holder;
    if (backdrop == Backdrop::Black) {
        auto& black = holder.Add<ImageElement>();
        black.SetName("backdrop");
        black.Stretch();
        black.SetColor(Color::Black());
    }
    auto& picture = holder.Add<ImageElement>();
    picture.SetName("VideoPlayer");
    picture.SetAnchor({0.5f, 0.5f});
    picture.SetInputTarget(false);
    // Without the black backdrop the picture is not stretched here, which leaves its size to
    // others, such as a listener of onPictureShown.
    if (backdrop == Backdrop::Black) {
        picture.Stretch();
        picture.SetPreserveAspect(true);
    }
    VideoPlayer = &picture;
}

VideoView::~VideoView() {
    decodeCoroutine.Stop();
    displayCoroutine.Stop();
    // Comes after both coroutines are stopped, so nobody asks for another frame; it waits for one
    // still being decoded.
    decoder_.End();
}

VideoFrameStream VideoView::StreamFrames(std::shared_ptr<const std::vector<uint8_t>> mjpegFile, std::string seqName) {
    return VideoFrameStream(std::move(mjpegFile), std::move(seqName));
}

bool VideoView::PlayVideo(const std::string& path, bool loop) {
    return PlayStream(path, context_.assets ? context_.assets->GetMJPEGSequence(path) : nullptr, loop);
}

bool VideoView::PlayStream(const std::string& path, MJPEGHolderPtr stream, bool loop) {
    // Two decoders on one queue would interleave their pictures.
    decodeCoroutine.Stop();
    displayCoroutine.Stop();
    if (!stream) {
        DebugLog::Warning("Video " + path + " not found");
        // Turning off also sets ended_, so a caller waiting for the end is not left hanging by a
        // missing video.
        TurnOffVideo();
        return false;
    }
    currentPath = path;
    m_loop = loop;
    stopDecoding = false;
    ended_ = false;
    framesTaken = framesDropped = framesShown = loops = 0;
    root->SetVisible(true);
    if (VideoAudio) {
        VideoAudio->Stop();
        // The sound clip goes by the same name as the video. With the sound off the clip is null,
        // and DisplayFramesCoroutine then skips Play.
        VideoAudio->SetClip(context_.SoundOn() && context_.assets ? context_.assets->GetAudioClip(path) : nullptr);
        VideoAudio->SetLoop(loop);
    }
    ClearFrameQueue();
    if (!context_.scheduler) return true;
    decodeCoroutine = context_.scheduler->Start(DecodeFramesCoroutine(stream, kSequenceName, kBufferSize));
    displayCoroutine = context_.scheduler->Start(DisplayFramesCoroutine());
    return true;
}

// The parameters are taken by value because a coroutine outlives the call that started it, and its
// frame must own them.
Routine VideoView::DecodeFramesCoroutine(MJPEGHolderPtr mjpegBytes, std::string seqName, int32_t bufferSize) {
    decoder_.Begin(std::move(mjpegBytes), std::move(seqName));
    decoder_.Request(VideoDecoder::Mode::Keep);
    bool goodSinceStart = false;
    while (true) {
        VideoDecoder::Frame frame = decoder_.Take();
        // A restart needs at least one good frame since the last start, so a looped stream with
        // none ends instead of going round.
        if (frame.end && m_loop && goodSinceStart) {
            // An animated background keeps going: its stream starts again from the first frame.
            decoder_.Rewind();
            decoder_.Request(VideoDecoder::Mode::Keep);
            frame = decoder_.Take();
            goodSinceStart = false;
            ++loops;
        }
        if (frame.end) {
            stopDecoding = true;
            co_return;
        }
        goodSinceStart = true;
        ++framesTaken;
        bool room = false;
        {
            std::lock_guard lock(queueLock);
            if (int32_t(frameQueue.size()) < bufferSize) {
                // A Keep frame brings its own picture; a Check frame has none and gets a copy of
                // the scratch. This has to happen before the next Request, which may overwrite the
                // scratch.
                ImagePtr picture = frame.picture ? std::move(frame.picture) : decoder_.PictureFromScratch();
                frameQueue.push_back({std::move(frame.name), std::move(picture)});
            } else {
                // A dropped frame has still been decoded, so the video moves on at its own pace
                // while the queue is full.
                ++framesDropped;
            }
            // Measured after the push: with a bufferSize of 3 and 2 pictures queued, the push
            // makes 3, and the next request is a Check.
            room = int32_t(frameQueue.size()) < bufferSize;
        }
        if (stopDecoding) co_return;
        // A frame asked for while the queue is full is only checked: it takes a picture of its
        // own only if the display has made room by the time it is taken, so no more than
        // bufferSize + 1 pictures ever exist.
        decoder_.Request(room ? VideoDecoder::Mode::Keep : VideoDecoder::Mode::Check);
        co_await WaitNextFrame();
    }
}

Routine VideoView::DisplayFramesCoroutine() {
    if (VideoAudio && VideoAudio->Clip()) VideoAudio->Play();
    while (true) {
        if (stopDecoding) {
            ended_ = true;
            co_return;
        }
        bool changed = false;
        {
            std::lock_guard lock(queueLock);
            if (!frameQueue.empty()) {
                // shown_ holds on to the picture on screen after it has left the queue.
                shown_ = std::move(frameQueue.front());
                frameQueue.pop_front();
                VideoPlayer->SetImage(shown_.image);
                ++framesShown;
                changed = true;
            }
        }
        // Called after queueLock is released, so a listener may use methods that take the lock.
        if (changed && onPictureShown) onPictureShown(*VideoPlayer);
        co_await WaitSeconds(kDisplayInterval);
    }
}

Routine VideoView::AwaitVideoEnded() {
    auto isEnded = [this] { return ended_; };
    co_await WaitUntil(isEnded);
}

void VideoView::ClearFrameQueue() {
    std::lock_guard lock(queueLock);
    frameQueue.clear();
}

// The coroutines stop before the decoder forgets its stream, so neither sees it half torn down. A
// waiting AwaitVideoEnded finishes because ended_ is set here.
void VideoView::TurnOffVideo() {
    stopDecoding = true;
    ended_ = true;
    m_loop = false;
    decodeCoroutine.Stop();
    displayCoroutine.Stop();
    decoder_.End();
    if (VideoAudio) VideoAudio->Stop();
    root->SetVisible(false);
    {
        std::lock_guard lock(queueLock);
        // Both shown_ and the image element are cleared, since either could keep the last picture
        // alive.
        shown_ = VideoPicture{};
        VideoPlayer->SetImage(nullptr);
        frameQueue.clear();
    }
}

}  // namespace lumen
