// Settings kept in a JSON file in the data folder: an object whose members are integers or
// texts, written atomically by Save.
#pragma once

#include <mutex>
#include <string>

#include "platform/memory_settings_store.h"

namespace lumen {

class FileSettingsStore : public MemorySettingsStore {
public:
    static constexpr const char* kDefaultPath = "settings.json";

    /// Reads the file (a path as Files takes it); a missing file is an empty store, an
    /// unreadable one is logged and starts empty.
    explicit FileSettingsStore(std::string path = kDefaultPath);

    Status Save() override;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::mutex saveMutex_;  // keeps two saves from landing in the wrong order
};

}  // namespace lumen
