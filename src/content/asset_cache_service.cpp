/*
 * Turns asset paths into places under a cache folder, and reads and writes the files kept there.
 * The location functions only compute: they normalize the path, pair it with the root and give
 * nullopt when normalizing refuses it, without touching the disk. The root is looked up in the
 * settings on each call, while a location already handed out keeps the root it was built with.
 * Reading and writing share one convention: a file of 4 bytes or fewer holds no content.
 */
#include "content/asset_cache_service.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "content/content_settings.h"
#include "platform/debug_log.h"

namespace lumen {

AssetCacheService::AssetCacheService(std::filesystem::path persistentDataPath)
    : cacheRoot_(std::move(persistentDataPath) / "game_cache") {}

std::filesystem::path AssetCacheService::LocalRoot() const {
    const auto& settings = ContentSettings::Current();
    if (settings.useLocalPath) return std::filesystem::path(settings.localPath);
    return cacheRoot_;
}

std::optional<std::pair<std::filesystem::path, std::string>> AssetCacheService::GetLocalPath(
    std::string_view storyPath, std::string_view path) const {
    auto relative = AssetPath::StoryRelative(storyPath, path);
    if (!relative) return std::nullopt;
    return std::make_pair(LocalRoot(), std::move(*relative));
}

std::optional<std::pair<std::filesystem::path, std::string>> AssetCacheService::GetLocalPath(
    std::string_view path) const {
    auto relative = AssetPath::Normalize(path);
    if (!relative) return std::nullopt;
    return std::make_pair(LocalRoot(), std::move(*relative));
}

std::optional<AssetLocation> AssetCacheService::StoryLocation(const std::string& globalRootUrl,
                                                              std::string_view storyPath, std::string_view path) const {
    // Only the URL half gets the lower-case story folder: "Tale" with "img/a.png" gives
    // "tale/img/a.png" for the server and "Tale/img/a.png" on disk.
    auto urlPath = AssetPath::StoryRelative(AssetPath::Lower(storyPath), path);
    auto local = GetLocalPath(storyPath, path);
    if (!urlPath || !local) return std::nullopt;
    return AssetLocation{globalRootUrl, std::move(*urlPath), std::move(local->first), std::move(local->second)};
}

std::optional<AssetLocation> AssetCacheService::GlobalLocation(const std::string& globalRootUrl,
                                                               std::string_view path) const {
    auto local = GetLocalPath(path);
    if (!local) return std::nullopt;
    // The relative path serves both halves, so it is copied twice; moving it into the first would
    // leave the second empty.
    return AssetLocation{globalRootUrl, local->second, std::move(local->first), local->second};
}

std::optional<AssetBytes> AssetCacheService::LoadRawData(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code form does not throw, so a missing file or a folder ends here quietly, without
    // a log line.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) {
        DebugLog::Warning("cache: cannot read " + file.string());
        return std::nullopt;
    }
    // The stream was opened at its end, so the position is the file size; a failed tellg gives -1
    // and leaves through the next check too.
    std::streamoff size = in.tellg();
    if (size <= 4) return std::nullopt;
    AssetBytes bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        DebugLog::Warning("cache: cannot read " + file.string());
        return std::nullopt;
    }
    return bytes;
}

void AssetCacheService::MarkDataEmpty(const AssetLocation& location) {
    const auto& settings = ContentSettings::Current();
    if (settings.useLocalPath) return;
    static constexpr uint8_t kMarker[1] = {0};
    // The marker covers one picture size only: for "a.png" it lands on "a_d512.png" or
    // "a_d1024.png", and the other quality stays unmarked.
    auto file = location.Sized(settings.HighQuality()).LocalFile();
    if (auto status = SaveData(file, kMarker); !status) DebugLog::Warning(status.error());
}

Status AssetCacheService::SaveData(const std::filesystem::path& file, std::span<const uint8_t> data) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return Failure{"cache: cannot create " + file.parent_path().string() + ": " + ec.message()};
    // A name of its own per write, so two writers of one file never share a temporary.
    static std::atomic<uint64_t> counter{0};
    // The temporary stays in the target's folder, so the rename does not cross file systems.
    std::filesystem::path temp = file;
    temp += ".part" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // Buffered bytes are pushed out first, so that a full disk shows in the stream state
        // tested next.
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return Failure{"cache: cannot write " + file.string()};
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // A second error_code keeps the rename's own error intact for the message below.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return Failure{"cache: cannot write " + file.string() + ": " + ec.message()};
    }
    return Ok{};
}

}  // namespace lumen
