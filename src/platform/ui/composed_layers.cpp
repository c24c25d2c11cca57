#include "platform/ui/composed_layers.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/ui/software_raster.h"

namespace lumen {
namespace {

/// A row may hold at most this many words per pixel of the run's width (a copied pixel is one,
/// a pixel things show through is one plus a value per layer that reaches it); a row over it is
/// drawn layer by layer (a character faded to half keeps every layer showing through).
constexpr size_t kWordsPerPixel = 4;
/// The memory for runs, in bytes per pixel of the target (the whole budget at most a few
/// screens' worth: a background and two characters fit at any size).
constexpr int64_t kBudgetPerTargetPixel = int64_t(kWordsPerPixel) * 4 * 3;

inline uint32_t Pack(int r, int g, int b, int a) {
    const uint8_t bytes[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

/// raster::Blend for alpha blending on a whole pixel, red and blue in one word and green and
/// alpha in another (each channel in 16 bits, so nothing carries over): the same values.
static_assert(std::endian::native == std::endian::little, "a pixel's bytes R G B A read as one word, alpha on top");

inline uint32_t Over(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a >= 255) return s;
    const uint32_t inv = 255 - a;
    auto lanes = [inv](uint32_t dst, uint32_t src) {
        uint32_t t = dst * inv + 0x00800080u;
        t = ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        t += src;
        const uint32_t over = t & 0x01000100u;
        return (t | (over - (over >> 8))) & 0x00FF00FFu;
    };
    return lanes(d & 0x00FF00FFu, s & 0x00FF00FFu) | (lanes((d >> 8) & 0x00FF00FFu, (s >> 8) & 0x00FF00FFu) << 8);
}

inline void BlendPacked(uint8_t* d, uint32_t v) {
    uint32_t dst;
    std::memcpy(&dst, d, 4);
    dst = Over(dst, v);
    std::memcpy(d, &dst, 4);
}

inline int AlphaOf(uint32_t v) {
    uint8_t s[4];
    std::memcpy(s, &v, 4);
    return s[3];
}

}  // namespace

bool ComposedLayers::Same(const Key& k, const DrawQuad& q) {
    const AffineTransform &m = k.toScreen, &n = q.toScreen;
    return k.address == q.texture.get() && !k.image.owner_before(q.texture) && !q.texture.owner_before(k.image) &&
           k.revision == q.textureRevision && k.source == q.source && m.a == n.a && m.b == n.b && m.c == n.c &&
           m.d == n.d && m.tx == n.tx && m.ty == n.ty && k.color == q.color && k.clipped == q.clipped &&
           (!k.clipped || k.clip == q.clip);
}

void ComposedLayers::BeginFrame(int width, int height, uint64_t frame) {
    if (width != width_ || height != height_) runs_.clear();
    width_ = width;
    height_ = height;
    frame_ = frame;
    budgetLeft_ = int64_t(width) * int64_t(height) * kBudgetPerTargetPixel;
}

int ComposedLayers::Use(std::span<const Member> members, PixelBox box) {
    auto matches = [&](const Run& r) {
        if (r.key.size() != members.size() || !(r.box == box)) return false;
        for (size_t i = 0; i < members.size(); ++i) {
            if (!Same(r.key[i], *members[i].quad)) return false;
        }
        return true;
    };
    auto it = std::find_if(runs_.begin(), runs_.end(), [&](const Run& r) { return r.seen != frame_ && matches(r); });
    if (it == runs_.end()) {
        // Something new on screen (or just changed): drawn layer by layer this once. Composing
        // pays only when it stays as it is, and a fade or a move changes every frame.
        Run& r = runs_.emplace_back();
        for (const Member& m : members) {
            const DrawQuad& q = *m.quad;
            r.key.push_back(
                Key{q.texture, q.texture.get(), q.textureRevision, q.source, q.toScreen, q.color, q.clipped, q.clip});
        }
        r.box = box;
        r.created = r.seen = frame_;
        return -1;
    }
    it->seen = frame_;
    it->members.assign(members.begin(), members.end());
    if (it->created == frame_) return -1;
    const int64_t cost = box.Area() * int64_t(kWordsPerPixel) * 4;
    if (cost > budgetLeft_) {
        std::vector<Row>().swap(it->rows);
        return -1;
    }
    budgetLeft_ -= cost;
    if (it->rows.empty()) it->rows.resize(size_t(box.y1 - box.y0));
    return int(it - runs_.begin());
}

void ComposedLayers::EndFrame() {
    std::erase_if(runs_, [this](const Run& r) { return r.seen != frame_; });
    for (Run& r : runs_) r.members.clear();
}

size_t ComposedLayers::Bytes() const {
    size_t bytes = 0;
    for (const Run& r : runs_) {
        bytes += r.rows.capacity() * sizeof(Row) + r.key.capacity() * sizeof(Key);
        for (const Row& row : r.rows) bytes += row.spans.capacity() * sizeof(Span) + row.data.capacity() * 4;
    }
    return bytes;
}

void ComposedLayers::ComposeRow(Run& run, int y, Row& row, Scratch& scratch) {
    composedRows_.fetch_add(1, std::memory_order_relaxed);
    const int x0 = run.box.x0, bw = run.box.x1 - run.box.x0;
    const size_t layers = run.members.size();
    scratch.layers.assign(layers * size_t(bw), 0);
    for (size_t i = 0; i < layers; ++i) {
        const Member& m = run.members[i];
        uint32_t* out = scratch.layers.data() + i * size_t(bw) - x0;
        raster::ForEachPixel(*m.drawn, m.texels, width_, height_, y, y + 1, run.box.x0, run.box.x1,
                             [out](int, int x, int r, int g, int b, int a) { out[x] = Pack(r, g, b, a); });
    }
    // Per pixel: the top layer that covers it fully hides everything under it, so from there up
    // the pixel ends the same whatever the scene below holds; without one, what shows through
    // is blended again every time, from the same values, in the same order.
    row.spans.clear();
    row.data.clear();
    const size_t limit = size_t(bw) * kWordsPerPixel;
    for (int x = 0; x < bw; ++x) {
        int top = -1;
        int shown = 0;
        for (int i = int(layers) - 1; i >= 0; --i) {
            const uint32_t v = scratch.layers[size_t(i) * size_t(bw) + size_t(x)];
            if (v == 0) continue;
            if (AlphaOf(v) >= 255) {
                top = i;
                break;
            }
            ++shown;
        }
        if (top < 0 && shown == 0) continue;
        const bool replay = top < 0;
        const int px = x0 + x;
        if (row.spans.empty() || row.spans.back().x1 != px || row.spans.back().replay != replay)
            row.spans.push_back(Span{px, px, uint32_t(row.data.size()), replay});
        row.spans.back().x1 = px + 1;
        if (!replay) {
            uint8_t d[4];
            std::memcpy(d, &scratch.layers[size_t(top) * size_t(bw) + size_t(x)], 4);
            for (size_t i = size_t(top) + 1; i < layers; ++i) {
                const uint32_t v = scratch.layers[i * size_t(bw) + size_t(x)];
                if (v != 0) BlendPacked(d, v);
            }
            uint32_t v;
            std::memcpy(&v, d, 4);
            row.data.push_back(v);
        } else {
            row.data.push_back(uint32_t(shown));
            for (size_t i = 0; i < layers; ++i) {
                const uint32_t v = scratch.layers[i * size_t(bw) + size_t(x)];
                if (v != 0) row.data.push_back(v);
            }
        }
        if (row.data.size() > limit) {
            row.state = Row::State::Direct;
            std::vector<Span>().swap(row.spans);
            std::vector<uint32_t>().swap(row.data);
            return;
        }
    }
    row.spans.shrink_to_fit();
    row.data.shrink_to_fit();
    row.state = Row::State::Ready;
}

void ComposedLayers::DrawRows(int index, Image& target, int rowBegin, int rowEnd, int colBegin, int colEnd,
                              Scratch& scratch) {
    Run& run = runs_[size_t(index)];
    const int y0 = std::max(rowBegin, run.box.y0), y1 = std::min(rowEnd, run.box.y1);
    const int c0 = std::max(colBegin, run.box.x0), c1 = std::min(colEnd, run.box.x1);
    if (y0 >= y1 || c0 >= c1) return;
    const size_t stride = size_t(target.width) * 4;
    for (int y = y0; y < y1; ++y) {
        Row& row = run.rows[size_t(y - run.box.y0)];
        if (row.state == Row::State::Pending) ComposeRow(run, y, row, scratch);
        uint8_t* line = target.pixels.data() + size_t(y) * stride;
        if (row.state == Row::State::Direct) {
            for (const Member& m : run.members) {
                raster::ForEachPixel(*m.drawn, m.texels, target.width, target.height, y, y + 1, c0, c1,
                                     [line, &m](int, int x, int r, int g, int b, int a) {
                                         raster::Blend(line + size_t(x) * 4, r, g, b, a, m.drawn->blend);
                                     });
            }
            continue;
        }
        for (const Span& s : row.spans) {
            if (s.x1 <= c0) continue;
            if (s.x0 >= c1) break;
            const int xs = std::max(s.x0, c0), xe = std::min(s.x1, c1);
            if (!s.replay) {
                std::memcpy(line + size_t(xs) * 4, row.data.data() + s.offset + size_t(xs - s.x0), size_t(xe - xs) * 4);
                continue;
            }
            const uint32_t* p = row.data.data() + s.offset;
            for (int x = s.x0; x < xe; ++x) {
                const uint32_t count = *p++;
                if (x >= xs) {
                    uint8_t* d = line + size_t(x) * 4;
                    uint32_t v;
                    std::memcpy(&v, d, 4);
                    for (uint32_t k = 0; k < count; ++k) v = Over(v, p[k]);
                    std::memcpy(d, &v, 4);
                }
                p += count;
            }
        }
    }
}

}  // namespace lumen
