// Settings kept in a JSON file in the data folder: an object whose members are integers or
// texts, written atomically by Save with a last good copy beside it (see JsonObjectFile).
#pragma once

#include <mutex>
#include <string>

#include "platform/json_object_file.h"
#include "platform/memory_settings_store.h"

namespace lumen {

class FileSettingsStore : public MemorySettingsStore {
public:
    static constexpr const char* kDefaultPath = "settings.json";

    /// Reads the file (a path as Files takes it). A damaged file is set aside and the last
    /// good copy read instead; with neither the store starts empty.
    explicit FileSettingsStore(std::string path = kDefaultPath);

    Status Save() override;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    JsonObjectFile file_;
    std::mutex saveMutex_;  // keeps two saves from landing in the wrong order
};

}  // namespace lumen
