// The end-of-episode panel: the stat lines, the player's coins and tickets, and the buttons to
// the next episode and to the menu.
#pragma once

#include <vector>

#include "gameplay/end_panel_view_model.h"
#include "gameplay/views/popup_panel_view.h"
#include "gameplay/views/view_context.h"
#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

class EndPanelView : public IEndPanelView {
public:
    static constexpr int32_t kStatLines = 6;

    EndPanelView(const ViewContext& context, Element& parent);

    Element* episodeEndWindow = nullptr;
    Button* nextEpisode = nullptr;
    Button* menuButton = nullptr;
    std::unique_ptr<PopupPanelView> NoNextEpisodeWindow;
    TextElement* endPanelCoins = nullptr;
    TextElement* endPanelTickets = nullptr;
    std::vector<TextElement*> statTexts;

    void Show() override;
    void SetStatText(int32_t index, const std::string& text) override;
    void SetNextEpisodeVisible(bool visible) override;
    void ShowNoNextEpisodeWindow() override;
    void SetCoins(const std::string& text) override;
    void SetTickets(const std::string& text) override;

private:
    ViewContext context_;
    std::vector<Element*> statLines_;
};

}  // namespace lumen
