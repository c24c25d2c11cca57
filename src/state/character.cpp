/*
 * Handles the nine look layers as an array of pointers to the character's own strings, so copying,
 * comparing and lookup by name share one list. A layer name is lowered and matched against
 * kLayerNames, and its index picks the pointer from Layers.
 */
#include "state/character.h"

#include "story/text_utils.h"

namespace lumen {
namespace {

// The order must match kLayerNames, since LayerIndex returns a position in that list: "makeup" is
// index 3, and the fourth pointer here is MakeUp. A const character yields pointers to const
// strings.
template <class C>
auto Layers(C& c) {
    return std::array{&c.BodyType, &c.BodyState, &c.FaceState, &c.MakeUp, &c.Trinkets,
                      &c.Clothes,  &c.HairType,  &c.HairState, &c.Scar};
}

int LayerIndex(std::string_view layer) {
    const std::string lower = ToLowerText(layer);
    for (size_t i = 0; i < Character::kLayerNames.size(); ++i) {
        if (Character::kLayerNames[i] == lower) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

Character Character::CopyOf(const Character& other) {
    Character c;
    c.name = other.name;
    c.path = other.path;
    c.aliases = other.aliases;
    c.CopyFrom(other);
    return c;
}

void Character::CopyFrom(const Character& copy) {
    auto mine = Layers(*this);
    auto theirs = Layers(copy);
    for (size_t i = 0; i < mine.size(); ++i) *mine[i] = *theirs[i];
}

bool Character::EqualsState(const Character& other) const {
    auto mine = Layers(*this);
    auto theirs = Layers(other);
    for (size_t i = 0; i < mine.size(); ++i) {
        if (*mine[i] != *theirs[i]) return false;
    }
    return true;
}

std::string* Character::LayerByName(std::string_view layer) {
    int index = LayerIndex(layer);
    // Points into this character, so writing through it changes the look, and it must not outlive
    // the character.
    return index < 0 ? nullptr : Layers(*this)[static_cast<size_t>(index)];
}

const std::string* Character::LayerByName(std::string_view layer) const {
    int index = LayerIndex(layer);
    return index < 0 ? nullptr : Layers(*this)[static_cast<size_t>(index)];
}

bool Character::SetByName(std::string_view layer, std::string data) {
    std::string* target = LayerByName(layer);
    if (!target) return false;
    *target = std::move(data);
    return true;
}

bool Character::IsCalled(std::string_view text) const {
    const std::string wanted = ToLowerText(text);
    for (const std::string& alias : aliases) {
        if (ToLowerText(alias) == wanted) return true;
    }
    // Empty text matches a character whose name is empty.
    return ToLowerText(name) == wanted;
}

}  // namespace lumen
