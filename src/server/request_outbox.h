// Grants the game has already shown as given (an achievement earned or proposed, the coins of
// a watched ad) must reach the server even when it is away: their requests are written to an
// outbox file in the data folder before they are sent and stay there until the server has
// answered them. A request that found no server after its re-sends is sent again, exactly as it
// was first sent (an earn keeps its op_id and signature), once the server answers again, oldest
// first, one at a time; the server applies each once. When the last one is through, the
// player's server data are fetched, so the balances come back in line. Spends are never kept:
// a purchase that did not go through is not made later behind the player's back.
//
// The request layer drives it (MainWebServerPromise::KeptUntilDelivered); the program installs
// one at start. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/http_client.h"
#include "platform/install_point.h"
#include "platform/json_record.h"

namespace lumen {

class RequestOutbox {
public:
    static constexpr const char* kFileName = "outbox.json";

    struct Entry {
        /// This entry's own id (not sent).
        std::string id;
        std::string apiLink;
        /// The request's class, for the log.
        std::string request;
        /// The account and server it speaks for; it is sent for no other.
        int32_t uid = -1;
        std::string serverLink;
        /// The request's own fields as first sent (the common fields are added at each send).
        FormFields form;
        /// UTC time stamp of when it was kept.
        std::string keptAt;
    };
    struct Contents {
        int32_t version = 1;
        std::vector<Entry> entries;
    };

    /// `path` is relative to the data folder (or absolute).
    explicit RequestOutbox(std::string path = kFileName);

    /// Reads the file; a missing one is an empty outbox, a damaged one is kept aside as
    /// "{path}.damaged" and counts as empty.
    void Load();
    const std::vector<Entry>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }

    // --- What the request layer tells it.
    /// A grant about to be sent for the first time: written down now. Returns the entry's id.
    std::string Keep(std::string apiLink, std::string request, int32_t uid, std::string serverLink, FormFields form);
    /// The server answered it (applied, or refused it for good): it goes.
    void Delivered(const std::string& id);
    /// It reached no server after its re-sends: it stays for the next answer of the server.
    void Undelivered(const std::string& id);
    /// The server answered a request: the kept grants are sent again, oldest first.
    void ServerAnswered();

    /// The outbox in use while this lives (the program's, a test's).
    using Installation = InstallPoint<RequestOutbox>::Installation;
    static RequestOutbox* Installed() { return InstallPoint<RequestOutbox>::Get(); }

private:
    void Save() const;
    void SendNext();

    std::string path_;
    std::vector<Entry> entries_;
    /// Entries whose request is on its way (the first send or a re-send).
    std::set<std::string> inFlight_;
    /// The re-send under way, if any.
    std::string resending_;
    /// A re-send went through since the outbox was last empty.
    bool deliveredSome_ = false;
};

LUMEN_RECORD(RequestOutbox::Entry, id, apiLink, request, uid, serverLink, form, keptAt)
LUMEN_RECORD(RequestOutbox::Contents, version, entries)

}  // namespace lumen
