// One file to load: a lower-case path relative to an asset root, what it becomes, an
// optional callback and fallback, and whether a cached copy is ignored.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "content/asset_location.h"
#include "content/asset_type.h"
#include "content/loaded_asset.h"
#include "platform/audio_clip.h"
#include "platform/result.h"

namespace lumen {

class AssetDownloaderService;

class AssetRequest {
public:
    using LoadedCallback = std::function<void(const LoadedAsset&)>;

    /// The path is lower-cased here; the fallback is stored unchanged (the loader lower-cases
    /// it before use).
    AssetRequest(std::string path, AssetType type, LoadedCallback onLoaded = {}, std::string fallbackPath = {},
                 bool forceOnline = false);

    std::string Path;
    AssetType Type = AssetType::Texture;
    LoadedCallback OnLoaded;
    std::string FallbackPath;
    bool ForceOnline = false;

    /// Loads one file: the cached copy unless forced online (a marker yields none without a
    /// download), else a download that is then cached. `done` gets the bytes (a text asset
    /// for Text), none for a missing or too short file, or a failure when the server cannot
    /// be reached. Cache hits answer before this returns; downloads on the main thread later.
    static void LoadAssetAsync(AssetDownloaderService& downloader, const AssetLocation& location, AssetType type,
                               bool forceRemoteAsset, std::function<void(Result<LoadedAsset>)> done);

    /// The WAV reader (see WavReader).
    static Result<AudioClip> ToAudioClip(std::span<const uint8_t> wavFile, const std::string& clipName);
};

}  // namespace lumen
