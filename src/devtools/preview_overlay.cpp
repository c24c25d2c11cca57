/*
 * Builds a layer over the scene with a fixed badge and two banners that start hidden, one for
 * errors and one for notices. The Show methods fill a banner's text and make it visible, and
 * visibility is the only record of whether something is shown. An error stays until ClearError,
 * while Update also takes a notice down after its time has run out.
 */
#include "devtools/preview_overlay.h"

#include "devtools/preview_texts.h"
#include "gameplay/scene_texts.h"
#include "platform/ui/color.h"
#include "platform/ui/engine.h"
#include "platform/ui/frame_time.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {
namespace {

TextElement& AddText(Element& parent, float size, Color color) {
    auto& text = parent.Add<TextElement>("", size);
    text.Stretch(18.0f);
    text.SetWrap(true);
    // Details quote lines of the script, so anything in them that looks like markup is shown as
    // typed.
    text.SetRichText(false);
    text.SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    text.SetColor(color);
    text.SetInputTarget(false);
    return text;
}

ImageElement& AddBanner(Element& parent, const char* name, Vec2 position, Vec2 size, Color color) {
    auto& banner = parent.Add<ImageElement>();
    banner.SetName(name);
    banner.Place({0.5f, 1.0f}, position, size);
    banner.SetPivot({0.5f, 1.0f});
    banner.SetColor(color);
    // Hidden until ShowError or ShowNotice has filled in a text.
    banner.SetVisible(false);
    // Over the story, but never in the way of its taps.
    banner.SetInputTarget(false);
    return banner;
}

}  // namespace

PreviewOverlay::PreviewOverlay(Element& parent, const ISceneTexts* texts) : texts_(texts) {
    auto& layer = parent.Add<Element>("PreviewOverlay");
    layer.Stretch();
    layer.SetInputTarget(false);

    // A dark badge, so that the word reads over any picture.
    auto& badge = layer.Add<ImageElement>();
    badge.SetName("previewBadge");
    badge.Place({0.5f, 1.0f}, {0.0f, -6.0f}, {320.0f, 52.0f});
    badge.SetPivot({0.5f, 1.0f});
    badge.SetColor(Color::FromRgba8(16, 12, 28, 190));
    badge.SetInputTarget(false);
    auto& label = badge.Add<TextElement>(Text(preview_texts::kPreview), 34.0f);
    label.SetName("previewLabel");
    label.Stretch();
    label.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    label.SetColor(Color::FromRgba8(255, 214, 102, 255));
    label.SetInputTarget(false);
    previewLabel = &label;

    // The error banner covers -150 to -410 from the top and the notice starts at -420, so both can
    // be up without overlapping.
    errorBanner =
        &AddBanner(layer, "reloadErrorBanner", {0.0f, -150.0f}, {1040.0f, 260.0f}, Color::FromRgba8(120, 20, 24, 235));
    errorText = &AddText(*errorBanner, 34.0f, Color::FromRgba8(255, 240, 240, 255));
    noticeBanner =
        &AddBanner(layer, "reloadNotice", {0.0f, -420.0f}, {1040.0f, 200.0f}, Color::FromRgba8(30, 44, 90, 235));
    noticeText = &AddText(*noticeBanner, 34.0f, Color::FromRgba8(236, 240, 255, 255));
}

// Without a text source the key itself is shown.
std::string PreviewOverlay::Text(const std::string& key) const { return texts_ ? texts_->GetText(key) : key; }

void PreviewOverlay::Update(const FrameTime& time) {
    if (!noticeBanner->Visible()) return;
    // The time is taken from the first Update that sees the notice, as ShowNotice has no frame
    // time. One first seen at 20.0 is hidden by the first Update at 30.0 or later.
    if (!noticeStarted_) {
        noticeStarted_ = true;
        noticeShownAt_ = time.unscaledTime;
    } else if (time.unscaledTime - noticeShownAt_ >= kNoticeSeconds) {
        noticeBanner->SetVisible(false);
        return;
    }
    GetEngine().RequestFrameAt(noticeShownAt_ + kNoticeSeconds);  // a still screen waits for it
}

void PreviewOverlay::ShowError(const std::string& headline, const std::string& detail) {
    errorText->SetText(Text(headline) + "\n" + detail);
    errorBanner->SetVisible(true);
}

void PreviewOverlay::ClearError() { errorBanner->SetVisible(false); }

void PreviewOverlay::ShowNotice(const std::string& headline, const std::string& detail) {
    noticeText->SetText(Text(headline) + "\n" + detail);
    noticeBanner->SetVisible(true);
    // Makes Update start the time anew, also when this notice replaces one that is still up.
    noticeStarted_ = false;
}

void PreviewOverlay::HideNotice() { noticeBanner->SetVisible(false); }

bool PreviewOverlay::ErrorShown() const { return errorBanner->Visible(); }

bool PreviewOverlay::NoticeShown() const { return noticeBanner->Visible(); }

// Hiding a banner leaves its old text in the element, so visibility decides what is returned.
std::string PreviewOverlay::ErrorText() const { return ErrorShown() ? errorText->Text() : std::string(); }

std::string PreviewOverlay::NoticeText() const { return NoticeShown() ? noticeText->Text() : std::string(); }

}  // namespace lumen
