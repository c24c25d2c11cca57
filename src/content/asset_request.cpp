/*
 * Turns one asset location into loaded content, from disk when a cached copy may be used and
 * otherwise through the downloader. Both routes share one byte conversion and report through one
 * callback. A cache hit calls back on the caller's stack, while a download leaves the rest of the
 * work to a lambda that owns what it needs.
 */
#include "content/asset_request.h"

#include "content/asset_cache_service.h"
#include "content/asset_downloader_service.h"
#include "content/content_settings.h"
#include "content/wav_reader.h"
#include "platform/debug_log.h"

namespace lumen {

namespace {

// Bytes shorter than 5 are markers or stubs and yield nothing.
LoadedAsset ToLoaded(AssetBytesPtr bytes, AssetType type) {
    // Null or short input gives an empty asset rather than an error: 4 bytes yield nothing, 5
    // bytes go on to the conversion for their type.
    if (!bytes || bytes->size() < 5) return {};
    switch (type) {
        case AssetType::Texture:
        case AssetType::Audio:
        case AssetType::FrameSequence: return LoadedAsset::FromBytes(std::move(bytes));
        case AssetType::Text:
            return LoadedAsset::FromText(
                std::make_shared<const TextAsset>(TextAsset{std::string(bytes->begin(), bytes->end())}));
    }
    return {};
}

}  // namespace

AssetRequest::AssetRequest(std::string path, AssetType type, LoadedCallback onLoaded, std::string fallbackPath,
                           bool forceOnline)
    : Path(AssetPath::Lower(path)),
      Type(type),
      OnLoaded(std::move(onLoaded)),
      FallbackPath(std::move(fallbackPath)),
      ForceOnline(forceOnline) {}

void AssetRequest::LoadAssetAsync(AssetDownloaderService& downloader, const AssetLocation& location, AssetType type,
                                  bool forceRemoteAsset, std::function<void(Result<LoadedAsset>)> done) {
    const AssetLocation sized = location.Sized(ContentSettings::Current().HighQuality());
    const auto localFile = sized.LocalFile();
    std::error_code ec;
    // The error_code overload reports trouble without throwing, so a path that cannot be examined
    // counts as absent and is downloaded.
    if (!forceRemoteAsset && std::filesystem::exists(localFile, ec)) {
        auto bytes = AssetCacheService::LoadRawData(localFile);
        // A cached file that cannot be read gives an empty asset, not a Failure, and starts no
        // download.
        done(bytes ? ToLoaded(std::make_shared<const AssetBytes>(std::move(*bytes)), type) : LoadedAsset{});
        return;
    }
    const std::string url = sized.Url();
    // The URL, path and callback are held by value because the lambda can run after this function
    // has returned.
    downloader.DownloadServerFile(url, [url, localFile, type, done = std::move(done)](DownloadResult result) {
        if (!result.Ok) {
            done(Failure{"Server can not be reached more than 5 times, when downloading (" + url + ")(" +
                         localFile.string() + ")"});
            return;
        }
        if (!result.Data) {
            done(LoadedAsset{});
            return;
        }
        // A file that cannot be cached is still good for this run.
        if (auto saved = AssetCacheService::SaveData(localFile, *result.Data); !saved) {
            DebugLog::Error(saved.error());
        }
        done(ToLoaded(std::move(result.Data), type));
    });
}

Result<AudioClip> AssetRequest::ToAudioClip(std::span<const uint8_t> wavFile, const std::string& clipName) {
    return WavReader::Read(wavFile, clipName);
}

}  // namespace lumen
