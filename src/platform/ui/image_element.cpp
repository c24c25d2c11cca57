/*
 * Turns an element's rectangle, colour and sprite into quads: one plain quad when there is no
 * picture, one textured quad normally, or up to nine when sliced. The setters only store state,
 * and Draw works out all geometry from it each time. A whole image is wrapped in a sprite of its
 * full size, so drawing has only sprites to deal with.
 */
#include "platform/ui/image_element.h"

#include <algorithm>

#include "platform/ui/draw_context.h"

namespace lumen {

ImageElement::ImageElement() : Element("Image") { SetInputTarget(true); }

ImageElement::ImageElement(ImagePtr image) : ImageElement() { SetImage(std::move(image)); }

ImageElement::ImageElement(SpritePtr sprite) : ImageElement() { SetSprite(std::move(sprite)); }

void ImageElement::SetImage(ImagePtr image) {
    if (!image) {
        sprite_.reset();
        return;
    }
    auto s = std::make_shared<Sprite>();
    // The size is read before the image pointer is moved into the sprite; after the move it would
    // be null.
    s->width = image->width;
    s->height = image->height;
    s->image = std::move(image);
    sprite_ = std::move(s);
}

void ImageElement::SetSprite(SpritePtr sprite) { sprite_ = std::move(sprite); }

void ImageElement::SetSlices(float left, float bottom, float right, float top) {
    slices_[0] = left;
    slices_[1] = bottom;
    slices_[2] = right;
    slices_[3] = top;
    // One positive border is enough for sliced drawing; four zeros bring back the single quad.
    sliced_ = left > 0 || bottom > 0 || right > 0 || top > 0;
}

void ImageElement::SetFill(FillMethod method, float amount) {
    fill_ = method;
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

void ImageElement::SetNativeSize() {
    if (!sprite_) return;
    // A 64 pixel wide sprite at 50 pixels per unit gives k = 2 and a width of 128. A zero or
    // negative density counts as a scale of 1.
    const float k = sprite_->pixelsPerUnit > 0 ? 100.0f / sprite_->pixelsPerUnit : 1.0f;
    SetSize({sprite_->width * k, sprite_->height * k});
}

void ImageElement::SetPivotFromSprite() {
    if (sprite_) SetPivot({sprite_->pivotX, sprite_->pivotY});
}

Rect ImageElement::DrawRect() const {
    Rect r = LocalRect();
    if (preserveAspect_ && HasPicture() && sprite_->height > 0 && r.height > 0) {
        const float aspect = float(sprite_->width) / float(sprite_->height);
        // A square picture in a 200 by 100 rectangle has 2 > 1, so the width becomes 100 and x
        // moves by 50 to centre it.
        if (r.width / r.height > aspect) {
            const float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            const float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    return r;
}

void ImageElement::Draw(DrawContext& ctx) const {
    const Color c = DrawColor();
    const Rect r = DrawRect();
    if (!HasPicture()) {
        Rect f = r;
        if (fill_ == FillMethod::Horizontal) f.width *= fillAmount_;
        if (fill_ == FillMethod::Vertical) f.height *= fillAmount_;
        ctx.AddQuad(nullptr, 0, {}, f, c, blend_);
        return;
    }
    const Sprite& s = *sprite_;
    const Rect src{float(s.x), float(s.y), float(s.width), float(s.height)};
    if (!sliced_) {
        Rect f = r, fs = src;
        if (fill_ == FillMethod::Horizontal) {
            f.width *= fillAmount_;
            fs.width *= fillAmount_;
        } else if (fill_ == FillMethod::Vertical) {
            // Fills from the bottom: keep the lower part of the picture (the last rows).
            f.height *= fillAmount_;
            // With 100 rows and an amount of 0.25, y moves down 75 rows and 25 remain. The shift
            // needs the full height, so it comes before the height is cut.
            fs.y += fs.height * (1.0f - fillAmount_);
            fs.height *= fillAmount_;
        }
        ctx.AddQuad(s.image, revision_, fs, f, c, blend_);
        return;
    }
    // Nine parts: columns and rows of the picture and of the rectangle.
    const float k = s.pixelsPerUnit > 0 ? 100.0f / s.pixelsPerUnit : 1.0f;
    float l = slices_[0] * k, b = slices_[1] * k, rr = slices_[2] * k, t = slices_[3] * k;
    // Borders too wide for the rectangle shrink together: 30 and 30 in a width of 40 become 20 and
    // 20, leaving no middle column.
    const float shrinkX = (l + rr) > r.width && (l + rr) > 0 ? r.width / (l + rr) : 1.0f;
    const float shrinkY = (b + t) > r.height && (b + t) > 0 ? r.height / (b + t) : 1.0f;
    l *= shrinkX;
    rr *= shrinkX;
    b *= shrinkY;
    t *= shrinkY;
    const float dx[4] = {r.x, r.x + l, r.XMax() - rr, r.XMax()};
    const float dy[4] = {r.YMax(), r.YMax() - t, r.y + b, r.y};  // top to bottom
    // Source cuts use the unscaled borders, as they are picture pixels. Rows run from the top here
    // and in dy, so one row index matches both.
    const float sx[4] = {src.x, src.x + slices_[0], src.XMax() - slices_[2], src.XMax()};
    const float sy[4] = {src.y, src.y + slices_[3], src.YMax() - slices_[1], src.YMax()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const Rect dst{dx[col], dy[row + 1], dx[col + 1] - dx[col], dy[row] - dy[row + 1]};
            const Rect part{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            if (dst.width <= 0 || dst.height <= 0 || part.width <= 0 || part.height <= 0) continue;
            ctx.AddQuad(s.image, revision_, part, dst, c, blend_);
        }
    }
}

}  // namespace lumen
