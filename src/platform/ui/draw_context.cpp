#include "platform/ui/draw_context.h"

#include <cmath>

namespace lumen {

size_t DrawList::QuadCount() const {
    size_t n = 0;
    for (const auto& c : commands) n += c.kind == DrawCommand::Kind::Quad ? 1 : 0;
    return n;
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
        cmd.grade.area = cmd.grade.clipped ? Rect::Intersect(cmd.grade.area, clip_) : clip_;
        cmd.grade.clipped = true;
    }
    list_.commands.push_back(std::move(cmd));
}

}  // namespace lumen
