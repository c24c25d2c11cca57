/*
 * Defines the requests that fetch the player's records and those that send them back. Constructors
 * fill in the link and form and decide whether NewRequest sends at once. A fetched answer goes
 * through ReplaceRecord, which parses it, replaces the owner's copy and then runs the callbacks.
 */
#include "server/record_requests.h"

#include "platform/debug_log.h"
#include "server/server_data_owner.h"
#include "state/time_text.h"

namespace lumen {
namespace {

/// Reads the answer as the record and hands it to `replace`; a text that is not the record
/// fails the request.
template <class T, class Replace>
void ReplaceRecord(MainWebServerPromise& request, const std::string& answer, Replace replace) {
    // Parsing finishes before the owner is touched, so a bad answer leaves the present record as
    // it was.
    Result<T> record = ReadRecord<T>(answer);
    if (!record) {
        // The answer may be large: its start says enough.
        DebugLog::Error(std::string("[SERVER] ") + request.ClassName() + ": answer is not a record (" + record.error() +
                        "): " + answer.substr(0, 200));
        request.Fail(answer);
        return;
    }
    // The owner is updated before Success, so callbacks already see the new record. With no owner
    // the record is dropped, yet the request still succeeds.
    if (ServerDataOwner* owner = ServerDataOwner::Installed()) replace(*owner, std::move(*record));
    request.Success(answer);
}

}  // namespace

FetchProfilePrivate::FetchProfilePrivate(bool performFromStart) {
    apiLink = "privateProfileData.php";
    sendOnCreation = performFromStart;
}

void FetchProfilePrivate::ParseSuccess(const std::string& answer) {
    ReplaceRecord<ProfilePrivateData>(*this, answer, [](ServerDataOwner& owner, ProfilePrivateData data) {
        owner.ReplaceProfilePrivateData(std::move(data));
    });
}

FetchProfilePublic::FetchProfilePublic(bool performFromStart) {
    apiLink = "publicProfileData.php";
    sendOnCreation = performFromStart;
}

void FetchProfilePublic::ParseSuccess(const std::string& answer) {
    ReplaceRecord<ProfilePublicData>(*this, answer, [](ServerDataOwner& owner, ProfilePublicData data) {
        owner.ReplaceProfilePublicData(std::move(data));
    });
}

FetchGameServer::FetchGameServer(bool performFromStart) {
    apiLink = "gameServerData.php";
    sendOnCreation = performFromStart;
}

void FetchGameServer::ParseSuccess(const std::string& answer) {
    ReplaceRecord<GameServerData>(*this, answer, [](ServerDataOwner& owner, GameServerData data) {
        owner.ReplaceGameServerData(std::move(data));
    });
}

FetchGameClient::FetchGameClient(bool performFromStart) {
    // Fetching and updating share one link, and this field tells them apart.
    form.emplace_back("action", "fetch");
    apiLink = "gameClientData.php";
    sendOnCreation = performFromStart;
}

void FetchGameClient::ParseSuccess(const std::string& answer) {
    ReplaceRecord<GameClientData>(*this, answer, [](ServerDataOwner& owner, GameClientData data) {
        owner.ReplaceGameClientData(std::move(data));
    });
}

UpdateGameClientToServer::UpdateGameClientToServer() {
    ignoreIfFailed = true;
    apiLink = "gameClientData.php";
    ServerDataOwner* owner = ServerDataOwner::Installed();
    // Returning here leaves sendOnCreation false, so NewRequest hands back a request that was
    // never sent.
    if (!owner) {
        DebugLog::Error("No client data to send for UpdateGameClientToServer");
        return;
    }
    GameClientData& data = owner->ClientData();
    // Set on the owner's own record through the reference, before serializing, so the sent text
    // and the local copy carry the same date.
    data.lastSaveDate = TimeText::TimeStampNow();
    form.emplace_back("action", "update");
    // Serialized here, on the main thread, so no later change can tear the text.
    form.emplace_back("gameclientdata", RecordToJsonText(data));
    sendOnCreation = true;
}

// A record passed in is sent as given, without needing an owner. Only when it is absent is the
// owner's current public profile copied, and with no owner either, nothing is sent.
UpdateProfilePublicData::UpdateProfilePublicData(std::optional<ProfilePublicData> data) {
    ignoreIfFailed = true;
    apiLink = "publicProfileDataUpdate.php";
    if (!data) {
        ServerDataOwner* owner = ServerDataOwner::Installed();
        if (!owner) {
            DebugLog::Error("No public profile to send for UpdateProfilePublicData");
            return;
        }
        data = owner->ProfilePublic();
    }
    form.emplace_back("profilepublic", RecordToJsonText(*data));
    sendOnCreation = true;
}

}  // namespace lumen
