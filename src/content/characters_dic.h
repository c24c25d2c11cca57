// The working table of one request build: character key (lower-case name or alias) to the
// items of each look layer, enumerated in the order keys were first entered.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/clothing_char_data.h"

namespace lumen {

class CharactersDic {
public:
    clothingCharData* Find(std::string_view key) {
        for (auto& [k, data] : entries_) {
            if (k == key) return &data;
        }
        return nullptr;
    }
    /// Enters the key with an empty record unless it is there.
    clothingCharData& Ensure(std::string_view key) {
        if (auto* found = Find(key)) return *found;
        entries_.emplace_back(std::string(key), clothingCharData{});
        return entries_.back().second;
    }
    bool Contains(std::string_view key) { return Find(key) != nullptr; }
    size_t size() const { return entries_.size(); }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<std::pair<std::string, clothingCharData>> entries_;
};

}  // namespace lumen
