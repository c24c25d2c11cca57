// Short notices that slide in from the top, stay and slide out, strictly one after another:
// a frame's additional information, a stat change, an achievement text.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "gameplay/views/view_context.h"
#include "platform/routine.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

class Banner {
public:
    Banner(Element& parent, std::string name, Color color);

    Element* Transform = nullptr;
    TextElement* _text = nullptr;

    void SetText(const std::string& text) { _text->SetText(text); }
    void ClearText() { _text->SetText(""); }
};

class AddInfoView {
public:
    AddInfoView(const ViewContext& context, Element& parent);

    float _bannerAnimationDuration = 1.0f;
    float _bannerDuration = 5.0f;
    Banner _extraInfoWindow;
    Banner _statInfoWindow;
    Banner _achivWindow;
    Element* topShowPlace = nullptr;
    Element* topHidePlace = nullptr;
    RoutineHandle _queueResolverCoroutine;
    std::deque<std::function<Routine()>> _bannerQueue;

    /// Plain information (localized) without a variable name; a stat notice behind the
    /// stat's icon (not localized) with one.
    void ShowExtraInfo(const std::string& newInfo, const std::string& statVariableName = {});
    void ShowAchivement(const std::string& text);

    /// Every text shown so far, in order (the tool and tests read it).
    std::vector<std::string> shownTexts;

private:
    void Enqueue(Banner& banner, std::string text);
    void StartQueueResolver();
    Routine BannerQueueResolver();
    Routine SlowlyShowExtraInfo(Banner& movingBanner, std::string text);

    ViewContext context_;
};

}  // namespace lumen
