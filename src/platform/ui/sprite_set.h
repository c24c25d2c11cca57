// Named sprites that rich texts draw inline with <sprite name="...">: a set is loaded from a
// JSON description beside its picture, or filled in code.
//
//   {"image": "icons.png", "pixelsPerUnit": 100,
//    "sprites": {"coins": {"x": 0, "y": 0, "width": 64, "height": 64}, ...}}
//
// Sprite rectangles are in picture pixels with rows from the top.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/image.h"
#include "platform/result.h"

namespace lumen {

class SpriteSet {
public:
    explicit SpriteSet(std::string name = {}) : name_(std::move(name)) {}

    static Result<std::shared_ptr<SpriteSet>> Load(const std::string& jsonPath);
    /// A set from a description already read and its decoded picture (the "image" key is not
    /// read here); `where` names the source in messages.
    static Result<std::shared_ptr<SpriteSet>> FromDescription(std::string_view json, ImagePtr image, std::string name,
                                                              const std::string& where);

    const std::string& Name() const { return name_; }
    void Add(std::string name, SpritePtr sprite) { sprites_[std::move(name)] = std::move(sprite); }
    /// By exact name, then ignoring case; nullptr when absent.
    SpritePtr Find(const std::string& name) const;
    size_t Size() const { return sprites_.size(); }
    const std::map<std::string, SpritePtr>& All() const { return sprites_; }

    /// The set texts use when they name none: resources/Sprites/default.json, loaded on
    /// first use (an empty set when it cannot be read).
    static std::shared_ptr<const SpriteSet> Default();
    static void SetDefault(std::shared_ptr<const SpriteSet> set);
    /// Counts the changes of the default set, so that texts using it lay out again.
    static uint64_t DefaultGeneration();

private:
    std::string name_;
    std::map<std::string, SpritePtr> sprites_;
};

using SpriteSetPtr = std::shared_ptr<const SpriteSet>;

}  // namespace lumen
