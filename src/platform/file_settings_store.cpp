/*
 * Loads integer and text settings from a JSON file into the in-memory store it derives from, and
 * writes them back on Save. Changes made in between stay in memory until Save is called.
 */
#include "platform/file_settings_store.h"

#include <limits>

#include "platform/debug_log.h"
#include "platform/json_record.h"

namespace lumen {

FileSettingsStore::FileSettingsStore(std::string path) : path_(std::move(path)), file_(path_, "settings") {
    auto json = file_.Load();
    if (!json) return;
    // Collected apart and handed over in one Replace once the whole file is read.
    Values values;
    for (auto it = json->begin(); it != json->end(); ++it) {
        const Json& v = it.value();
        if (v.is_string()) {
            values.emplace(it.key(), v.get<std::string>());
        } else if (v.is_number_unsigned()) {
            // Read as signed, 18446744073709551615 would pass for -1.
            if (v.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max())) {
                values.emplace(it.key(), int32_t(v.get<uint64_t>()));
            }
        } else if (v.is_number_integer()) {
            int64_t n = v.get<int64_t>();
            // A number outside the 32-bit range is dropped rather than cut: 2147483648 leaves its
            // key unset.
            if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
                values.emplace(it.key(), int32_t(n));
            }
        }
        // Other kinds were never written by this store: ignored.
    }
    Replace(std::move(values));
}

Status FileSettingsStore::Save() {
    // Taken before the snapshot, not just around the write; otherwise a save holding older values
    // could write after one holding newer values.
    std::lock_guard saving(saveMutex_);
    Json json = Json::object();
    for (const auto& [key, value] : Snapshot()) {
        if (const int32_t* n = std::get_if<int32_t>(&value)) {
            json[key] = *n;
        } else {
            json[key] = std::get<std::string>(value);
        }
    }
    Status written = file_.Write(json);
    if (!written) return Failure{"settings: " + written.error()};
    return Ok{};
}

}  // namespace lumen
