// The 2D element: one node of the user-interface tree, with a rectangle placed by anchors,
// pivot and offset, a scale, a rotation, a colour tint, an optional opacity group and a
// visibility flag.
//
// Coordinates: y grows upwards; anchors and pivots are fractions from the lower-left corner;
// rotation is in degrees, counter-clockwise. An element's own space has its pivot at the
// origin. "World" space is the canvas's space: reference units (1080 x 1920 on a portrait
// screen) with the origin at the lower-left corner of the screen.
//
// Elements are shared objects held by their parent; input delivery and ticks hold an extra
// reference while they call into an element, so a handler may remove or destroy elements
// (its own included) safely.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/affine_transform.h"
#include "platform/ui/color.h"
#include "platform/ui/rect.h"
#include "platform/ui/vec2.h"

namespace lumen {

class DrawContext;
class Canvas;
enum class Key;
struct PointerEventData;
struct FrameTime;

/// Multiplies the opacity of an element and everything under it; can also make the subtree
/// non-interactive or let input pass through it.
struct OpacityGroup {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksInput = true;
    bool ignoreParentGroups = false;
};

class Element : public std::enable_shared_from_this<Element> {
public:
    explicit Element(std::string name = {});
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // --- [Tree] ---------------------------------------------------------------------------
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    Element* Parent() const { return parent_; }
    const std::vector<std::shared_ptr<Element>>& Children() const { return children_; }

    /// Makes a new child of type T (constructed from args) as the last, top-most child.
    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto child = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *child;
        Adopt(std::move(child));
        return ref;
    }
    /// Moves an element under this one (from wherever it was); index -1 puts it last.
    /// With KeepWorld the element stays where it is on screen.
    enum class Placement { KeepLocal, KeepWorld };
    Element& Adopt(std::shared_ptr<Element> child, int index = -1, Placement placement = Placement::KeepLocal);
    /// Takes this element out of its parent; the returned pointer keeps it alive.
    std::shared_ptr<Element> Detach();
    /// Detaches and lets go: the element goes when the last holder lets go.
    void Destroy() { Detach(); }
    void DestroyChildren();

    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();

    /// A direct child by name, or a descendant by a path "a/b/c"; nullptr when absent.
    Element* Find(std::string_view path) const;
    template <class T>
    T* FindAs(std::string_view path) const {
        return dynamic_cast<T*>(Find(path));
    }
    /// The canvas this element belongs to, if any.
    Canvas* GetCanvas() const;
    bool IsDescendantOf(const Element* ancestor) const;

