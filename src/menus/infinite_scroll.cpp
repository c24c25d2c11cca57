/*
 * Runs a looping strip of cards that settles on the one nearest the centre and, when left alone,
 * turns to the next; page dots and a cross-fading picture follow the focused card. In a frame, the
 * strip first moves cards from one end to the other, then updates its idle timer, then glides
 * towards a target if there is one, and last scales and dims the cards by their distance from the
 * centre. The dots and the picture keep no position of their own: they ask the strip which card is
 * nearest. Start must run before the first Update, since it sets the state that Update compares
 * against.
 */
#include "menus/infinite_scroll.h"

// [SECTION] the carousel  [SECTION] the page dots  [SECTION] the picture behind

#include <algorithm>
#include <cmath>

#include "menus/menu_afisha_item.h"
#include "platform/ui/engine.h"
#include "platform/ui/frame_time.h"
#include "platform/ui/input_system.h"

namespace lumen {

// [SECTION] the carousel

InfiniteScroll::InfiniteScroll(ScrollView& scrollRect_, std::vector<MenuAfishaItem*> cards, InputSystem& input,
                               float spacing_)
    : viewport(&scrollRect_.Viewport()),
      content(&scrollRect_.Content()),
      scrollRect(&scrollRect_),
      spacing(spacing_),
      input_(input) {
    // The strip's origin is the viewport's centre, so a card's offset is its position plus
    // the strip's.
    content->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    content->SetPivot({0.5f, 0.5f});
    content->SetSizeDelta({0.0f, 0.0f});
    content->SetAnchoredPosition({0.0f, 0.0f});
    // Cards sit one spacing apart with the first in the centre: a spacing of 400 puts them at 0,
    // 400, 800 and so on.
    for (size_t i = 0; i < cards.size(); ++i) {
        Element* card = cards[i]->root;
        card->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        card->SetPivot({0.5f, 0.5f});
        card->SetAnchoredPosition({float(i) * spacing, 0.0f});
        items.push_back(card);
    }
    itemMenus = std::move(cards);
}

// Recording the strip's position makes the first wrap check see no movement. The fades are listed
// in card order, with null where there is none, so one index serves both lists.
void InfiniteScroll::Start() {
    lastContentX = ContentX();
    itemFades.clear();
    for (MenuAfishaItem* card : itemMenus) itemFades.push_back(card ? card->FadeScreen : nullptr);
    FocusAnimation();
    idleTimer = 0.0f;
    autoSnap = false;
    snappedToTarget = false;
}

float InfiniteScroll::ContentX() const { return content ? content->AnchoredPosition().x : 0.0f; }

void InfiniteScroll::SetContentX(float x) {
    Vec2 p = scrollRect->ContentPosition();
    p.x = x;
    scrollRect->SetContentPosition(p);
}

// Zero means centred: a card at 800 is in the middle when the strip stands at -800.
float InfiniteScroll::CentreOffset(int32_t index) const {
    return items[size_t(index)]->AnchoredPosition().x + ContentX();
}

// Gives -1 for an empty strip. The comparison is strict, so of two cards equally far from the
// centre the lower index wins.
int32_t InfiniteScroll::NearestIndex() const {
    if (items.empty() || !content) return -1;
    int32_t best = 0;
    float bestDistance = std::fabs(CentreOffset(0));
    for (int32_t i = 1; i < int32_t(items.size()); ++i) {
        const float distance = std::fabs(CentreOffset(i));
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int32_t InfiniteScroll::FocusedIndex() const { return NearestIndex(); }

MenuAfishaItem* InfiniteScroll::FocusedItem() const {
    const int32_t index = NearestIndex();
    return index < 0 || size_t(index) >= itemMenus.size() ? nullptr : itemMenus[size_t(index)];
}

// Does nothing for one or two cards: they neither wrap nor snap nor turn. Unscaled time is used,
// so a changed time scale does not affect the waits or the glide.
void InfiniteScroll::Update(const FrameTime& time) {
    if (!content || !viewport || items.size() <= 2) return;
    const float dt = time.unscaledDeltaTime;
    WrapAround();

    const bool touching = input_.IsTouching();
    const Vec2 velocity = scrollRect->Velocity();
    // The squared speed is compared, which saves a square root; the limit is a speed of about
    // 0.32.
    const bool movingFast = velocity.x * velocity.x + velocity.y * velocity.y > 0.1f;
    if (touching || movingFast) {
        // A touch or a fast drift cancels the glide and restarts the wait, so the strip does not
        // pull against the player's finger.
        autoSnap = false;
        snappedToTarget = false;
        idleTimer = 0.0f;
    } else {
        idleTimer += dt;
    }

    if (touching || !autoSnap) {
        // The first snap after a drag picks the nearest card. snappedToTarget keeps this from
        // firing again once the strip has settled.
        if (!snappedToTarget && idleTimer >= idleSnapDelay) {
            snapTargetIndex = NearestIndex();
            autoSnap = true;
        }
    }
    // The timer is zeroed as a turn begins, so the next wait includes the time of the turn itself.
    // The remainder closes the loop: with five cards, index 4 is followed by 0.
    if (snappedToTarget && idleTimer >= idleSnapNextDelay) {
        autoSnap = true;
        idleTimer = 0.0f;
        snapTargetIndex = (snapTargetIndex + 1) % int32_t(items.size());
    } else if (!autoSnap) {
        FocusAnimation();
        AskForTheNextMove(time);
        return;
    }
    SnapMotion(dt);
    FocusAnimation();
    AskForTheNextMove(time);
}

void InfiniteScroll::AskForTheNextMove(const FrameTime& time) {
    // A strip at rest moves again by itself (the snap a while after a drag, the turn to the
    // next card): the frame of that moment is asked for, as a still screen gets no others.
    if (input_.IsTouching() || autoSnap) return;
    const float due = snappedToTarget ? idleSnapNextDelay : idleSnapDelay;
    if (idleTimer >= due) return;
    // The frame before that moment too: the move's first step then covers one frame, as it
    // does at the display's pace, not the whole wait.
    const int fps = GetEngine().Screen().TargetFrameRate();
    // At 60 frames a second with 2 s left, the frame is asked for about 1.983 s from now. A frame
    // rate of zero or less gives no lead, and the maximum below keeps the moment from falling in
    // the past.
    const double frame = fps > 0 ? 1.0 / double(fps) : 0.0;
    GetEngine().RequestFrameAt(time.unscaledTime + std::max(0.0, double(due - idleTimer) - frame));
}

// Moves only cards that trail the motion, and by one whole loop. With five cards 400 apart the
// loop is 2000: if the bound is 1000 and the strip moves left, a card at offset -1100 goes to 900.
// The strip's own position is untouched, so the other cards do not jump.
void InfiniteScroll::WrapAround() {
    const float x = ContentX();
    const float d = x - lastContentX;
    // Movement is measured from the previous call, so a glide step made later in this frame is
    // seen in the next one.
    lastContentX = x;
    const float bound = recycleBuffer + viewport->Size().x * 0.5f;
    const float loop = spacing * float(items.size());
    for (int32_t i = 0; i < int32_t(items.size()); ++i) {
        const float offset = CentreOffset(i);
        Vec2 p = items[size_t(i)]->AnchoredPosition();
        if (d < 0.0f && offset < -bound) {
            p.x += loop;
        } else if (d > 0.0f && offset > bound) {
            p.x -= loop;
        } else {
            continue;
        }
        items[size_t(i)]->SetAnchoredPosition(p);
    }
}

void InfiniteScroll::SnapMotion(float unscaledDt) {
    if (snapTargetIndex < 0 || snapTargetIndex >= int32_t(items.size())) return;
    // The strip is a loop: the target glides in from its nearest place on it. A move to the
    // right wraps every card beyond the right bound to the left, the next card included, and
    // the turn would otherwise run back through all the others.
    Element& card = *items[size_t(snapTargetIndex)];
    // Brings the target within half a loop of the centre. With a loop of 2000, an offset of 1600
    // becomes -400, and the strip travels 400 instead of 1600.
    const float loop = spacing * float(items.size());
    float c = ContentX();
    Vec2 place = card.AnchoredPosition();
    while (place.x + c > loop * 0.5f) place.x -= loop;
    while (place.x + c < -loop * 0.5f) place.x += loop;
    card.SetAnchoredPosition(place);
    const float target = place.x;
    // A card is centred when the strip stands at minus its position. Each step covers a share of
    // what is left, a fifth when the product is 0.2; the clamp makes a long frame land on the
    // target instead of overshooting.
    c += (-target - c) * std::clamp(snapSpeed * unscaledDt, 0.0f, 1.0f);
    // Shrinking steps would approach the target without a clear end, so within half a unit the
    // strip is put exactly in place and the glide ends.
    if (std::fabs(target + c) <= 0.5f) {
        c = -target;
        autoSnap = false;
        snappedToTarget = true;
    }
    SetContentX(c);
}

// The weight t is 1 at the centre and falls to 0 at half a spacing: at a spacing of 400, an offset
// of 100 gives 0.5 before the curve. The lower limit of 1 avoids a division by zero when the
// spacing is 0.
void InfiniteScroll::FocusAnimation() {
    if (!content) return;
    for (int32_t i = 0; i < int32_t(items.size()); ++i) {
        const float f = std::fabs(CentreOffset(i)) / std::max(spacing * 0.5f, 1.0f);
        const float t = focusCurve ? focusCurve(1.0f - std::min(f, 1.0f)) : 1.0f - std::min(f, 1.0f);
        items[size_t(i)]->SetScale(unfocusedScale + (focusedScale - unfocusedScale) * t);
        // The overlay is clear over the centred card and has an alpha of 1 - dimAlpha away from
        // it, so a dimAlpha of 0.4 gives 0.6. Here t is clamped, while the scale above follows a
        // curve that overshoots.
        if (size_t(i) < itemFades.size() && itemFades[size_t(i)]) {
            itemFades[size_t(i)]->SetColor(
                Color(1.0f, 1.0f, 1.0f, 1.0f - (dimAlpha + std::clamp(t, 0.0f, 1.0f) * (1.0f - dimAlpha))));
        }
    }
}

// [SECTION] the page dots

InfiniteScrollMarkers::InfiniteScrollMarkers(InfiniteScroll& scroll, Marker _template_, Element& _container_)
    : _infiniteScroll(&scroll), _template(_template_), _container(&_container_) {}

void InfiniteScrollMarkers::SetOn(const Marker& marker, bool on) {
    if (marker.On) marker.On->SetVisible(on);
    if (marker.Off) marker.Off->SetVisible(!on);
}

// The template itself serves as the first dot and copies are made for the rest. With more than one
// card it needs its root and both parts, as they are read without a null check. All dots start
// off; Update lights the focused one.
void InfiniteScrollMarkers::Start() {
    const int32_t count = _infiniteScroll ? _infiniteScroll->ItemsCount() : 0;
    _markers.clear();
    if (count == 0) {
        // Nothing to mark: no dots at all.
        if (_template.root) _template.root->SetVisible(false);
        return;
    }
    _markers.push_back(_template);
    for (int32_t i = 1; i < count; ++i) {
        // A copy of the template's dot: the same two children, shown the same way.
        auto& dot = _container->Add<Element>("marker" + std::to_string(i));
        dot.SetAnchors(_template.root->AnchorMin(), _template.root->AnchorMax());
        dot.SetPivot(_template.root->Pivot());
        dot.SetSizeDelta(_template.root->SizeDelta());
        Marker copy{&dot, nullptr, nullptr};
        for (Element* part : {_template.On, _template.Off}) {
            // A part that is not an image still passes on its size, place and colour; only the
            // sprite is left out.
            auto* image = dynamic_cast<ImageElement*>(part);
            auto& made = dot.Add<ImageElement>();
            made.SetName(part->Name());
            made.SetAnchors(part->AnchorMin(), part->AnchorMax());
            made.SetPivot(part->Pivot());
            made.SetSizeDelta(part->SizeDelta());
            made.SetAnchoredPosition(part->AnchoredPosition());
            made.SetColor(part->GetColor());
            made.SetInputTarget(false);
            if (image) made.SetSprite(image->GetSprite());
            (part == _template.On ? copy.On : copy.Off) = &made;
        }
        _markers.push_back(copy);
    }
    for (const Marker& marker : _markers) SetOn(marker, false);
}

// Touches the dots only when the focus has moved, and then just two of them: the old one and the
// new one.
void InfiniteScrollMarkers::Update(const FrameTime&) {
    if (!_infiniteScroll) return;
    const int32_t index = _infiniteScroll->FocusedIndex();
    if (index < 0 || index >= int32_t(_markers.size()) || index == _lastIndex) return;
    if (_lastIndex >= 0 && _lastIndex < int32_t(_markers.size())) SetOn(_markers[size_t(_lastIndex)], false);
    SetOn(_markers[size_t(index)], true);
    _lastIndex = index;
}

// [SECTION] the picture behind

AfishaBackgroundPreview::AfishaBackgroundPreview(InfiniteScroll& scroll, ImageElement& first, ImageElement& second)
    : _previewImageFirst(&first), _previewImageSecond(&second), _scroll(&scroll) {}

void AfishaBackgroundPreview::Start() {
    _previewImageFirst->SetOpacity(1.0f);
    _previewImageSecond->SetOpacity(0.0f);
    _firstIsForeground = true;
    // If the focused card has no picture, _currentSprite is left alone and Update fades in the
    // first picture it meets.
    if (MenuAfishaItem* focused = _scroll->FocusedItem(); focused && focused->PreviewImage) {
        _previewImageFirst->SetSprite(focused->PreviewImage);
        _currentSprite = focused->PreviewImage;
    }
}

// Pictures are compared, not cards, so moving between two cards that share one picture starts no
// fade.
void AfishaBackgroundPreview::Update(const FrameTime&) {
    MenuAfishaItem* focused = _scroll->FocusedItem();
    if (!focused || !focused->PreviewImage || focused->PreviewImage == _currentSprite) return;
    // Stopped first, because two running fades would both write the opacities of the same two
    // images.
    _fadeRoutine.Stop();
    ImageElement* outgoing = _firstIsForeground ? _previewImageFirst : _previewImageSecond;
    ImageElement* incoming = _firstIsForeground ? _previewImageSecond : _previewImageFirst;
    // The roles swap as the fade starts, not when it ends. If the focus moves again midway, the
    // half-shown picture becomes the outgoing one.
    _firstIsForeground = !_firstIsForeground;
    incoming->SetSprite(focused->PreviewImage);
    _currentSprite = focused->PreviewImage;
    _fadeRoutine = Routines().Start(CrossFade(incoming, outgoing));
}

// Starts from the opacities as they are, so an interrupted fade goes on without a jump: an image
// caught at 0.6 fades out from 0.6.
Routine AfishaBackgroundPreview::CrossFade(ImageElement* incoming, ImageElement* outgoing) {
    const float incomingFrom = incoming->Opacity();
    const float outgoingFrom = outgoing->Opacity();
    const GameClock& clock = GetEngine().Clock();
    for (float elapsed = 0.0f;;) {
        const float k = std::clamp(_fadeCurve(std::clamp(elapsed / _fadeDuration, 0.0f, 1.0f)), 0.0f, 1.0f);
        incoming->SetOpacity(incomingFrom + (1.0f - incomingFrom) * k);
        outgoing->SetOpacity(outgoingFrom + (0.0f - outgoingFrom) * k);
        if (elapsed >= _fadeDuration) break;
        co_await WaitNextFrame();
        elapsed += float(clock.unscaledDeltaTime());
    }
    // Sets the exact end values, whatever the curve returns at its end.
    incoming->SetOpacity(1.0f);
    outgoing->SetOpacity(0.0f);
}

}  // namespace lumen
