// The carousel of large story cards: a horizontal strip that wraps around endlessly, snaps to
// the card nearest the centre a second after the touch ends, and turns to the next card every
// five seconds while nobody touches it. The centred card is full size and bright, the others
// smaller under a veil. Motion runs on unscaled time.
#pragma once

// [SECTION] the carousel  [SECTION] the page dots  [SECTION] the picture behind

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/routine.h"
#include "platform/ui/image_element.h"
#include "platform/ui/scene_object.h"
#include "platform/ui/scroll_view.h"

namespace lumen {

class InputSystem;
class MenuAfishaItem;

// [SECTION] the carousel

class InfiniteScroll : public SceneObject {
public:
    /// The cards are placed on the strip `spacing_` apart, the first at the centre.
    InfiniteScroll(ScrollView& scrollRect, std::vector<MenuAfishaItem*> cards, InputSystem& input,
                   float spacing_ = 800.0f);

    void Start() override;
    void Update(const FrameTime& time) override;

    /// The card nearest the centre; none without cards.
    MenuAfishaItem* FocusedItem() const;
    /// Its index; -1 without cards.
    int32_t FocusedIndex() const;
    int32_t ItemsCount() const { return int32_t(items.size()); }
    /// The index of the card nearest the centre (the first on a tie); -1 without cards.
    int32_t NearestIndex() const;
    /// A card's offset from the viewport's centre.
    float CentreOffset(int32_t index) const;
    float ContentX() const;

    Element* viewport = nullptr;
    Element* content = nullptr;
    ScrollView* scrollRect = nullptr;
    std::vector<Element*> items;

    float spacing = 800.0f;
    float recycleBuffer = 60.0f;
    float snapSpeed = 10.0f;
    Vec2 focusedScale{1.0f, 1.0f};
    Vec2 unfocusedScale{0.85f, 0.85f};
    float dimAlpha = 0.5f;
    std::function<float(float)> focusCurve = [](float t) { return t * t * (3.0f - 2.0f * t); };
    float idleSnapDelay = 1.0f;
    float idleSnapNextDelay = 5.0f;

    float idleTimer = 0.0f;
    int32_t snapTargetIndex = 0;
    bool autoSnap = false;
    bool snappedToTarget = false;
    float lastContentX = 0.0f;
    std::vector<ImageElement*> itemFades;
    std::vector<MenuAfishaItem*> itemMenus;

private:
    void WrapAround();
    void AskForTheNextMove(const FrameTime& time);
    void SnapMotion(float unscaledDt);
    void FocusAnimation();
    void SetContentX(float x);

    InputSystem& input_;
};

// [SECTION] the page dots

class InfiniteScrollMarkers : public SceneObject {
public:
    struct Marker {
        Element* root = nullptr;
        Element* On = nullptr;
        Element* Off = nullptr;
    };

    /// `_template` is the first dot; copies are made beside it in `_container`.
    InfiniteScrollMarkers(InfiniteScroll& scroll, Marker _template, Element& _container);

    void Start() override;
    void Update(const FrameTime& time) override;

    InfiniteScroll* _infiniteScroll = nullptr;
    Marker _template;
    Element* _container = nullptr;
    std::vector<Marker> _markers;
    int32_t _lastIndex = -1;

    static void SetOn(const Marker& marker, bool on);
};

// [SECTION] the picture behind

class AfishaBackgroundPreview : public SceneObject {
public:
    AfishaBackgroundPreview(InfiniteScroll& scroll, ImageElement& first, ImageElement& second);

    void Start() override;
    void Update(const FrameTime& time) override;

    ImageElement* _previewImageFirst = nullptr;
    ImageElement* _previewImageSecond = nullptr;
    InfiniteScroll* _scroll = nullptr;
    float _fadeDuration = 0.35f;
    std::function<float(float)> _fadeCurve = [](float t) { return t * t * (3.0f - 2.0f * t); };
    bool _firstIsForeground = true;
    SpritePtr _currentSprite;
    RoutineHandle _fadeRoutine;

private:
    Routine CrossFade(ImageElement* incoming, ImageElement* outgoing);
};

}  // namespace lumen
