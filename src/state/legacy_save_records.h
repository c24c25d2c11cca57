// Layouts written by earlier versions of the application, kept so that old saves can be read
// and brought up to date (see LegacySaveTransferService).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json_record.h"
#include "state/clothing_char_data.h"

namespace lumen {

/// The old fixed layer positions of a look.
enum class GRAPHICS_LAYERS_LEGACY : int32_t {
    Body = 0,
    Face = 1,
    MakeUp = 2,
    Trinkets = 3,
    Clothes = 4,
    Hair = 5,
    Scar = 6,
};

inline constexpr size_t kLegacyLayerCount = 7;

/// A character's look, old form: one value per old layer position.
struct charData {
    std::string charName;
    std::vector<std::string> charState;
};

/// A saved look, old form.
struct CharStateVariableLegacy {
    std::string name;
    std::vector<std::string> currentState = std::vector<std::string>(kLegacyLayerCount);
};

/// Wardrobe items, old form: one category per old layer position. The old program wrote seven
/// empty slots here, which read back as seven empty categories.
struct clothingCharDataLegacy {
    std::vector<clothingCategoty> layerCategories = std::vector<clothingCategoty>(kLegacyLayerCount);
};

LUMEN_RECORD(charData, charName, charState)
LUMEN_RECORD(CharStateVariableLegacy, name, currentState)
LUMEN_RECORD(clothingCharDataLegacy, layerCategories)

}  // namespace lumen
