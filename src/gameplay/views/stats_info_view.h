// The panel that explains a story's stats; opened and closed with its buttons.
#pragma once

#include <vector>

#include "gameplay/stats_info_view_model.h"
#include "gameplay/views/view_context.h"
#include "platform/ui/button.h"
#include "platform/ui/text_element.h"

namespace lumen {

class StatsInfoView {
public:
    StatsInfoView(const ViewContext& context, Element& parent, StatsInfoViewModel& viewModel, Button* openButton);

    StatsInfoViewModel* _viewModel = nullptr;
    Button* _openViewButton = nullptr;
    std::vector<Button*> _closeViewButton;
    Element* _viewPanel = nullptr;
    TextElement* _infoText = nullptr;
    bool _isOpened = false;

    void OpenView();
    void CloseView();
    /// While enabled the buttons are bound; disabling removes their listeners.
    void SetEnabled(bool enabled);

private:
    bool enabled_ = false;
};

}  // namespace lumen
