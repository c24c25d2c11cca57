// Wardrobe items that a story has unlocked, one category per look layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.h"

namespace lumen {

/// One wardrobe item: the name shown to the player and the image name within its layer.
struct clothingItemData {
    std::string showName;
    std::string path;
};

struct clothingCategoty {
    std::vector<clothingItemData> itemList;
};

struct clothingCharData {
    clothingCategoty BodyType;
    clothingCategoty BodyState;
    clothingCategoty FaceState;
    clothingCategoty MakeUp;
    clothingCategoty Trinkets;
    clothingCategoty Clothes;
    clothingCategoty HairType;
    clothingCategoty HairState;
    clothingCategoty Scar;

    /// Appends the item to the layer named `layer` (any case; no duplicate check). False, and
    /// nothing changed, for a name that is not one of the nine layers.
    bool AddDataToLayer(std::string_view layer, clothingItemData itemData);

    /// The category of a layer name (any case), or nullptr.
    clothingCategoty* CategoryByName(std::string_view layer);
    const clothingCategoty* CategoryByName(std::string_view layer) const;
};

LUMEN_RECORD(clothingItemData, showName, path)
LUMEN_RECORD(clothingCategoty, itemList)
LUMEN_RECORD(clothingCharData, BodyType, BodyState, FaceState, MakeUp, Trinkets, Clothes, HairType, HairState, Scar)

}  // namespace lumen