    // --- [Rectangle] ----------------------------------------------------------------------
    Vec2 AnchorMin() const { return anchorMin_; }
    Vec2 AnchorMax() const { return anchorMax_; }
    Vec2 Pivot() const { return pivot_; }
    Vec2 AnchoredPosition() const { return anchoredPosition_; }
    Vec2 SizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vec2 v) { anchorMin_ = v; }
    void SetAnchorMax(Vec2 v) { anchorMax_ = v; }
    void SetAnchors(Vec2 mn, Vec2 mx) {
        anchorMin_ = mn;
        anchorMax_ = mx;
    }
    /// Anchors both corners at one point of the parent (fractions).
    void SetAnchor(Vec2 point) { anchorMin_ = anchorMax_ = point; }
    void SetPivot(Vec2 v) { pivot_ = v; }
    void SetAnchoredPosition(Vec2 v) { anchoredPosition_ = v; }
    void SetSizeDelta(Vec2 v) { sizeDelta_ = v; }

    /// The size of the rectangle (anchor span of the parent plus the size delta).
    Vec2 Size() const;
    /// Sets the size delta so that Size() becomes `size`.
    void SetSize(Vec2 size);
    /// Distance of the lower-left / upper-right corners from their anchors.
    Vec2 OffsetMin() const;
    Vec2 OffsetMax() const;
    void SetOffsets(Vec2 offsetMin, Vec2 offsetMax);
    /// Fills the parent's rectangle, inset by `inset` on every side.
    void Stretch(float inset = 0.0f);
    /// Shorthand for a fixed-size element: anchor and pivot at `anchor`, at `position` from it.
    void Place(Vec2 anchor, Vec2 position, Vec2 size);

    /// The rectangle in this element's own space (pivot at the origin).
    Rect LocalRect() const;

    Vec2 Scale() const { return scale_; }
    void SetScale(Vec2 s) { scale_ = s; }
    void SetScale(float s) { scale_ = {s, s}; }
    float Rotation() const { return rotation_; }
    void SetRotation(float degrees) { rotation_ = degrees; }

    // --- [Transforms] ---------------------------------------------------------------------
    /// The pivot's place in the parent's space.
    Vec2 LocalPosition() const;
    void SetLocalPosition(Vec2 p);
    /// The pivot's place in world (canvas) space.
    Vec2 WorldPosition() const;
    void SetWorldPosition(Vec2 p);
    /// Own space to the parent's space.
    AffineTransform LocalTransform() const;
    /// Own space to world space.
    AffineTransform LocalToWorld() const;
    Vec2 LocalToWorld(Vec2 p) const { return LocalToWorld().Apply(p); }
    Vec2 WorldToLocal(Vec2 p) const { return LocalToWorld().Inverse().Apply(p); }
    /// Corners in world space: lower-left, upper-left, upper-right, lower-right.
    std::array<Vec2, 4> WorldCorners() const;
    /// The axis-aligned box around the world corners.
    Rect WorldBounds() const;
    /// Accumulated scale along x and y from world to own space (for glyph sharpness).
    Vec2 WorldScale() const;

    // --- [Appearance] ---------------------------------------------------------------------
    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    /// The tint's alpha: this element's own opacity (children are not affected).
    float Opacity() const { return color_.a; }
    void SetOpacity(float a) { color_.a = a; }

    /// The opacity group on this element, made on first use.
    OpacityGroup& Group();
    const OpacityGroup* GroupIfAny() const { return group_ ? &*group_ : nullptr; }
    void SetGroupAlpha(float alpha) { Group().alpha = alpha; }
    float GroupAlpha() const { return group_ ? group_->alpha : 1.0f; }
    /// The product of the group alphas from here up (stopping at a group that ignores parents).
    float EffectiveGroupAlpha() const;
    /// False when some group from here up is not interactable.
    bool InteractableInHierarchy() const;

    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    /// Visible, and so are all its ancestors.
    bool VisibleInHierarchy() const;

    /// Whether children are cut to this element's rectangle (scroll view viewports). The cut
    /// is the screen box around the rectangle.
    bool ClipsChildren() const { return clipChildren_; }
    void SetClipsChildren(bool clip) { clipChildren_ = clip; }

    // --- [Input] --------------------------------------------------------------------------
    /// Whether a pointer over this element hits it (children are tested on their own).
    bool InputTarget() const { return inputTarget_; }
    void SetInputTarget(bool target) { inputTarget_ = target; }
    /// Whether the point (own space) is on this element; the rectangle by default.
    virtual bool ContainsLocalPoint(Vec2 local) const;

    /// Pointer callbacks, delivered by the input system to the nearest element up the tree
    /// that answers true to the matching Handles* query.
    virtual bool HandlesPress() const { return false; }
    virtual bool HandlesDrag() const { return false; }
    virtual bool HandlesScroll() const { return false; }
    virtual void OnPointerDown(PointerEventData&) {}
    virtual void OnPointerUp(PointerEventData&) {}
    virtual void OnPointerClick(PointerEventData&) {}
    /// The press ended without a click (the pointer moved into a drag, or left).
    virtual void OnPressCancelled(PointerEventData&) {}
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) {}
    virtual void OnEndDrag(PointerEventData&) {}
    virtual void OnScroll(PointerEventData&) {}
    /// Keyboard focus: a press on an element that accepts it (or inside one) gives it the
    /// focus; a press anywhere else takes it away.
    virtual bool AcceptsFocus() const { return false; }
    virtual void OnFocusChanged(bool focused) {}
    virtual void OnTextInput(const std::string& utf8) {}
    virtual void OnKeyDown(Key key) {}

    // --- [Per frame] ----------------------------------------------------------------------
    /// Called once per frame, top-down, for elements visible in the hierarchy.
    virtual void Tick(const FrameTime&) {}
    /// Draws this element's own content (children are drawn after it by the tree walk).
    virtual void Draw(DrawContext&) const {}
    /// Brings derived sizes up to date (layout groups, text fitting); called before drawing.
    virtual void RebuildLayout() {}
    /// This element moves by itself: the next frame should come at the display's pace (a
    /// still screen otherwise waits for input). Nothing when it is in no canvas.
    void RequestFrame() const;
    /// This element will change by itself at this unscaled time.
    void RequestFrameAt(double unscaledTime) const;

protected:
    /// The parent's rectangle in the parent's space; a zero rectangle at the origin for a root.
    virtual Rect ParentRect() const;

private:
    friend class Canvas;
    Vec2 AnchorReferencePoint() const;

    std::string name_;
    Element* parent_ = nullptr;
    std::vector<std::shared_ptr<Element>> children_;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchoredPosition_{};
    Vec2 sizeDelta_{100.0f, 100.0f};
    Vec2 scale_{1.0f, 1.0f};
    float rotation_ = 0.0f;

    Color color_ = Color::White();
    std::optional<OpacityGroup> group_;
    bool visible_ = true;
    bool clipChildren_ = false;
    bool inputTarget_ = false;
};

using ElementPtr = std::shared_ptr<Element>;

}  // namespace lumen
