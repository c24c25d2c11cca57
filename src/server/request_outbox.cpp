/*
 * Keeps grant requests in a list mirrored to a file and sends them again one by one when the
 * server answers. Keep adds an entry before its first send; Delivered removes it, while
 * Undelivered leaves it for SendNext, which ServerAnswered calls. An entry can be picked for a
 * re-send only while its id is absent from inFlight_, and resending_ holds the single re-send
 * allowed at a time. Neither Delivered nor Undelivered starts the next one, so the queue moves on
 * only with a further ServerAnswered.
 */
#include "server/request_outbox.h"

#include <algorithm>

#include "platform/crypto.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "server/account_credentials.h"
#include "server/link_manager.h"
#include "server/main_web_server_promise.h"
#include "server/record_requests.h"
#include "server/server_data_owner.h"
#include "state/game_state_model.h"
#include "state/time_text.h"

namespace lumen {
namespace {

/// A kept grant sent again: the endpoint and own fields as first sent. It neither reports nor
/// clears connection problems: the player is not kept waiting for it.
class ResentRequest : public MainWebServerPromise {
public:
    explicit ResentRequest(const RequestOutbox::Entry& entry) : name_("outbox:" + entry.request) {
        form = entry.form;
        apiLink = entry.apiLink;
        ignoreIfFailed = true;
        DeliverOutboxEntry(entry.id);
        sendOnCreation = true;
    }
    const char* ClassName() const override { return name_.c_str(); }

private:
    std::string name_;
};

}  // namespace

RequestOutbox::RequestOutbox(std::string path) : path_(std::move(path)) {}

// Entries read from disk start out as not in flight, so a grant whose send was cut short by the
// program's end can be sent again.
void RequestOutbox::Load() {
    entries_.clear();
    inFlight_.clear();
    resending_.clear();
    if (!Files::Exists(path_)) return;
    auto text = Files::ReadText(path_);
    std::optional<Contents> contents = text ? RecordFromJsonText<Contents>(*text) : std::nullopt;
    if (!contents) {
        DebugLog::Error("outbox: " + path_ + " cannot be read; it is kept aside as " + path_ + ".damaged");
        if (auto from = Files::Resolve(path_), to = Files::Resolve(path_ + ".damaged"); from && to) {
            // The damaged text is moved away so that the next Save, which writes path_, does not
            // overwrite it; the error code keeps a failed rename from throwing.
            std::error_code ec;
            std::filesystem::rename(*from, *to, ec);
        }
        return;
    }
    entries_ = std::move(contents->entries);
    if (!entries_.empty()) {
        DebugLog::Info("outbox: " + std::to_string(entries_.size()) + " grant(s) wait for the server");
    }
}

void RequestOutbox::Save() const {
    Contents contents;
    contents.entries = entries_;
    // A failed write is only logged: the list in memory stays in use, and the next Save writes it
    // whole.
    if (Status saved = Files::WriteAtomic(path_, DumpJson(Json(contents), 1)); !saved) {
        DebugLog::Error("outbox: cannot write " + path_ + ": " + saved.error());
    }
}

std::string RequestOutbox::Keep(std::string apiLink, std::string request, int32_t uid, std::string serverLink,
                                FormFields form) {
    Entry entry;
    entry.id = Crypto::NewGuid();
    entry.apiLink = std::move(apiLink);
    entry.request = std::move(request);
    entry.uid = uid;
    entry.serverLink = std::move(serverLink);
    entry.form = std::move(form);
    entry.keptAt = TimeText::TimeStampNow();
    // Marked before the move below takes entry.id away; the mark also keeps SendNext from sending
    // this grant again while its first send is running.
    inFlight_.insert(entry.id);
    entries_.push_back(std::move(entry));
    Save();  // on disk before the request leaves: a crash from here on loses nothing
    return entries_.back().id;
}

void RequestOutbox::Delivered(const std::string& id) {
    inFlight_.erase(id);
    // Only a re-send raises the flag: a grant that gets through on its first send does not by
    // itself cause the refetch in SendNext.
    if (resending_ == id) {
        resending_.clear();
        deliveredSome_ = true;
    }
    const auto before = entries_.size();
    std::erase_if(entries_, [&id](const Entry& e) { return e.id == id; });
    if (entries_.size() != before) Save();
}

void RequestOutbox::Undelivered(const std::string& id) {
    inFlight_.erase(id);
    if (resending_ == id) resending_.clear();
    auto it = std::find_if(entries_.begin(), entries_.end(), [&id](const Entry& e) { return e.id == id; });
    if (it != entries_.end()) DebugLog::Warning("outbox: " + it->request + " waits for the server");
}

void RequestOutbox::ServerAnswered() { SendNext(); }

void RequestOutbox::SendNext() {
    if (!resending_.empty()) return;
    for (;;) {
        // Keep appends, so the first match is the oldest. With A still on its first send and B and
        // C waiting, B goes out.
        auto next = std::find_if(entries_.begin(), entries_.end(),
                                 [this](const Entry& e) { return !inFlight_.contains(e.id); });
        if (next == entries_.end()) {
            if (deliveredSome_ && entries_.empty()) {
                // Everything the player was shown is on the server now: the balances follow.
                deliveredSome_ = false;
                // The flag is lowered first, so a later call that finds the list empty does not
                // fetch again.
                NewRequest<FetchGameServer>(true);
            }
            return;
        }
        if (next->uid != AccountCredentials::Current().Uid() || next->serverLink != LinkManager::serverLink) {
            // Another account or server now: this one cannot be delivered any more.
            DebugLog::Warning("outbox: " + next->request + " of account " + std::to_string(next->uid) + " at " +
                              next->serverLink + " is dropped");
            // Erasing invalidates next, so the loop searches again from the front.
            entries_.erase(next);
            Save();
            continue;
        }
        // Requests need a host (the player-data owner or a story); without one it waits.
        if (!ServerDataOwner::Installed() && !GameStateModel::singleton) return;
        // Both marks are set before the request is made, so a ServerAnswered that comes while it
        // is under way returns at the top.
        resending_ = next->id;
        inFlight_.insert(next->id);
        DebugLog::Info("outbox: " + next->request + " kept at " + next->keptAt + " is sent again");
        NewRequest<ResentRequest>(*next);
        return;
    }
}

}  // namespace lumen
