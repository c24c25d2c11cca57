// One stage place's picture: six stacked image layers chosen from a character's look, entering
// and leaving with a movement and a fade, and shifted to the middle while looks are offered.
#pragma once

#include <array>
#include <string>

#include "gameplay/views/view_context.h"
#include "platform/routine.h"
#include "platform/ui/color.h"
#include "platform/ui/element.h"
#include "platform/ui/image_element.h"
#include "state/character.h"

namespace lumen {

class HeroView {
public:
    /// Builds the picture under `parent`; the layers are stacked body, scar, face, clothing,
    /// hair, trinkets (bottom to top).
    HeroView(const ViewContext& context, Element& parent, std::string name);

    Element* cLayersRoot = nullptr;
    float charMoveSpeed = 0.4f;
    bool isMoving = false;
    Vec2 outPoint;
    Vec2 inPoint;
    Element* graphicsRoot = nullptr;
    ImageElement* Body = nullptr;
    ImageElement* Face = nullptr;
    ImageElement* Trinkets = nullptr;
    ImageElement* Clothing = nullptr;
    ImageElement* Hair = nullptr;
    ImageElement* Scar = nullptr;
    EasingCurve movementCurve = Smoothstep;
    EasingCurve fadeCurve = Smoothstep;
    Vec2 MiddleAnchorPosition{0.0f, 0.0f};
    RoutineHandle shiftRoutine;

    /// Shows the character's current look (none: every layer hidden and an error logged).
    void UpdateChar(const Character* character);
    /// Previews one changed layer over the look drawn last, without changing the character.
    void ShowCharClothing(const Character& character, const std::string& layer, const std::string& newData,
                          const std::string& additionalNewData);
    Routine MoveCharIn();
    Routine MoveCharOut();
    void SetLayerShift(bool state);
    Routine MoveFromTo(Element* obj, Vec2 startPosition, Vec2 targetPosition, float duration, Color fromColor,
                       Color toColor, bool reverseCurve);
    /// Moves an element's anchored offset with smoothstep easing over `duration` seconds.
    static Routine ShiftSlowlyLocal(const GameClock& clock, Element* obj, Vec2 startLocal, Vec2 targetLocal,
                                    float duration);

    std::array<ImageElement*, 6> Layers() const { return {Body, Face, Trinkets, Clothing, Hair, Scar}; }
    void SetTint(Color color);
    /// Puts the picture off stage at once (scene set-up).
    void PlaceOut();

private:
    void SetLayer(ImageElement* layer, ImagePtr picture);
    void HideEmptyLayers();

    ViewContext context_;
};

}  // namespace lumen
