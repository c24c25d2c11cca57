// Events with subscribers: handlers added and removed by id, raised in subscription order.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace lumen {

using SubscriptionId = uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    SubscriptionId Subscribe(Handler handler) {
        SubscriptionId id = ++lastId_;
        handlers_.push_back({id, std::move(handler)});
        return id;
    }

    void Unsubscribe(SubscriptionId id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }

    void Clear() { handlers_.clear(); }
    bool Empty() const { return handlers_.empty(); }
    size_t Size() const { return handlers_.size(); }

    /// Handlers may subscribe or unsubscribe while the event runs: the set seen by one
    /// raise is the one present when it started, minus those removed meanwhile.
    void Raise(Args... args) const {
        const auto snapshot = handlers_;
        for (const Entry& e : snapshot) {
            bool stillThere = false;
            for (const Entry& cur : handlers_) {
                if (cur.id == e.id) {
                    stillThere = true;
                    break;
                }
            }
            if (stillThere) e.handler(args...);
        }
    }

private:
    struct Entry {
        SubscriptionId id;
        Handler handler;
    };
    std::vector<Entry> handlers_;
    SubscriptionId lastId_ = 0;
};

}  // namespace lumen
