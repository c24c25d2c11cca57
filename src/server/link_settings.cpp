/*
 * Passes Load, Store and Remove to the backend installed at that moment, or to an in-memory map
 * when there is none.
 */
#include "server/link_settings.h"

#include <map>
#include <mutex>

namespace lumen {
namespace {

class MemoryBackend : public LinkSettings::Backend {
public:
    std::optional<std::string> Get(const std::string& key) override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void Set(const std::string& key, const std::string& value) override { values_[key] = value; }
    void Delete(const std::string& key) override { values_.erase(key); }

private:
    std::map<std::string, std::string> values_;
};

struct State {
    std::mutex mutex;
    std::shared_ptr<LinkSettings::Backend> backend = std::make_shared<MemoryBackend>();
};

State& GetState() {
    static State state;
    return state;
}

// Returns a copy of the pointer, so a backend replaced by Install on another thread lives until
// the running call ends. The lock covers the pointer only, not the call into the backend.
std::shared_ptr<LinkSettings::Backend> Current() {
    std::lock_guard lock(GetState().mutex);
    return GetState().backend;
}

}  // namespace

void LinkSettings::Install(std::shared_ptr<Backend> backend) {
    std::lock_guard lock(GetState().mutex);
    // Null installs a fresh, empty memory store, so Current has a backend to return and earlier
    // values are not carried over.
    GetState().backend = backend ? std::move(backend) : std::make_shared<MemoryBackend>();
}

std::optional<std::string> LinkSettings::Load(const std::string& key) { return Current()->Get(key); }

void LinkSettings::Store(const std::string& key, const std::string& value) { Current()->Set(key, value); }

void LinkSettings::Remove(const std::string& key) { Current()->Delete(key); }

}  // namespace lumen
