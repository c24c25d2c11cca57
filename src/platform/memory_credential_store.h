// Secrets held in memory only (tests, tools). Safe from any thread.
#pragma once

#include <map>
#include <mutex>

#include "platform/credential_store.h"

namespace lumen {

// Keeps named secrets in a map, with one mutex held for the whole of each call. Get returns a
// copy, so the result stays valid after a later Set or Delete; Set replaces an existing secret,
// and deleting an unknown name still succeeds.
class MemoryCredentialStore : public CredentialStore {
public:
    std::optional<std::string> Get(std::string_view name) const override {
        std::lock_guard lock(mutex_);
        auto it = secrets_.find(name);
        if (it == secrets_.end()) return std::nullopt;
        return it->second;
    }
    Status Set(std::string_view name, std::string_view secret) override {
        std::lock_guard lock(mutex_);
        secrets_.insert_or_assign(std::string(name), std::string(secret));
        return Ok{};
    }
    Status Delete(std::string_view name) override {
        std::lock_guard lock(mutex_);
        if (auto it = secrets_.find(name); it != secrets_.end()) secrets_.erase(it);
        return Ok{};
    }

private:
    mutable std::mutex mutex_;
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, std::string, std::less<>> secrets_;
};

}  // namespace lumen
