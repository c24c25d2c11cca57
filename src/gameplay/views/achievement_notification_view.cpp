/*
 * Builds a full-screen card from a backdrop, an unseen screen-wide button, a title, an icon and a
 * name, and takes it through opening, waiting and closing as one coroutine. Play starts
 * PlayRoutine on the scheduler; the routine fades the backdrop in, moves the parts through
 * SetState and waits until the button has set _closeRequested. Two handles are in use:
 * _playRoutine for the whole sequence and _rootFade for the closing fade that runs beside it. Play
 * stops both before it starts a card, because all cards share the same elements.
 */
#include "gameplay/views/achievement_notification_view.h"

#include "content/loading_service.h"
#include "startup/program_texts.h"

namespace lumen {

AchievementNotificationView::AchievementNotificationView(const ViewContext& context, Element& parent)
    : context_(context) {
    auto& card = parent.Add<Element>("AchievementNotificationView");
    card.Stretch();
    card.SetVisible(false);
    card_ = &card;

    auto& backdrop = card.Add<ImageElement>();
    backdrop.SetName("_root");
    backdrop.Stretch();
    backdrop.SetColor(Color(0.0f, 0.0f, 0.0f, 0.0f));
    _root = &backdrop;

    auto& button = card.Add<Button>();
    button.SetName("_backgroundButton");
    button.Stretch();
    // Clear in its own colour and in the state colours below, so the button takes taps over the
    // whole card without being seen.
    button.SetColor(Color::Clear());
    button.SetColors(ButtonColors{Color::Clear(), Color::Clear(), Color::Clear(), 0.0f});
    button.AddListener([this] { RequestClose(); });
    _backgroundButton = &button;

    auto& title = card.Add<Element>("_titleRect");
    title.Place({0.5f, 0.5f}, {0.0f, 330.0f}, {900.0f, 110.0f});
    _titleRect = &title;
    auto& titleText = title.Add<TextElement>(context_.Text(ProgramTexts::kNewAchievement), 64.0f);
    titleText.SetName("_titleText");
    titleText.Stretch();
    titleText.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    titleText.SetColor(Color::FromRgba8(255, 220, 130, 255));
    _titleText = &titleText;

    auto& icon = card.Add<Element>("_iconRect");
    icon.Place({0.5f, 0.5f}, {0.0f, 40.0f}, {360.0f, 360.0f});
    _iconRect = &icon;
    auto& iconImage = icon.Add<ImageElement>();
    iconImage.SetName("_iconImage");
    iconImage.Stretch();
    iconImage.SetPreserveAspect(true);
    _iconImage = &iconImage;

    auto& name = card.Add<Element>("_nameRect");
    name.Place({0.5f, 0.5f}, {0.0f, -240.0f}, {900.0f, 120.0f});
    _nameRect = &name;
    auto& nameText = name.Add<TextElement>("", 52.0f);
    nameText.SetName("_nameText");
    nameText.Stretch();
    nameText.SetWrap(true);
    nameText.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    _nameText = &nameText;
}

// Poses the card between closed (0) and open (1); opening and closing both go through it. At e = 0
// the title is 60 off its target, the icon has scale 0.7 and angle -8, and all three parts are
// transparent. At e = 0.5 those become 30, 0.85 and -4. The targets must have been cached by
// PlayRoutine first.
void AchievementNotificationView::SetState(float v) {
    const float e = Smoothstep(v);
    _titleRect->SetAnchoredPosition(_titleTarget + Vec2{0.0f, _titleStartOffsetY * (1.0f - e)});
    _nameRect->SetAnchoredPosition(_nameTarget + Vec2{0.0f, _nameStartOffsetY * (1.0f - e)});
    _titleRect->SetGroupAlpha(e);
    _iconRect->SetGroupAlpha(e);
    _nameRect->SetGroupAlpha(e);
    _iconRect->SetScale(_iconStartScale + e * (1.0f - _iconStartScale));
    _iconRect->SetRotation(_iconStartAngle * (1.0f - e));
}

Routine AchievementNotificationView::Animate(float from, float to, float duration) {
    // Goes straight to the end pose, with no frame's wait and no division by the duration.
    if (duration <= 0.0f) {
        SetState(to);
        co_return;
    }
    float elapsed = 0.0f;
    while (Before(elapsed, duration)) {
        SetState(from + (to - from) * std::clamp(elapsed / duration, 0.0f, 1.0f));
        co_await WaitNextFrame();
        // Time is added after the wait, so the first frame shows exactly `from`. With a duration
        // of 0.5 and frames of 0.1 s the second frame is at 0.2 of the way.
        elapsed += context_.DeltaTime();
    }
    // The loop ends without drawing its last point, so the exact end pose is set here.
    SetState(to);
}

Routine AchievementNotificationView::FadeRoot(float from, float to, float duration) {
    float elapsed = 0.0f;
    // The duration test comes first and keeps the division below from meeting a zero; such a fade
    // goes directly to `to`.
    while (duration > 0.0f && Before(elapsed, duration)) {
        _root->SetOpacity(from + (to - from) * std::clamp(elapsed / duration, 0.0f, 1.0f));
        co_await WaitNextFrame();
        elapsed += context_.DeltaTime();
    }
    _root->SetOpacity(to);
}

void AchievementNotificationView::Play(const std::optional<AchievementCard>& achievement) {
    if (_playRoutine.IsRunning()) {
        // A card stopped half-way must not stay up: its screen-wide button would keep the
        // taps from the story when no new card follows.
        _playRoutine.Stop();
        _playRoutine = {};
        _backgroundButton->SetInteractable(false);
        _root->SetOpacity(0.0f);
        card_->SetVisible(false);
    }
    // Stopping _playRoutine does not end the closing fade, which has its own handle. Left running,
    // it would write the backdrop's opacity against the next card's fade-in.
    _rootFade.Stop();
    // By now an earlier card is already down, so an empty achievement serves to dismiss it. Closed
    // is not raised for a card dismissed this way.
    if (!achievement || !context_.scheduler) return;
    _playRoutine = context_.scheduler->Start(PlayRoutine(*achievement));
}

Routine AchievementNotificationView::PlayRoutine(AchievementCard achievement) {
    // The resting places are read once, before the first SetState moves the rects. Read again on a
    // later card they could hold a shifted position, such as 390 for a title that rests at 330,
    // and the card would drift.
    if (!_targetsCached) {
        _titleTarget = _titleRect->AnchoredPosition();
        _nameTarget = _nameRect->AnchoredPosition();
        _targetsCached = true;
    }
    _nameText->SetText(context_.Text(achievement.Name));
    // Cleared before the card opens, or the tap that closed the last card would close this one as
    // well.
    _closeRequested = false;
    _backgroundButton->SetInteractable(false);
    card_->SetVisible(true);
    SetState(0.0f);
    co_await FadeRoot(0.0f, 0.6f, _rootFadeDuration);

    if (context_.loader) {
        // The picture may arrive after the view is gone. The weak pointer expires with alive_, and
        // the callback tests it before it touches a member.
        std::weak_ptr<int> alive = alive_;
        context_.loader->LoadSpecificTexture("../profile/achievements/" + achievement.IconPath + ".png",
                                             [this, alive](ImagePtr picture) {
                                                 if (!alive.expired() && picture) _iconImage->SetImage(picture);
                                             });
    }
    co_await Animate(0.0f, 1.0f, _openDuration);

    _backgroundButton->SetInteractable(true);
    auto closeRequested = [this] { return _closeRequested; };
    co_await WaitUntil(closeRequested);

    _backgroundButton->SetInteractable(false);
    // Not awaited: the backdrop clears in 0.1 s while the parts take 0.25 s to leave, and the card
    // is hidden after the awaited animation.
    _rootFade = context_.scheduler->Start(FadeRoot(0.6f, 0.0f, _rootFadeDuration));
    co_await Animate(1.0f, 0.0f, _closeDuration);
    card_->SetVisible(false);
    // Emptied before Closed is raised, so a listener finds IsShowing() false and can call Play
    // without that call treating this ending routine as a running card.
    _playRoutine = {};
    Closed.Raise();
}

}  // namespace lumen
