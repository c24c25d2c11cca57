/*
 * Fills the panel once, at construction, with a plate, a title and one line of text; message only
 * points at that text, so it may be used just as long as the panel keeps the plate.
 */
#include "menus/placeholder_shop_tab.h"

#include "menus/menu_style.h"

namespace lumen {

PlaceholderShopTab::PlaceholderShopTab(MenuTabContext& context) {
    using namespace menu_style;
    auto& plate = AddPlate(context.panel, "shopPlate", {0.5f, 0.5f}, {0.0f, 60.0f}, {920.0f, 700.0f}, kPlate);
    AddCaption(plate, context.captions, "title", "Магазин", 66.0f, {0.0f, 200.0f}, {860.0f, 120.0f}, kGold);
    message = &AddCaption(plate, context.captions, "text",
                          "Скоро здесь можно будет купить монеты и билеты. Билеты возвращаются сами: один каждые два "
                          "часа, до трёх.",
                          42.0f, {0.0f, -60.0f}, {820.0f, 360.0f});
}

}  // namespace lumen
