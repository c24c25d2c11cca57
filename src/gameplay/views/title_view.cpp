/*
 * Shows a full-screen card and counts taps until enough have come to end it. Show resets the count
 * and the ended flag, Skip advances them, and AwaitEnded waits on the flag, so Show must run
 * before the wait when the card is reused. Ending does not hide the card; the caller does that
 * with TurnOff.
 */
#include "gameplay/views/title_view.h"

#include "content/asset_service.h"

namespace lumen {

TitleView::TitleView(const ViewContext& context, Element& parent) : context_(context) {
    auto& holder = parent.Add<Element>("TitleView");
    holder.Stretch();
    holder.SetVisible(false);
    root = &holder;
    auto& backdrop = holder.Add<ImageElement>();
    backdrop.SetName("backdrop");
    backdrop.Stretch();
    backdrop.SetColor(Color::Black());
    auto& picture = holder.Add<ImageElement>();
    picture.SetName("background");
    picture.Stretch();
    picture.SetPreserveAspect(true);
    background = &picture;
    auto& band = holder.Add<ImageElement>();
    band.SetName("band");
    band.SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
    band.SetSizeDelta({0.0f, 260.0f});
    band.SetColor(Color(0.0f, 0.0f, 0.0f, 0.55f));
    auto& caption = band.Add<TextElement>("", 72.0f);
    caption.SetName("titleText");
    caption.Stretch(30.0f);
    caption.SetWrap(true);
    caption.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    titleText = &caption;
    auto& tap = holder.Add<Button>();
    tap.SetName("tapArea");
    tap.Stretch();
    tap.SetColor(Color::Clear());
    tap.SetColors(ButtonColors{Color::Clear(), Color::Clear(), Color::Clear(), 0.0f});
    tap.AddListener([this] { Skip(); });
    tapArea = &tap;
}

// allowClick is left as it was, so the caller decides when taps begin to count.
void TitleView::Show(const std::string& backgroundName, const std::string& text) {
    m_clickCount = 0;
    ended = false;
    root->SetVisible(true);
    background->SetSprite(context_.assets ? context_.assets->GetBackgroundSprite(backgroundName) : nullptr);
    // Without a picture the element is hidden and the black backdrop shows instead.
    background->SetVisible(background->HasPicture());
    titleText->SetText(context_.Text(text));
}

// Taps made while allowClick is false are dropped, not saved for later.
void TitleView::Skip() {
    if (!allowClick) return;
    ++m_clickCount;
    if (m_clickCount >= kTapsToEnd) ended = true;
}

Routine TitleView::AwaitEnded() {
    auto isEnded = [this] { return ended; };
    co_await WaitUntil(isEnded);
}

void TitleView::TurnOff() { root->SetVisible(false); }

}  // namespace lumen
