/*
 * Builds the loading screen's elements once, then copies the view's state onto them in each
 * refresh. Status, message, picture and progress flow one way, from the view to the elements; only
 * the slow-loading panel keeps state here. The view's event starts its fade-in, the close button
 * or the view's lowered flag starts its fade-out, and Refresh moves the opacity. Without further
 * calls to Refresh a newly raised panel therefore stays transparent.
 */
#include "startup/views/loading_screen_view.h"

#include <algorithm>

#include "platform/ui/frame_time.h"
#include "startup/loading_view.h"
#include "startup/localization_service.h"
#include "startup/program_texts.h"

namespace lumen {
namespace {

constexpr Color kBackground = Color::FromRgba8(22, 17, 36, 255);
constexpr Color kTrack = Color::FromRgba8(255, 255, 255, 40);
constexpr Color kFill = Color::FromRgba8(232, 186, 96, 255);
constexpr Color kText = Color::FromRgba8(244, 236, 222, 255);
constexpr Color kPanel = Color::FromRgba8(40, 31, 62, 250);
constexpr Color kButton = Color::FromRgba8(196, 150, 74, 255);

}  // namespace

LoadingScreenView::LoadingScreenView(LoadingView& view, Element& parent) : view_(view) {
    auto& holder = parent.Add<ImageElement>();
    holder.SetName("LoadingView");
    holder.Stretch();
    holder.SetColor(kBackground);
    holder.SetVisible(false);
    root = &holder;

    auto& image = holder.Add<ImageElement>();
    image.SetName("loadingImage");
    image.Stretch();
    // Keeps the picture's proportions; where they differ from the screen's, the holder's
    // background shows around it.
    image.SetPreserveAspect(true);
    image.SetInputTarget(false);
    image.SetVisible(false);
    picture = &image;

    auto& funny = holder.Add<TextElement>("", 44.0f);
    funny.SetName("funnyText");
    funny.Place({0.5f, 0.0f}, {0.0f, 520.0f}, {900.0f, 160.0f});
    funny.SetWrap(true);
    // Bottom alignment here and top alignment on the status make longer texts grow away from the
    // bar between them.
    funny.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Bottom);
    funny.SetColor(kText);
    funny.SetVisible(false);
    funnyText = &funny;

    auto& track = holder.Add<ImageElement>();
    track.SetName("percentSlider");
    track.Place({0.5f, 0.0f}, {0.0f, 440.0f}, {840.0f, 34.0f});
    track.SetColor(kTrack);
    track.SetInputTarget(false);
    barTrack = &track;
    auto& fill = track.Add<ImageElement>();
    fill.SetName("fill");
    fill.Stretch();
    fill.SetColor(kFill);
    fill.SetFill(FillMethod::Horizontal, 0.0f);
    fill.SetInputTarget(false);
    barFill = &fill;

    auto& status = holder.Add<TextElement>("", 40.0f);
    status.SetName("statusText");
    status.Place({0.5f, 0.0f}, {0.0f, 250.0f}, {900.0f, 170.0f});
    status.SetWrap(true);
    status.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Top);
    status.SetColor(kText);
    statusText = &status;

    auto& panel = holder.Add<ImageElement>();
    panel.SetName("slowLoadPanel");
    panel.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {880.0f, 560.0f});
    panel.SetColor(kPanel);
    // Applies to the panel together with its text and button, so they fade as one.
    panel.SetGroupAlpha(0.0f);
    panel.SetVisible(false);
    slowLoadPanel = &panel;
    auto& text = panel.Add<TextElement>("", 46.0f);
    text.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    text.SetOffsets({50.0f, 190.0f}, {-50.0f, -50.0f});
    text.SetWrap(true);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    text.SetColor(kText);
    slowLoadText = &text;
    auto& close = panel.Add<Button>();
    close.SetName("slowLoadClose");
    close.Place({0.5f, 0.0f}, {0.0f, 50.0f}, {380.0f, 120.0f});
    close.SetPivot({0.5f, 0.0f});
    close.SetColor(kButton);
    auto& label = close.Add<TextElement>("", 46.0f);
    label.Stretch(10.0f);
    label.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    label.SetColor(Color::FromRgba8(30, 20, 10, 255));
    close.AddListener([this] { CloseSlowLoadPanel(); });
    slowLoadClose = &close;
    // The button's label is set on each showing, so it follows the language.
    closeLabel_ = &label;

    slowSubscription_ = view_.OnSlowLoadPanel.Subscribe([this] {
        panelClosed_ = false;
        // The opacity is not reset, so a raise during a fade-out goes on from where it is: from
        // 0.4 it needs 0.18 s to be full.
        panelFade_ = 1;
        slowLoadText->SetText(LocalizationService::GetText(ProgramTexts::kSlowLoading));
        closeLabel_->SetText(LocalizationService::GetText(ProgramTexts::kOk));
        slowLoadPanel->SetVisible(true);
    });
}

// The handler holds `this`, so it must be gone from the event before the object is.
LoadingScreenView::~LoadingScreenView() { view_.OnSlowLoadPanel.Unsubscribe(slowSubscription_); }

void LoadingScreenView::CloseSlowLoadPanel() {
    panelClosed_ = true;
    // Only turns the fade round; Refresh hides the panel once the opacity reaches 0.
    panelFade_ = -1;
}

void LoadingScreenView::Refresh(const FrameTime& time) {
    root->SetVisible(view_.shown);
    // Clearing the fade also drops a raise that came while the view was hidden, unless the view is
    // shown by the next refresh.
    if (!view_.shown) {
        // A new showing starts without the panel of the last one.
        panelFade_ = 0;
        panelAlpha_ = 0.0f;
        panelClosed_ = false;
        slowLoadPanel->SetVisible(false);
        return;
    }
    picture->SetVisible(view_.loadingImageShown && view_.loadingImage);
    if (picture->GetSprite() != view_.loadingImage) picture->SetSprite(view_.loadingImage);
    barTrack->SetVisible(view_.percentSliderShown);
    // The value is a fraction: 0.5 fills half the bar, and anything above 1 is held at full.
    barFill->SetFill(FillMethod::Horizontal, std::clamp(view_.percentSlider, 0.0f, 1.0f));
    if (statusText->Text() != view_.statusText) statusText->SetText(view_.statusText);
    funnyText->SetVisible(view_.funnyTextShown);
    if (funnyText->Text() != view_.funnyText) funnyText->SetText(view_.funnyText);

    // The view has lowered its flag: fade out what is still visible, unless a fade-out is already
    // running.
    if (!view_.slowLoadPanelShown && panelFade_ >= 0 && panelAlpha_ > 0.0f) panelFade_ = -1;
    if (panelFade_ != 0) {
        // Unscaled time keeps the fade's length independent of the game's time scale. A frame of
        // 0.03 s moves the opacity by 0.1, so a full fade takes about ten such frames.
        const float step = time.unscaledDeltaTime / kPanelFadeSeconds;
        panelAlpha_ = std::clamp(panelAlpha_ + float(panelFade_) * step, 0.0f, 1.0f);
        if (panelAlpha_ >= 1.0f || panelAlpha_ <= 0.0f) panelFade_ = 0;
    }
    slowLoadPanel->SetGroupAlpha(panelAlpha_);
    // A running fade counts too, so the panel stays visible on its way out after the view has
    // lowered its flag.
    slowLoadPanel->SetVisible(panelAlpha_ > 0.0f && (view_.slowLoadPanelShown || panelFade_ != 0));
    if (panelClosed_ && panelAlpha_ <= 0.0f) slowLoadPanel->SetVisible(false);
}

}  // namespace lumen
