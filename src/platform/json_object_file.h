// A small JSON object file that outlives damage to it: every write also replaces a last good
// copy beside it ("{name}.last-good"), and a file that cannot be read as an object is set
// aside ("{name}.damaged-<UTC time>", kept byte for byte) while the last good copy takes its
// place. The settings and credential stores keep the account this way: a truncated or
// garbage settings.json would otherwise cost the player their account number.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/json_record.h"
#include "platform/result.h"

namespace lumen {

class JsonObjectFile {
public:
    /// path: as Files takes it; component: the first word of the log lines ("settings").
    JsonObjectFile(std::string path, std::string component, FileAccess access = FileAccess::Default);

    /// The file's object; else, when the file is missing or damaged, the last good copy's,
    /// which is then written back as the file; none when neither is usable. Logs what it did.
    std::optional<Json> Load() const;

    /// Replaces the file, then its last good copy, each atomically.
    Status Write(const Json& object) const;

    const std::string& path() const { return path_; }
    std::string LastGoodPath() const { return path_ + ".last-good"; }

private:
    enum class State { Missing, Usable, Damaged };
    State Read(const std::string& path, std::optional<Json>& object) const;

    std::string path_;
    std::string component_;
    FileAccess access_;
};

}  // namespace lumen
