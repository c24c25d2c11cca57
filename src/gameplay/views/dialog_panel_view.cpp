/*
 * Shows who is speaking and reveals the line step by step. UpdateText resolves the name, stores
 * the whole line in fullText and starts TypeText, which lengthens currentText by UTF-16 units and
 * has ShowPartial reveal that much. ForceFinishText stops the routine and shows the rest at once.
 * IsTyping tells the caller which of the two states a tap meets.
 */
#include "gameplay/views/dialog_panel_view.h"

#include "platform/ui/image_element.h"
#include "platform/ui/rich_text.h"

namespace lumen {

DialogPanelView::DialogPanelView(const ViewContext& context, Element& parent, NameSide side) : context_(context) {
    auto& blob = parent.Add<ImageElement>();
    blob.SetName("TextBlob");
    blob.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    blob.SetPivot({0.5f, 0.0f});
    blob.SetOffsets({40.0f, 60.0f}, {-40.0f, 400.0f});
    blob.SetColor(Color::FromRgba8(20, 16, 34, 225));
    blob.SetVisible(false);
    TextBlob = &blob;

    auto& nameBox = blob.Add<ImageElement>();
    nameBox.SetName("NameBox");
    // The same x serves as anchor and pivot, which keeps the box inside the panel. On a panel 1000
    // wide the left box starts at 50 - 21 = 29 and the right one ends at 971, 29 from the other
    // edge.
    const float x = side == NameSide::Left ? 0.05f : side == NameSide::Right ? 0.95f : 0.5f;
    nameBox.Place({x, 1.0f}, {0.0f, 0.0f}, {420.0f, 84.0f});
    nameBox.SetPivot({x, 0.5f});
    nameBox.SetColor(Color::FromRgba8(196, 150, 74, 255));
    nameBox_ = &nameBox;

    auto& name = nameBox.Add<TextElement>("", 46.0f);
    name.SetName("tName");
    name.Stretch(8.0f);
    name.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    name.SetColor(Color::FromRgba8(30, 20, 10, 255));
    tName = &name;

    auto& line = blob.Add<TextElement>("", 44.0f);
    line.SetName("tText");
    line.SetOffsets({48.0f, 36.0f}, {-48.0f, -70.0f});
    line.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    line.SetWrap(true);
    line.SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Top);
    line.SetColor(Color::FromRgba8(245, 240, 230, 255));
    tText = &line;
}

void DialogPanelView::SetPanel(bool state) { TextBlob->SetVisible(state); }

// Characters from 0x10000 up take a surrogate pair, so they count as two: "Aя😀" has length 1 + 1 +
// 2 = 4. DecodeUtf8 moves `pos` forward, which is what ends the loop.
size_t DialogPanelView::Utf16Length(const std::string& text) {
    size_t units = 0;
    for (size_t pos = 0; pos < text.size();) {
        const uint32_t cp = RichText::DecodeUtf8(text, pos);
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

// A pair is taken whole, so the result may hold one unit more than asked: 3 units of "Aя😀" give
// the entire text.
std::string DialogPanelView::Utf16Prefix(const std::string& text, size_t units) {
    size_t taken = 0;
    size_t pos = 0;
    while (pos < text.size() && taken < units) {
        const uint32_t cp = RichText::DecodeUtf8(text, pos);
        taken += cp >= 0x10000 ? 2 : 1;
    }
    return text.substr(0, pos);
}

void DialogPanelView::ShowPartial(const std::string& part) {
    // The whole line is laid out once and revealed, so words do not jump between lines.
    int visible = 0;
    // Line breaks are left out of the count given to SetMaxVisibleCharacters.
    for (const RichTextItem& item : RichText::Parse(part)) {
        if (item.kind != RichTextItem::Kind::LineBreak) ++visible;
    }
    tText->SetText(fullText);
    tText->SetMaxVisibleCharacters(visible);
}

void DialogPanelView::UpdateText(const std::string& text, const std::string& name) {
    // Stopped before anything changes, or the previous line's routine would go on overwriting this
    // one.
    typeCoroutine.Stop();
    std::string shownName = name;
    if (context_.findCharacter) {
        if (const Character* character = context_.findCharacter(name); character && !character->overideShowName.empty())
            shownName = character->overideShowName;
    }
    tName->SetText(context_.Text(shownName));
    nameBox_->SetVisible(!shownName.empty());
    fullText = context_.Text(text);
    // Without settings, typing counts as on. An empty name hides the name box, as for narration.
    const bool typing = !context_.settings || context_.settings->TextTypingOn();
    if (!typing || !context_.scheduler) {
        currentText = fullText;
        tText->SetText(fullText);
        tText->SetMaxVisibleCharacters(-1);
        return;
    }
    IsTyping = true;  // at once, so that a tap in this frame completes the line
    typeCoroutine = context_.scheduler->Start(TypeText(fullText));
}

// The text is taken by value, so the coroutine keeps its own copy while it is suspended. With
// lettersPerCycle 1, "Hi" shows "H", waits, shows "Hi", waits once more and then clears IsTyping.
Routine DialogPanelView::TypeText(std::string text) {
    const size_t length = Utf16Length(text);
    size_t i = 0;
    IsTyping = true;
    while (i < length) {
        currentText = Utf16Prefix(text, i + 1);
        ShowPartial(currentText);
        co_await WaitSeconds(typingDelay);
        // At least one unit per step, since zero or a negative value would never reach the end.
        i += size_t(std::max(1, lettersPerCycle));
    }
    IsTyping = false;
}

void DialogPanelView::ForceFinishText() {
    typeCoroutine.Stop();
    currentText = fullText;
    tText->SetText(fullText);
    tText->SetMaxVisibleCharacters(-1);
    // Cleared here because the stopped routine no longer gets to its own last line.
    IsTyping = false;
}

}  // namespace lumen
