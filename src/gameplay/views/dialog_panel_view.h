// A stage place's dialogue panel: the speaker's name and the line, typed out letter by letter.
#pragma once

#include <string>

#include "gameplay/views/view_context.h"
#include "platform/routine.h"
#include "platform/ui/element.h"
#include "platform/ui/text_element.h"

namespace lumen {

class DialogPanelView {
public:
    enum class NameSide { Left, Middle, Right };

    DialogPanelView(const ViewContext& context, Element& parent, NameSide side);

    Element* TextBlob = nullptr;
    TextElement* tName = nullptr;
    TextElement* tText = nullptr;
    double typingDelay = 0.1;
    int32_t lettersPerCycle = 1;
    bool IsTyping = false;
    std::string fullText;
    std::string currentText;
    RoutineHandle typeCoroutine;

    void SetPanel(bool state);
    /// A new line spoken by `name` (the character's display name when it overrides its own).
    void UpdateText(const std::string& text, const std::string& name);
    void ForceFinishText();
    Routine TypeText(std::string text);

    /// The first `units` UTF-16 code units of a UTF-8 text (never half a character).
    static std::string Utf16Prefix(const std::string& text, size_t units);
    static size_t Utf16Length(const std::string& text);

private:
    void ShowPartial(const std::string& part);

    ViewContext context_;
    Element* nameBox_ = nullptr;
};

}  // namespace lumen
