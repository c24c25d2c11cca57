// A picture on screen: a whole decoded picture or a sprite (a rectangle of one), tinted by the
// element's colour; plain colour when it has none. Can keep the picture's aspect, draw a
// sliced frame whose corners keep their size, or fill partly (progress bars).
#pragma once

#include "platform/image.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/element.h"

namespace lumen {

enum class FillMethod { None, Horizontal, Vertical };

class ImageElement : public Element {
public:
    ImageElement();
    explicit ImageElement(ImagePtr image);
    explicit ImageElement(SpritePtr sprite);

    /// The whole picture as the sprite; none for a plain rectangle.
    void SetImage(ImagePtr image);
    void SetSprite(SpritePtr sprite);
    const SpritePtr& GetSprite() const { return sprite_; }
    ImagePtr GetImage() const { return sprite_ ? sprite_->image : nullptr; }
    bool HasPicture() const { return sprite_ && sprite_->image && !sprite_->image->Empty(); }
    /// After changing a shown picture's pixels in place.
    void MarkPixelsChanged() { ++revision_; }

    void SetPreserveAspect(bool keep) { preserveAspect_ = keep; }
    /// Sliced drawing: borders in picture pixels (left, bottom, right, top) keep their size.
    void SetSlices(float left, float bottom, float right, float top);
    void SetFill(FillMethod method, float amount);
    float FillAmount() const { return fillAmount_; }
    void SetBlendMode(BlendMode mode) { blend_ = mode; }

    /// Size from the sprite: pixels scaled by 100 / pixels-per-unit.
    void SetNativeSize();
    /// Pivot from the sprite's pivot.
    void SetPivotFromSprite();

    void Draw(DrawContext& ctx) const override;

protected:
    /// The colour the picture is drawn with (buttons darken it while pressed).
    virtual Color DrawColor() const { return GetColor(); }

private:
    Rect DrawRect() const;

    SpritePtr sprite_;
    uint64_t revision_ = 0;
    bool preserveAspect_ = false;
    bool sliced_ = false;
    float slices_[4] = {0, 0, 0, 0};
    FillMethod fill_ = FillMethod::None;
    float fillAmount_ = 1.0f;
    BlendMode blend_ = BlendMode::Alpha;
};

}  // namespace lumen
