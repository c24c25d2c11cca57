/*
 * Finds a wardrobe category by layer name and appends unlocked items to it. Both CategoryByName
 * overloads go through one template, and AddDataToLayer builds on that lookup.
 */
#include "state/clothing_char_data.h"

#include <array>
#include <type_traits>

#include "state/character.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

// Same order as Character::kLayerNames, because Find pairs the two by index: "hairtype" at 6 gives
// HairType.
template <class D>
auto Categories(D& d) {
    return std::array{&d.BodyType, &d.BodyState, &d.FaceState, &d.MakeUp, &d.Trinkets,
                      &d.Clothes,  &d.HairType,  &d.HairState, &d.Scar};
}

// The return type follows `d`: a const object gives a pointer to a const category.
template <class D>
auto Find(D& d, std::string_view layer) -> std::remove_reference_t<decltype(Categories(d)[0])> {
    const std::string lower = ToLowerText(layer);
    auto all = Categories(d);
    for (size_t i = 0; i < Character::kLayerNames.size(); ++i) {
        if (Character::kLayerNames[i] == lower) return all[i];
    }
    return nullptr;
}

}  // namespace

clothingCategoty* clothingCharData::CategoryByName(std::string_view layer) { return Find(*this, layer); }

const clothingCategoty* clothingCharData::CategoryByName(std::string_view layer) const { return Find(*this, layer); }

bool clothingCharData::AddDataToLayer(std::string_view layer, clothingItemData itemData) {
    clothingCategoty* category = CategoryByName(layer);
    if (!category) return false;
    category->itemList.push_back(std::move(itemData));
    return true;
}

}  // namespace lumen
