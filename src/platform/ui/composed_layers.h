// The software renderer's memory of layered pictures: a run of quads drawn one over another at
// the same place (a character's body, face, clothes and hair; a stretched background) is kept
// composed at screen size, so drawing it again copies one picture instead of blending every
// layer. Internal to platform/ui.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/image.h"
#include "platform/ui/draw_list.h"

namespace lumen {

class ComposedLayers {
public:
    /// One layer of a run as this frame draws it.
    struct Member {
        const DrawQuad* quad = nullptr;   // as listed: what the run is known by
        const DrawQuad* drawn = nullptr;  // what is drawn: the quad, or a plain one of its one colour
        const uint8_t* texels = nullptr;  // premultiplied texels; null for a plain quad
    };
    /// Scratch rows of one drawing thread.
    struct Scratch {
        std::vector<uint32_t> layers;
    };

    /// Starts a frame at a target size; a new size forgets every run.
    void BeginFrame(int width, int height, uint64_t frame);
    /// The run this frame draws from `members` (alpha-blended, in drawing order) within `box`:
    /// its index when it may be drawn from memory, or -1 when its layers are drawn one by one
    /// (a run seen for the first time, as when a look or a place has just changed, or one over
    /// the memory budget). Pointers must stay valid until the frame's last DrawRows.
    int Use(std::span<const Member> members, PixelBox box);
    /// Drops the runs this frame did not draw (a character gone, a look changed).
    void EndFrame();

    /// Draws rows [rowBegin, rowEnd) and columns [colBegin, colEnd) of a run into `target`,
    /// composing the rows it has not composed yet. The same pixels as blending its layers one
    /// by one onto what is there. Threads may call it at once for different rows.
    void DrawRows(int run, Image& target, int rowBegin, int rowEnd, int colBegin, int colEnd, Scratch& scratch);

    PixelBox Box(int run) const { return runs_[size_t(run)].box; }
    /// Rows composed so far, over the renderer's life (a row is composed once per look).
    uint64_t ComposedRows() const { return composedRows_.load(std::memory_order_relaxed); }
    /// Runs remembered now and the bytes they hold.
    size_t RunCount() const { return runs_.size(); }
    size_t Bytes() const;

private:
    struct Key {
        std::weak_ptr<const Image> image;
        const Image* address = nullptr;
        uint64_t revision = 0;
        Rect source;
        AffineTransform toScreen;
        Color color;
        bool clipped = false;
        Rect clip;
    };
    static bool Same(const Key& k, const DrawQuad& q);

    /// A row of a run: spans of pixels that end the same whatever lies under them (copied) and
    /// spans where something shows through (their layers' values kept, blended again in order).
    /// Pixels in no span are left as they are.
    struct Span {
        int32_t x0 = 0, x1 = 0;
        uint32_t offset = 0;  // into `data`: a value per pixel, or per pixel a count and that many values
        bool replay = false;
    };
    struct Row {
        enum class State : uint8_t { Pending, Ready, Direct };
        State state = State::Pending;
        std::vector<Span> spans;
        std::vector<uint32_t> data;
    };
    struct Run {
        std::vector<Key> key;
        std::vector<Member> members;  // this frame's
        PixelBox box;
        uint64_t created = 0, seen = 0;
        std::vector<Row> rows;  // one per row of the box once it is drawn from memory
    };
    void ComposeRow(Run& run, int y, Row& row, Scratch& scratch);

    int width_ = 0, height_ = 0;
    uint64_t frame_ = 0;
    int64_t budgetLeft_ = 0;
    std::vector<Run> runs_;
    std::atomic<uint64_t> composedRows_{0};
};

}  // namespace lumen
