// The title card: a full-screen picture with a caption that the player taps away.
#pragma once

#include <string>

#include "gameplay/views/view_context.h"
#include "platform/routine.h"
#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

class TitleView {
public:
    static constexpr int32_t kTapsToEnd = 3;

    TitleView(const ViewContext& context, Element& parent);

    Element* root = nullptr;
    ImageElement* background = nullptr;
    TextElement* titleText = nullptr;
    Button* tapArea = nullptr;
    bool allowClick = false;
    int32_t m_clickCount = 0;
    bool ended = false;

    void Show(const std::string& backgroundName, const std::string& text);
    /// A tap on the title: counted only while allowClick; the third counted tap ends it.
    void Skip();
    Routine AwaitEnded();
    void TurnOff();

private:
    ViewContext context_;
};

}  // namespace lumen
