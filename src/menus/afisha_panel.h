// The stories tab's two lists: every large card and every small card is connected to its
// story of the menu data when the panel starts; every frame the small cards of liked stories
// move to the top, the most recently liked first, and the list's shadows follow its scroll.
#pragma once

#include <vector>

#include "menus/lmh_gradient.h"
#include "platform/ui/scene_object.h"
#include "state/menu_data.h"

namespace lumen {

class MenuAfishaItem;

class AfishaPanel : public SceneObject {
public:
    static constexpr float kSmallCardStep = 250.0f;

    /// `menu` is read when the panel starts (null: no stories); `smallList` holds the small
    /// cards (may be null).
    AfishaPanel(std::vector<MenuAfishaItem*> large, std::vector<MenuAfishaItem*> small, const MenuData* menu,
                ScrollView* smallList);

    void Start() override;
    void Update(const FrameTime& time) override;

    std::vector<MenuAfishaItem*> menuAfishaItems;
    std::vector<MenuAfishaItem*> smallAfishaItems;
    LmhGradient topShadow;
    LmhGradientBottom bottomShadow;

private:
    void LayOutSmallCards();

    const MenuData* menu_;
    ScrollView* smallList_;
};

}  // namespace lumen
