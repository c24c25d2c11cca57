/*
 * Reads a JSON description and the picture beside it into named sprites, and holds the one set
 * shared by the whole program. Loading reads and decodes the files, then hands text and picture on
 * to be turned into sprites that share that picture. The shared set is guarded by a mutex and
 * filled on first use or by replacement, whichever comes first. A separate counter tells texts
 * when it was replaced.
 */
#include "platform/ui/sprite_set.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/codec/image_decoder.h"
#include "platform/debug_log.h"
#include "platform/json_record.h"
#include "platform/ui/resource_paths.h"

namespace lumen {
namespace {

// Binary mode keeps picture bytes unchanged; nullopt means the file could not be opened.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The sizes are compared first so that std::equal cannot run past the end of b. The casts matter
// because tolower is undefined for negative char values.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// `loaded` means the choice of a set has been made, not that a file was read: it is also true
// after a failed load and after SetDefault.
struct DefaultSet {
    std::mutex mutex;
    bool loaded = false;
    SpriteSetPtr set;
    // Read by every text at every layout check, hence not under the mutex.
    std::atomic<uint64_t> generation{0};
};

DefaultSet& Defaults() {
    static DefaultSet d;
    return d;
}

}  // namespace

// The picture's path is taken relative to the JSON file's folder, and the set is named after the
// file without its extension: icons.json gives "icons".
Result<std::shared_ptr<SpriteSet>> SpriteSet::Load(const std::string& jsonPath) {
    auto text = ReadFile(jsonPath);
    if (!text) return Failure{"sprites: cannot read " + jsonPath};
    auto json = ParseJson(*text);
    if (!json || !json->is_object()) return Failure{"sprites: not a JSON object: " + jsonPath};
    const std::filesystem::path base = std::filesystem::path(jsonPath).parent_path();
    const std::string imageName = json->value("image", std::string{});
    const auto picturePath = (base / imageName).string();
    auto bytes = ReadFile(picturePath);
    if (imageName.empty() || !bytes) return Failure{"sprites: cannot read picture " + picturePath};
    auto decoded =
        ImageDecoder::Decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
    if (!decoded) return Failure{"sprites: " + picturePath + ": " + decoded.error()};
    return FromDescription(*text, std::make_shared<const Image>(std::move(*decoded)),
                           std::filesystem::path(jsonPath).stem().string(), picturePath);
}

Result<std::shared_ptr<SpriteSet>> SpriteSet::FromDescription(std::string_view text, ImagePtr image, std::string name,
                                                              const std::string& where) {
    auto json = ParseJson(text);
    if (!json || !json->is_object()) return Failure{"sprites: not a JSON object: " + where};
    if (!image) return Failure{"sprites: no picture for " + where};
    const float ppu = json->value("pixelsPerUnit", 100.0f);

    auto set = std::make_shared<SpriteSet>(std::move(name));
    const auto sprites = json->find("sprites");
    // A description without a "sprites" object gives an empty set, not a failure.
    if (sprites == json->end() || !sprites->is_object()) return set;
    for (const auto& [spriteName, r] : sprites->items()) {
        if (!r.is_object()) continue;
        auto s = std::make_shared<Sprite>();
        s->image = image;
        s->x = r.value("x", 0);
        s->y = r.value("y", 0);
        // A missing size means the whole picture's, so it suits only a sprite at the origin: in a
        // picture 256 wide, x = 10 without a width ends at 266 and is skipped below.
        s->width = r.value("width", image->width);
        s->height = r.value("height", image->height);
        s->pivotX = r.value("pivotX", 0.5f);
        s->pivotY = r.value("pivotY", 0.5f);
        s->pixelsPerUnit = ppu;
        // A rectangle outside the picture would read past its pixels.
        if (s->x < 0 || s->y < 0 || s->width <= 0 || s->height <= 0 || s->x + s->width > image->width ||
            s->y + s->height > image->height) {
            DebugLog::Warning("sprites: " + spriteName + " lies outside " + where);
            continue;
        }
        set->Add(spriteName, std::move(s));
    }
    return set;
}

// The scan follows the map's byte order, so with both "Coins" and "coins" in the set, "COINS"
// finds "Coins".
SpritePtr SpriteSet::Find(const std::string& name) const {
    if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
    for (const auto& [key, sprite] : sprites_) {
        if (SameIgnoringCase(key, name)) return sprite;
    }
    return nullptr;
}

SpriteSetPtr SpriteSet::Default() {
    DefaultSet& d = Defaults();
    std::lock_guard lock(d.mutex);
    if (!d.loaded) {
        // Set before loading, so a file that cannot be read is tried and warned about once, not at
        // every call. The lock is held throughout, so other threads wait for the finished set.
        d.loaded = true;
        auto loaded = Load(ResourcePaths::Path("Sprites/default.json"));
        if (loaded) {
            d.set = *loaded;
        } else {
            DebugLog::Warning(loaded.error());
            d.set = std::make_shared<SpriteSet>("default");
        }
    }
    return d.set;
}

void SpriteSet::SetDefault(SpriteSetPtr set) {
    DefaultSet& d = Defaults();
    std::lock_guard lock(d.mutex);
    // Keeps a later Default from loading the file over this set.
    d.loaded = true;
    d.set = std::move(set);
    // Raised under the mutex after the set is stored: whoever sees the new number and then calls
    // Default gets this set or a later one, which is why relaxed order is enough.
    d.generation.fetch_add(1, std::memory_order_relaxed);
}

uint64_t SpriteSet::DefaultGeneration() { return Defaults().generation.load(std::memory_order_relaxed); }

}  // namespace lumen
