// The cache folder on the device: game_cache/ under the persistent data folder, story files
// under their story folder, empty markers for files known to be missing.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "content/asset_location.h"
#include "content/loaded_asset.h"
#include "platform/result.h"

namespace lumen {

class AssetCacheService {
public:
    explicit AssetCacheService(std::filesystem::path persistentDataPath);

    /// {persistent data}/game_cache.
    const std::filesystem::path& CacheRoot() const { return cacheRoot_; }
    /// Where files are read and written: the cache root, or the developer's local folder
    /// while that switch is on.
    std::filesystem::path LocalRoot() const;

    /// game_cache/{storyPath}/{path} (story files; storyPath keeps its case). Nullopt when the
    /// path would leave the root.
    std::optional<std::pair<std::filesystem::path, std::string>> GetLocalPath(std::string_view storyPath,
                                                                              std::string_view path) const;
    /// game_cache/{path} (global files).
    std::optional<std::pair<std::filesystem::path, std::string>> GetLocalPath(std::string_view path) const;

    /// Both sources of a story file: rootUrl = the global asset root URL, the URL part being the
    /// lower-case story folder joined with the path, the local part the story folder as it is
    /// joined with the path. Nullopt when either would leave its root.
    std::optional<AssetLocation> StoryLocation(const std::string& globalRootUrl, std::string_view storyPath,
                                               std::string_view path) const;
    /// Both sources of a global file (game_cache/{path}).
    std::optional<AssetLocation> GlobalLocation(const std::string& globalRootUrl, std::string_view path) const;

    /// The bytes of the file when it holds more than 4 bytes; nullopt when it is missing,
    /// unreadable or a marker of 4 bytes or fewer.
    static std::optional<AssetBytes> LoadRawData(const std::filesystem::path& file);
    /// Writes the one-byte marker at the location's picture-size name, unless the developer
    /// switch is on.
    static void MarkDataEmpty(const AssetLocation& location);
    /// Creates the folder, then replaces the file: written beside it under a temporary
    /// name and renamed over it, so a reader never sees half a file.
    static Status SaveData(const std::filesystem::path& file, std::span<const uint8_t> data);

private:
    std::filesystem::path cacheRoot_;
};

}  // namespace lumen
