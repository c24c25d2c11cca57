// The small panel that slides down from the top edge when a cut-scene was saved to the profile,
// and slides back by itself a few seconds later.
#pragma once

#include <memory>

#include "gameplay/views/move_story_menu.h"
#include "gameplay/views/view_context.h"
#include "platform/event.h"
#include "platform/ui/image_element.h"

namespace lumen {

class SaveMessagePopupView {
public:
    SaveMessagePopupView(const ViewContext& context, Element& parent);
    ~SaveMessagePopupView();
    SaveMessagePopupView(const SaveMessagePopupView&) = delete;
    SaveMessagePopupView& operator=(const SaveMessagePopupView&) = delete;

    ImageElement* panel = nullptr;
    std::unique_ptr<MoveStoryMenu> _moveComponent;

    /// Listening to saved cut-scenes while enabled (from the start).
    void SetEnabled(bool enabled);

private:
    SubscriptionId subscription_ = 0;
    bool enabled_ = false;
};

}  // namespace lumen
