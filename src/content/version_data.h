// Per-story content versions ("version.json") and the removal of cached folders whose
// version changed on the server.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_record.h"

namespace lumen {

struct StoryVersionData {
    std::string path;  // the story's cache folder, its `storyPathName`
    int32_t background = 0;
    int32_t characters = 0;
    int32_t items = 0;
    int32_t music = 0;
    int32_t sound = 0;
    int32_t text = 0;
    int32_t video = 0;
};
LUMEN_RECORD(StoryVersionData, path, background, characters, items, music, sound, text, video)

struct VersionData {
    std::vector<::lumen::StoryVersionData> StoryVersionData;

    /// For every story on both sides (equal `path`), deletes cacheRoot/{path}/{folder} for
    /// each of the seven folders whose number differs. Nothing happens when a side is
    /// missing. A story path that would lead outside cacheRoot is refused with an error.
    static void ClearDataWithWrongLocalVersion(const std::optional<VersionData>& local,
                                               const std::optional<VersionData>& remote,
                                               const std::filesystem::path& cacheRoot);
};
LUMEN_RECORD(VersionData, StoryVersionData)

}  // namespace lumen
