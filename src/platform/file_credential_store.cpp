/*
 * Keeps named secrets in a map in memory and rewrites the whole file on each change. The
 * constructor narrows the file's mode and then loads it; after that Get answers from memory alone.
 * Set and Delete change the map first, write it out, and undo the change if the write fails, all
 * under one mutex.
 */
#include "platform/file_credential_store.h"

#include <sys/stat.h>

#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/json_record.h"

namespace lumen {

FileCredentialStore::FileCredentialStore(std::string path)
    : path_(std::move(path)), file_(path_, "credentials", FileAccess::OwnerOnly) {
    auto full = Files::Resolve(path_);
    if (!full) {
        DebugLog::Error("credentials: " + full.error());
        return;
    }
    struct stat st {};
    // The mask 0077 covers the rights of group and others: 0644 leaves 0044, so the mode is
    // narrowed, while 0600 leaves 0. A file that does not exist yet fails stat and is passed over.
    if (::stat(full->c_str(), &st) == 0 && (st.st_mode & 0077) != 0) {
        if (::chmod(full->c_str(), 0600) == 0) {
            DebugLog::Warning("credentials: " + path_ + " could be read by others; now only by the user");
        } else {
            DebugLog::Error("credentials: " + path_ + " can be read by others and its access cannot be narrowed");
        }
    }
    auto json = file_.Load();
    if (!json) return;
    for (auto it = json->begin(); it != json->end(); ++it) {
        // Members that are not texts are skipped, and so are missing from the file after the next
        // write.
        if (it.value().is_string()) secrets_.emplace(it.key(), it.value().get<std::string>());
    }
}

std::optional<std::string> FileCredentialStore::Get(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = secrets_.find(name);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
}

Status FileCredentialStore::Set(std::string_view name, std::string_view secret) {
    std::lock_guard lock(mutex_);
    auto old = secrets_.find(name);
    std::optional<std::string> previous;
    // Copied before the map changes, because insert_or_assign overwrites the value this iterator
    // points to.
    if (old != secrets_.end()) previous = old->second;
    secrets_.insert_or_assign(std::string(name), std::string(secret));
    Status written = WriteLocked();
    if (!written) {
        // Memory and file must agree: a secret that was not stored is not kept either.
        if (previous)
            secrets_.insert_or_assign(std::string(name), *previous);
        else
            secrets_.erase(std::string(name));
        return Failure{"credentials: cannot store \"" + std::string(name) + "\": " + written.error()};
    }
    return Ok{};
}

Status FileCredentialStore::Delete(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = secrets_.find(name);
    // Deleting a name that is not there succeeds without touching the file.
    if (it == secrets_.end()) return Ok{};
    std::string previous = it->second;
    secrets_.erase(it);
    Status written = WriteLocked();
    if (!written) {
        secrets_.insert_or_assign(std::string(name), previous);
        return Failure{"credentials: cannot delete \"" + std::string(name) + "\": " + written.error()};
    }
    return Ok{};
}

// The caller holds mutex_, which is not taken again here since a second lock would deadlock.
Status FileCredentialStore::WriteLocked() {
    Json json = Json::object();
    for (const auto& [name, secret] : secrets_) json[name] = secret;
    return file_.Write(json);
}

}  // namespace lumen
