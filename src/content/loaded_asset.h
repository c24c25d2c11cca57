// What the loader keeps per path: raw bytes, or a text asset for text files; and what typed
// access makes of the bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/audio_clip.h"
#include "platform/image.h"

namespace lumen {

class MJPEGHolder;

using AssetBytes = std::vector<uint8_t>;
using AssetBytesPtr = std::shared_ptr<const AssetBytes>;

/// A text file as loaded: the bytes read as UTF-8.
struct TextAsset {
    std::string text;
};
using TextAssetPtr = std::shared_ptr<const TextAsset>;

/// None, raw bytes or a text asset.
class LoadedAsset {
public:
    LoadedAsset() = default;
    static LoadedAsset FromBytes(AssetBytesPtr bytes) { return LoadedAsset(std::move(bytes)); }
    static LoadedAsset FromText(TextAssetPtr text) { return LoadedAsset(std::move(text)); }

    bool IsNone() const { return value_.index() == 0; }
    bool IsBytes() const { return value_.index() == 1; }
    bool IsText() const { return value_.index() == 2; }
    explicit operator bool() const { return !IsNone(); }

    /// Null unless the asset is of that kind.
    AssetBytesPtr Bytes() const { return IsBytes() ? std::get<1>(value_) : nullptr; }
    TextAssetPtr Text() const { return IsText() ? std::get<2>(value_) : nullptr; }

private:
    explicit LoadedAsset(AssetBytesPtr b) : value_(std::move(b)) {}
    explicit LoadedAsset(TextAssetPtr t) : value_(std::move(t)) {}
    std::variant<std::monostate, AssetBytesPtr, TextAssetPtr> value_;
};

using MJPEGHolderPtr = std::shared_ptr<const MJPEGHolder>;

/// A decoded object: a picture, an audio clip or an MJPEG stream holder.
using CompiledAsset = std::variant<std::monostate, ImagePtr, AudioClipPtr, MJPEGHolderPtr>;

}  // namespace lumen
