/*
 * Keeps a JSON object in a file with a second copy beside it that can stand in for it. Loading
 * returns a usable file directly; otherwise it moves a damaged one aside, then tries the copy and
 * writes it back. Writing updates the main file first, so if that fails the copy is left alone. No
 * contents are cached, so each load reads the disk again.
 */
#include "platform/json_object_file.h"

#include "platform/debug_log.h"

namespace lumen {

JsonObjectFile::JsonObjectFile(std::string path, std::string component, FileAccess access)
    : path_(std::move(path)), component_(std::move(component)), access_(access) {}

JsonObjectFile::State JsonObjectFile::Read(const std::string& path, std::optional<Json>& object) const {
    if (!Files::Exists(path)) return State::Missing;
    auto text = Files::ReadText(path);
    // A file that exists but cannot be read counts as damaged, not missing, so Load tries to set
    // it aside.
    if (!text) {
        DebugLog::Warning(component_ + ": " + text.error());
        return State::Damaged;
    }
    auto json = ParseJson(*text);
    // Valid JSON of another kind, such as [1], is damaged too; `object` is filled only for Usable.
    if (!json || !json->is_object()) return State::Damaged;
    object = std::move(json);
    return State::Usable;
}

std::optional<Json> JsonObjectFile::Load() const {
    std::optional<Json> object;
    const State state = Read(path_, object);
    if (state == State::Usable) {
        // Files written before the copy existed get one now.
        if (!Files::Exists(LastGoodPath())) {
            Status copied = Files::WriteAtomic(LastGoodPath(), DumpJson(*object, 2), access_);
            if (!copied) DebugLog::Warning(component_ + ": " + copied.error());
        }
        return object;
    }
    if (state == State::Damaged) {
        // Has to come before the restore below, which writes to the same path and would replace
        // the damaged bytes.
        Result<std::string> aside = Files::SetAside(path_);
        if (aside) {
            DebugLog::Error(component_ + ": " + path_ + " is not a JSON object; kept as " + *aside);
        } else {
            DebugLog::Error(component_ + ": " + path_ +
                            " is not a JSON object and cannot be set aside: " + aside.error());
        }
    }

    std::optional<Json> copy;
    const State copyState = Read(LastGoodPath(), copy);
    if (copyState != State::Usable) {
        // When both files are simply missing, as on a first start, nothing is logged.
        if (state == State::Damaged || copyState == State::Damaged) {
            DebugLog::Warning(component_ + ": no usable last good copy of " + path_ + "; starting empty");
        }
        return std::nullopt;
    }
    Status restored = Files::WriteAtomic(path_, DumpJson(*copy, 2), access_);
    if (restored) {
        DebugLog::Warning(component_ + ": " + path_ + " restored from its last good copy " + LastGoodPath());
    } else {
        DebugLog::Error(component_ + ": " + path_ + " cannot be restored from its last good copy: " + restored.error());
    }
    // Returned even if the write back failed; the values are good, and the next Load tries the
    // restore again.
    return copy;
}

Status JsonObjectFile::Write(const Json& object) const {
    const std::string text = DumpJson(object, 2);
    Status written = Files::WriteAtomic(path_, text, access_);
    if (!written) return written;
    // The file itself holds the values now; a copy that could not follow is only a warning.
    Status copied = Files::WriteAtomic(LastGoodPath(), text, access_);
    if (!copied) DebugLog::Warning(component_ + ": no last good copy: " + copied.error());
    return Ok{};
}

}  // namespace lumen
