// A process-wide service that code far from its owner reaches statically: the story engine's
// hooks, the request layer's HTTP client, credentials and event log, the content settings.
// Only an Installation sets one, for as long as it lives, so no owner (and no test) can leave
// one behind. The newest living installation is the one in use: owners that nest (a fixture's,
// then a test's own) give way to each other, whichever goes first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace lumen {

/// `Tag` tells apart two points of one type (the link memory's settings store from another).
template <class T, class Tag = T>
class InstallPoint {
public:
    class Installation {
    public:
        /// Shared: what Shared() hands out keeps it alive after this object goes.
        explicit Installation(std::shared_ptr<T> service) : id_(Add(std::move(service))) {}
        /// Not owned: `service` must outlive this object.
        explicit Installation(T& service) : id_(Add(std::shared_ptr<T>(std::shared_ptr<T>(), &service))) {}
        ~Installation() { Release(); }
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

        /// Stops being installed before this object goes (an owner that steps down early).
        void Release() {
            if (id_ == 0) return;
            Slot& slot = TheSlot();
            std::lock_guard lock(slot.mutex);
            std::erase_if(slot.entries, [this](const Entry& e) { return e.id == id_; });
            id_ = 0;
        }

    private:
        uint64_t id_;
    };

    /// The service in use, or null. Safe from any thread; the pointer is good while its owner lives.
    static T* Get() { return Shared().get(); }
    static std::shared_ptr<T> Shared() {
        Slot& slot = TheSlot();
        std::lock_guard lock(slot.mutex);
        return slot.entries.empty() ? nullptr : slot.entries.back().service;
    }

private:
    struct Entry {
        uint64_t id;
        std::shared_ptr<T> service;
    };
    struct Slot {
        std::mutex mutex;
        std::vector<Entry> entries;  // oldest first
        uint64_t nextId = 1;
    };
    static Slot& TheSlot() {
        static Slot* slot = new Slot;  // never destroyed: an owner may go after static destruction began
        return *slot;
    }
    static uint64_t Add(std::shared_ptr<T> service) {
        if (!service) return 0;
        Slot& slot = TheSlot();
        std::lock_guard lock(slot.mutex);
        const uint64_t id = slot.nextId++;
        slot.entries.push_back({id, std::move(service)});
        return id;
    }
};

}  // namespace lumen
