// A story character: names, picture folder, display settings and the nine look layers.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.h"

namespace lumen {

class Character {
public:
    std::string name;
    std::string path;
    std::vector<std::string> aliases;
    std::string overideShowName;
    bool overideShowOnLeft = false;
    std::string BodyType;
    std::string BodyState;
    std::string FaceState;
    std::string MakeUp;
    std::string Trinkets;
    std::string Clothes;
    std::string HairType;
    std::string HairState;
    std::string Scar;

    /// The layer names as tags, choices, the wardrobe and asset paths write them.
    static constexpr std::array<std::string_view, 9> kLayerNames = {
        "bodytype", "bodystate", "facestate", "makeup", "trinkets", "clothes", "hairtype", "hairstate", "scar"};

    Character() = default;

    /// A copy for a saved look: name, path, aliases and the nine layers. The display
    /// settings (`overideShowName`, `overideShowOnLeft`) are not part of a look.
    static Character CopyOf(const Character& other);

    /// Takes the nine layers of `copy`, nothing else.
    void CopyFrom(const Character& copy);

    /// True when all nine layers are equal.
    bool EqualsState(const Character& other) const;

    /// Sets the layer named `layer` (any case) to `data`; an unknown layer name changes nothing.
    /// Returns whether a layer was set.
    bool SetByName(std::string_view layer, std::string data);

    /// The layer named `layer` (any case), or nullptr for an unknown name.
    std::string* LayerByName(std::string_view layer);
    const std::string* LayerByName(std::string_view layer) const;

    /// Whether `text` is this character's name or one of its aliases, ignoring case.
    bool IsCalled(std::string_view text) const;
};

LUMEN_RECORD(Character, name, path, aliases, overideShowName, overideShowOnLeft, BodyType, BodyState, FaceState, MakeUp,
             Trinkets, Clothes, HairType, HairState, Scar)

}  // namespace lumen
