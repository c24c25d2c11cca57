/*
 * Shows the stage's background as a video or a still picture, with an optional particle effect,
 * and slides it sideways. SwitchBackground removes the old effect and video before it chooses the
 * new content. The picture and the particle placer hang under one holder, so a slide moves both.
 * MoveBackground and SetBackgroundPosition each store their own step count and start the same
 * slide routine, which aims at the sum of the two.
 */
#include "gameplay/views/background_view.h"

#include <stdexcept>

#include "content/asset_service.h"
#include "platform/debug_log.h"
#include "platform/ui/canvas.h"

namespace lumen {

BackgroundView::BackgroundView(const ViewContext& context, Element& parent) : context_(context) {
    auto& holder = parent.Add<Element>("backgroundParent");
    holder.Stretch();
    backgroundParent = &holder;
    auto& image = holder.Add<ImageElement>();
    image.SetName("backGround");
    image.SetAnchor({0.5f, 0.5f});
    image.SetColor(Color::White());
    image.SetVisible(false);  // until there is a picture: no blank square in the middle
    backGround = &image;
    auto& placer = holder.Add<Element>("backgoundParticlePlacer");
    placer.Stretch();
    backgoundParticlePlacer = &placer;
}

Vec2 BackgroundView::Offset() const { return backgroundParent->AnchoredPosition(); }

void BackgroundView::FitToStage(ImageElement& image) const {
    // Cover the screen: the picture keeps its aspect and is as tall as the stage, wider when
    // the stage is wider, with room for the slides on both sides.
    const Vec2 area = backgroundParent->Size();
    const SpritePtr& sprite = image.GetSprite();
    // Without a picture or a stage height there is no aspect to work out, so the image takes the
    // stage's size and the divisions below are not reached.
    if (!sprite || sprite->height <= 0 || area.y <= 0) {
        image.SetSize(area);
        return;
    }
    const float aspect = float(sprite->width) / float(sprite->height);
    // Five steps of `distance` on each side: 2 * 20 * 5 = 200.
    const float slideRoom = 2.0f * distance * 5.0f;
    float height = area.y;
    float width = height * aspect;
    // On a stage of 1080 x 1920 the width must reach 1280. A square picture becomes 1920 x 1920
    // and passes; one with aspect 0.5 would be 960 wide, so it grows to 1280 x 2560.
    if (width < area.x + slideRoom) {
        width = area.x + slideRoom;
        height = width / aspect;
    }
    image.SetSize({width, height});
}

void BackgroundView::CreateParticles(const std::string& background) {
    std::shared_ptr<Element> effect = makeParticles ? makeParticles(background, *backgoundParticlePlacer) : nullptr;
    if (!effect) throw std::runtime_error("Particle effect " + background + " not found");
    backgroundParticles = std::move(effect);
}

void BackgroundView::SwitchBackground(const std::string& background) {
    const BackgroundData* entry = nullptr;
    // The first entry with the name wins; a background without an entry simply gets no particles.
    for (const BackgroundData& data : backgroundData) {
        if (data.name == background) {
            entry = &data;
            break;
        }
    }
    if (backgroundParticles) {
        backgroundParticles->Destroy();
        backgroundParticles.reset();
    }
    // The entry's `particles` only decides whether there is an effect; the effect itself is asked
    // for by the background's name.
    if (entry && entry->particles != "None") CreateParticles(background);
    currentName_ = background;
    if (bgVideo) bgVideo->TurnOffVideo();
    const bool animated = !context_.settings || context_.settings->TextureOn();
    if (animated && bgVideo && context_.assets && context_.assets->GetMJPEGSequence(background)) {
        // When the video does not start, control falls through to the still picture of the same
        // name.
        if (bgVideo->PlayVideo(background, true)) {
            backGround->SetVisible(false);
            return;
        }
    }
    backGround->SetSprite(context_.assets ? context_.assets->GetBackgroundSprite(background) : nullptr);
    // A missing picture hides its layer (it used to show as a blank white rectangle).
    backGround->SetVisible(backGround->HasPicture());
    FitToStage(*backGround);
}

void BackgroundView::MoveBackground(int32_t pos) {
    // The older slide is stopped first, or two routines would write the holder's position in turn.
    _moveRoutine.Stop();
    currentPos = pos;
    if (context_.scheduler) _moveRoutine = context_.scheduler->Start(MoveBackgroundCoroutine(1.0f));
}

void BackgroundView::SetBackgroundPosition(int32_t pos) {
    _moveRoutine.Stop();
    setPosition = pos;
    // Three times as slow as MoveBackground: 0.9 s against 0.3 s with the default duration.
    if (context_.scheduler) _moveRoutine = context_.scheduler->Start(MoveBackgroundCoroutine(3.0f));
}

Routine BackgroundView::MoveBackgroundCoroutine(float durationFactor) {
    // Starts from where the holder is now, so a slide that interrupts another carries on without a
    // jump.
    const Vec2 start = backgroundParent->AnchoredPosition();
    // Both step counts add up: setPosition -2 and currentPos 1 give a target of -20.
    const Vec2 target{distance * float(setPosition + currentPos), 0.0f};
    const float total = duration * durationFactor;
    float elapsed = 0.0f;
    while (Before(elapsed, total)) {
        const float s = Smoothstep(elapsed / total);
        backgroundParent->SetAnchoredPosition(start + (target - start) * s);
        elapsed += context_.DeltaTime();
        co_await WaitNextFrame();
    }
    backgroundParent->SetAnchoredPosition(target);
}

}  // namespace lumen
