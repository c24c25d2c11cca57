/*
 * Draws a character as six stacked pictures and moves it on and off the stage. UpdateChar rebuilds
 * all layers from a Character, while ShowCharClothing swaps one layer without changing the
 * Character. Two elements carry the motion: MoveCharIn and MoveCharOut move cLayersRoot between
 * outPoint and inPoint, and SetLayerShift slides graphicsRoot inside it, so both can run together.
 * Fading is done by tinting the layers between clear and white.
 */
#include "gameplay/views/hero_view.h"

#include "content/asset_service.h"
#include "platform/debug_log.h"
#include "story/text_utils.h"

namespace lumen {

HeroView::HeroView(const ViewContext& context, Element& parent, std::string name) : context_(context) {
    auto& root = parent.Add<Element>(std::move(name));
    root.SetAnchor({0.0f, 0.0f});
    // With the pivot at the bottom centre, a position set on the root is where the figure stands.
    root.SetPivot({0.5f, 0.0f});
    root.SetSizeDelta({820.0f, 1230.0f});
    cLayersRoot = &root;
    auto& graphics = root.Add<Element>("graphicsRoot");
    graphics.Stretch();
    graphicsRoot = &graphics;
    auto makeLayer = [&](const char* layerName) {
        auto& image = graphics.Add<ImageElement>();
        image.SetName(layerName);
        image.Stretch();
        image.SetPreserveAspect(true);
        image.SetVisible(false);
        return &image;
    };
    // Added from body to trinkets, so that a later layer lies over an earlier one.
    Body = makeLayer("Body");
    Scar = makeLayer("Scar");
    Face = makeLayer("Face");
    Clothing = makeLayer("Clothing");
    Hair = makeLayer("Hair");
    Trinkets = makeLayer("Trinkets");
    // Transparent at first, so the hero stays unseen until a move in or another tint.
    SetTint(Color::Clear());
}

void HeroView::SetTint(Color color) {
    for (ImageElement* layer : Layers()) {
        if (layer) layer->SetColor(color);
    }
}

void HeroView::PlaceOut() {
    cLayersRoot->SetWorldPosition(outPoint);
    SetTint(Color::Clear());
}

// The layer is made visible even for a null picture, so callers finish with HideEmptyLayers to
// switch such layers off.
void HeroView::SetLayer(ImageElement* layer, ImagePtr picture) {
    layer->SetVisible(true);
    layer->SetImage(std::move(picture));
}

// Only ever hides. A layer that UpdateChar left hidden stays so, even if it still holds an earlier
// picture.
void HeroView::HideEmptyLayers() {
    for (ImageElement* layer : Layers()) {
        if (!layer->HasPicture()) layer->SetVisible(false);
    }
}

void HeroView::UpdateChar(const Character* character) {
    if (!Body) return;
    // All layers go off first, so an item the character no longer has disappears, and a null
    // character leaves nothing visible.
    for (ImageElement* layer : Layers()) layer->SetVisible(false);
    if (!character) {
        DebugLog::Error("Tried Updating empty character");
        return;
    }
    AssetService* assets = context_.assets;
    const Character& c = *character;
    // Without an asset service each picture is null, and HideEmptyLayers then hides every layer.
    auto picture = [&](auto&& get) -> ImagePtr { return assets ? get(*assets) : nullptr; };
    if (!c.BodyType.empty())
        SetLayer(Body, picture([&](AssetService& a) { return a.GetCharacterBody(c.path, c.BodyType, c.BodyState); }));
    if (!c.FaceState.empty())
        SetLayer(Face, picture([&](AssetService& a) {
                     return a.GetCharacterFace(c.path, c.FaceState, c.BodyType, c.MakeUp);
                 }));
    if (!c.Trinkets.empty())
        SetLayer(Trinkets, picture([&](AssetService& a) { return a.GetCharacterTrinkets(c.path, c.Trinkets); }));
    if (!c.Clothes.empty())
        SetLayer(Clothing, picture([&](AssetService& a) { return a.GetCharacterClothing(c.path, c.Clothes); }));
    if (!c.HairState.empty())
        SetLayer(Hair, picture([&](AssetService& a) { return a.GetCharacterHair(c.path, c.HairState, c.HairType); }));
    if (!c.Scar.empty()) SetLayer(Scar, picture([&](AssetService& a) { return a.GetCharacterScars(c.path, c.Scar); }));
    HideEmptyLayers();
}

// Layer name and value are compared and used in lower case, so "FaceState" matches "facestate".
// Values for the other parts come from `c`, which is not changed; a later UpdateChar brings back
// the character's own look. An unknown layer name loads nothing.
void HeroView::ShowCharClothing(const Character& c, const std::string& layerName, const std::string& newDataIn,
                                const std::string& additionalNewData) {
    if (!Body) return;
    const std::string layer = ToLowerText(layerName);
    const std::string newData = ToLowerText(newDataIn);
    AssetService* a = context_.assets;
    // `get` runs only when there is an asset service, which is why the lambdas below can use `a`
    // without checking it.
    auto set = [&](ImageElement* target, auto&& get) { SetLayer(target, a ? get() : nullptr); };
    if (layer == "clothes") {
        set(Clothing, [&] { return a->GetCharacterClothing(c.path, newData); });
    } else if (layer == "facestate") {
        // For a face, the extra value names a body type, so the face can be taken for a body other
        // than the one in `c`.
        const std::string body = additionalNewData.empty() ? c.BodyType : additionalNewData;
        set(Face, [&] { return a->GetCharacterFace(c.path, newData, body, c.MakeUp); });
    } else if (layer == "trinkets") {
        set(Trinkets, [&] { return a->GetCharacterTrinkets(c.path, newData); });
    } else if (layer == "bodytype") {
        set(Body, [&] { return a->GetCharacterBody(c.path, newData, c.BodyState); });
    } else if (layer == "makeup") {
        set(Face, [&] { return a->GetCharacterFace(c.path, c.FaceState, c.BodyType, newData); });
    } else if (layer == "hairtype") {
        set(Hair, [&] { return a->GetCharacterHair(c.path, c.HairState, newData); });
    } else if (layer == "hairstate") {
        set(Hair, [&] { return a->GetCharacterHair(c.path, newData, c.HairType); });
    } else if (layer == "scar") {
        set(Scar, [&] { return a->GetCharacterScars(c.path, newData); });
    } else if (layer == "bodystate") {
        set(Body, [&] { return a->GetCharacterBody(c.path, c.BodyType, newData); });
    }
    HideEmptyLayers();
}

// Moves `obj` and tints all layers over `duration` seconds. A call made while another move runs
// returns at once and changes nothing, so two moves never pull at the same position.
Routine HeroView::MoveFromTo(Element* obj, Vec2 startPosition, Vec2 targetPosition, float duration, Color fromColor,
                             Color toColor, bool reverseCurve) {
    if (isMoving) co_return;
    isMoving = true;
    float elapsed = 0.0f;
    while (Before(elapsed, duration)) {
        const float t = elapsed / duration;
        // The reversed curve is 1 - curve(1 - t), which turns a slow start into a slow end. With a
        // curve of u squared and t = 0.25 it gives 1 - 0.5625 = 0.4375 instead of 0.0625. With no
        // curve both directions are linear.
        const float u = reverseCurve ? 1.0f - t : t;
        float a = movementCurve ? movementCurve(u) : u;
        float b = fadeCurve ? fadeCurve(u) : u;
        if (reverseCurve) {
            a = 1.0f - a;
            b = 1.0f - b;
        }
        // Curves that overshoot are cut to the range, so the figure doesn't pass its target.
        a = std::clamp(a, 0.0f, 1.0f);
        b = std::clamp(b, 0.0f, 1.0f);
        obj->SetWorldPosition(startPosition + (targetPosition - startPosition) * a);
        SetTint(Color::Lerp(fromColor, toColor, b));
        elapsed += context_.DeltaTime();
        co_await WaitNextFrame();
    }
    // The loop ends without drawing the final step, so the exact target is set here; the final
    // tint is left to MoveCharIn and MoveCharOut.
    obj->SetWorldPosition(targetPosition);
    isMoving = false;
}

Routine HeroView::MoveCharIn() {
    SetTint(Color::Clear());
    // Starts from wherever the figure is now. charMoveSpeed is passed as the duration, so a larger
    // value makes the move slower.
    co_await MoveFromTo(cLayersRoot, cLayersRoot->WorldPosition(), inPoint, charMoveSpeed, Color::Clear(),
                        Color::White(), true);
    SetTint(Color::White());
}

Routine HeroView::MoveCharOut() {
    SetTint(Color::White());
    co_await MoveFromTo(cLayersRoot, cLayersRoot->WorldPosition(), outPoint, charMoveSpeed, Color::White(),
                        Color::Clear(), false);
    SetTint(Color::Clear());
    // The shift is undone once the figure is transparent, so it isn't seen and the next entrance
    // starts from the plain position.
    SetLayerShift(false);
}

// The running shift stops first and the new one starts from the current offset, so turning back
// halfway doesn't jump. Without a scheduler or clock the offset stays as it is.
void HeroView::SetLayerShift(bool state) {
    shiftRoutine.Stop();
    if (!context_.scheduler || !context_.clock) return;
    const Vec2 target = state ? MiddleAnchorPosition : Vec2{0.0f, 0.0f};
    shiftRoutine = context_.scheduler->Start(
        ShiftSlowlyLocal(*context_.clock, graphicsRoot, graphicsRoot->AnchoredPosition(), target, 0.3f));
}

// `clock` and `obj` are not copied, so both must outlive the routine.
Routine HeroView::ShiftSlowlyLocal(const GameClock& clock, Element* obj, Vec2 startLocal, Vec2 targetLocal,
                                   float duration) {
    float p = 0.0f;
    while (p < 1.0f) {
        // A duration of zero or less finishes in one step. Otherwise p grows by the frame's share:
        // 0.03 s of 0.3 s adds 0.1.
        p += duration > 0.0f ? float(clock.deltaTime()) / duration : 1.0f;
        const float s = Smoothstep(p);
        obj->SetAnchoredPosition(startLocal + (targetLocal - startLocal) * s);
        co_await WaitNextFrame();
    }
    // The last step can carry p past 1, so the target is set exactly.
    obj->SetAnchoredPosition(targetLocal);
}

}  // namespace lumen
