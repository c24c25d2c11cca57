/*
 * Compares the local and remote version numbers of each story and deletes the cached folders whose
 * numbers differ, so that outdated files are not read from there again. Neither record is changed
 * here.
 */
#include "content/version_data.h"

#include <array>
#include <system_error>
#include <utility>

#include "content/asset_path.h"
#include "platform/debug_log.h"

namespace lumen {

void VersionData::ClearDataWithWrongLocalVersion(const std::optional<VersionData>& local,
                                                 const std::optional<VersionData>& remote,
                                                 const std::filesystem::path& cacheRoot) {
    if (!local || !remote) return;
    using Field = int32_t lumen::StoryVersionData::*;
    // Ties each folder name on disk to its version number. The type is written with its namespace
    // because a member of VersionData has the same name.
    static const std::array<std::pair<const char*, Field>, 7> kFolders = {{
        {"background", &lumen::StoryVersionData::background},
        {"characters", &lumen::StoryVersionData::characters},
        {"items", &lumen::StoryVersionData::items},
        {"music", &lumen::StoryVersionData::music},
        {"sound", &lumen::StoryVersionData::sound},
        {"text", &lumen::StoryVersionData::text},
        {"video", &lumen::StoryVersionData::video},
    }};
    for (const auto& r : remote->StoryVersionData) {
        for (const auto& l : local->StoryVersionData) {
            if (l.path != r.path) continue;
            for (const auto& [folder, field] : kFolders) {
                // Any difference counts, in either direction: local 3 against remote 2 clears the
                // folder too.
                if (l.*field == r.*field) continue;
                // The story path comes from a downloaded file: it must name a folder inside
                // the cache, never the cache itself or anything above it.
                auto relative = AssetPath::Normalize(l.path);
                if (!relative) {
                    DebugLog::Error("cache: refused to clear the story folder \"" + l.path + "\"");
                    // The other folders share the same story path, so one refusal ends them all
                    // and is logged once.
                    break;
                }
                std::filesystem::path dir = cacheRoot / *relative / folder;
                std::error_code ec;
                // A folder that was never cached is no error.
                if (!std::filesystem::is_directory(dir, ec)) continue;
                std::filesystem::remove_all(dir, ec);
                // A failed deletion is only logged, and the remaining folders are still handled.
                if (ec) DebugLog::Warning("cache: cannot delete " + dir.string() + ": " + ec.message());
            }
        }
    }
}

}  // namespace lumen
