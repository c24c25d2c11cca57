// The shop tab until the shop is built: the balances and a line that says the shop opens soon.
// The pop-ups that lead to the shop (no tickets, no coins) arrive here.
#pragma once

#include "menus/menu_tabs.h"

namespace lumen {

class TextElement;

class PlaceholderShopTab : public IShopTab {
public:
    explicit PlaceholderShopTab(MenuTabContext& context);

    void SetSelected(bool selected) override { selected_ = selected; }
    bool Selected() const { return selected_; }

    TextElement* message = nullptr;

private:
    bool selected_ = false;
};

}  // namespace lumen
