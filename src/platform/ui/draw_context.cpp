/*
 * Turns what elements draw in their own space into commands in screen pixels, and works out which
 * pixels differ between two lists of them. DrawContext appends to a list it holds by reference,
 * folding transform, group alpha and clip into each quad, so commands can be compared and replayed
 * without the element tree. ChangedPixels then uses the equality operators to find the commands
 * that differ and Covered to turn them into boxes.
 */
#include "platform/ui/draw_context.h"

#include <algorithm>
#include <cmath>

namespace lumen {

size_t DrawList::QuadCount() const {
    size_t n = 0;
    for (const auto& c : commands) n += c.kind == DrawCommand::Kind::Quad ? 1 : 0;
    return n;
}

// The clip is compared only when both quads are clipped, so a leftover rectangle in an unclipped
// quad does not count as a change.
bool operator==(const DrawQuad& a, const DrawQuad& b) {
    const AffineTransform &m = a.toScreen, &n = b.toScreen;
    return a.texture == b.texture && a.textureRevision == b.textureRevision && a.source == b.source && m.a == n.a &&
           m.b == n.b && m.c == n.c && m.d == n.d && m.tx == n.tx && m.ty == n.ty && a.color == b.color &&
           a.blend == b.blend && a.clipped == b.clipped && (!a.clipped || a.clip == b.clip);
}

bool operator==(const DrawGrade& a, const DrawGrade& b) {
    const PostProcessProfile &p = a.profile, &q = b.profile;
    return a.weight == b.weight && a.clipped == b.clipped && (!a.clipped || a.area == b.area) &&
           p.exposure == q.exposure && p.contrast == q.contrast && p.saturation == q.saturation &&
           p.temperature == q.temperature && p.filterR == q.filterR && p.filterG == q.filterG &&
           p.filterB == q.filterB && p.vignette == q.vignette;
}

bool operator==(const DrawCommand& a, const DrawCommand& b) {
    if (a.kind != b.kind) return false;
    return a.kind == DrawCommand::Kind::Quad ? a.quad == b.quad : a.grade == b.grade;
}

// An empty box must not take part: joining the default box at (0,0) with {50,50,60,60} by min and
// max would give {0,0,60,60}.
PixelBox PixelBox::Union(const PixelBox& a, const PixelBox& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Any corner of a rotated or mirrored quad can be the outermost, so all four are measured. Cutting
// to the clip may leave the ends crossed: a quad from 10 to 20 under a clip from 30 to 40 gives x0
// = 30, x1 = 20.
ScreenExtent ExtentOnScreen(const DrawQuad& q) {
    const Vec2 c[4] = {q.toScreen.Apply({0, 0}), q.toScreen.Apply({1, 0}), q.toScreen.Apply({1, 1}),
                       q.toScreen.Apply({0, 1})};
    ScreenExtent e{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const Vec2& p : c) {
        e.x0 = std::min(e.x0, p.x);
        e.x1 = std::max(e.x1, p.x);
        e.y0 = std::min(e.y0, p.y);
        e.y1 = std::max(e.y1, p.y);
    }
    if (q.clipped) {
        e.x0 = std::max(e.x0, q.clip.x);
        e.x1 = std::min(e.x1, q.clip.XMax());
        e.y0 = std::max(e.y0, q.clip.y);
        e.y1 = std::min(e.y1, q.clip.YMax());
    }
    return e;
}

bool DrawList::operator==(const DrawList& o) const {
    return width == o.width && height == o.height && clearColor == o.clearColor && commands == o.commands;
}

PixelBox DrawList::Covered(const DrawCommand& command) const {
    const PixelBox whole{0, 0, width, height};
    auto cut = [&](float x0, float y0, float x1, float y1) {
        // Rounds outwards, then adds the margin: 10.3 to 20.6 becomes [9, 22).
        PixelBox b{int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, int(std::ceil(x1)) + 1, int(std::ceil(y1)) + 1};
        b.x0 = std::max(b.x0, 0);
        b.y0 = std::max(b.y0, 0);
        b.x1 = std::min(b.x1, width);
        b.y1 = std::min(b.y1, height);
        return b.Empty() ? PixelBox{} : b;
    };
    if (command.kind == DrawCommand::Kind::Grade) {
        const DrawGrade& g = command.grade;
        return g.clipped ? cut(g.area.x, g.area.y, g.area.XMax(), g.area.YMax()) : whole;
    }
    const ScreenExtent e = ExtentOnScreen(command.quad);
    // Tested before the margin is added: a clip that only touches the quad at x = 30 would
    // otherwise grow to [29, 31) and count as covered.
    if (command.quad.clipped && (e.x1 <= e.x0 || e.y1 <= e.y0)) return {};
    return cut(e.x0, e.y0, e.x1, e.y1);
}

std::vector<PixelBox> ChangedPixels(const DrawList& previous, const DrawList& next, size_t maxBoxes) {
    const PixelBox whole{0, 0, next.width, next.height};
    if (previous.width != next.width || previous.height != next.height || !(previous.clearColor == next.clearColor))
        return {whole};
    const auto& a = previous.commands;
    const auto& b = next.commands;
    // What both lists share at their start and at their end draws the same; the rest is
    // what changed, in the old list and in the new one.
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // The bounds keep the tail from counting commands already in the head: for {A, A} against {A}
    // the head is 1 and the tail stays 0, leaving the second A as changed.
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    std::vector<PixelBox> boxes;
    auto add = [&](PixelBox box) {
        if (box.Empty()) return;
        // Merge with every box it meets, until it meets none.
        for (bool merged = true; merged;) {
            // A merged box is larger and may now meet one already passed over, so the search
            // starts again. Each merge removes a box, so this ends.
            merged = false;
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (boxes[i].Overlaps(box)) {
                    box = PixelBox::Union(box, boxes[i]);
                    boxes.erase(boxes.begin() + ptrdiff_t(i));
                    merged = true;
                    break;
                }
            }
        }
        boxes.push_back(box);
    };
    // Old places count as well as new ones: where a quad has moved away, what lay under it must be
    // drawn again.
    for (size_t i = head; i < a.size() - tail; ++i) add(previous.Covered(a[i]));
    for (size_t i = head; i < b.size() - tail; ++i) add(next.Covered(b[i]));
    if (boxes.size() > maxBoxes) {
        PixelBox all;
        for (const PixelBox& box : boxes) all = PixelBox::Union(all, box);
        return {all};
    }
    return boxes;
}

Vec2 DrawContext::PixelScale() const {
    const auto& t = localToScreen_;
    return {Vec2{t.a, t.b}.Length(), Vec2{t.c, t.d}.Length()};
}

void DrawContext::AddQuad(const ImagePtr& texture, uint64_t revision, Rect source, Rect localRect, Color color,
                          BlendMode blend) {
    AddQuad(texture, revision, source, localRect, color, blend, AffineTransform::Identity());
}

void DrawContext::AddQuad(const ImagePtr& texture, uint64_t revision, Rect source, Rect localRect, Color color,
                          BlendMode blend, const AffineTransform& extra) {
    color.a *= groupAlpha_;
    if (color.a <= 0.0f || localRect.width == 0.0f || localRect.height == 0.0f) return;
    // Unit square (u right, v down) onto the rectangle's upper-left corner going right and down.
    const AffineTransform unitToLocal{localRect.width, 0, 0, -localRect.height, localRect.x, localRect.YMax()};
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Quad;
    DrawQuad& q = cmd.quad;
    q.texture = texture;
    q.textureRevision = revision;
    q.source = source;
    // Applied from right to left: unit square to rectangle, extra transform, then screen. The
    // negative height flips v, so v = 0 lands on YMax, the upper edge in own space.
    q.toScreen = localToScreen_ * extra * unitToLocal;
    q.color = color;
    q.blend = blend;
    q.clipped = clipped_;
    q.clip = clip_;
    if (clipped_ && clip_.Empty()) return;
    list_.commands.push_back(std::move(cmd));
}

void DrawContext::AddGrade(const DrawGrade& grade) {
    if (grade.weight <= 0.0f) return;
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Grade;
    cmd.grade = grade;
    if (clipped_) {
        if (clip_.Empty()) return;
        // A grade without an area of its own takes the clip as its area; the flag must be set too,
        // since Covered ignores the area without it.
        cmd.grade.area = cmd.grade.clipped ? Rect::Intersect(cmd.grade.area, clip_) : clip_;
        cmd.grade.clipped = true;
    }
    list_.commands.push_back(std::move(cmd));
}

}  // namespace lumen
