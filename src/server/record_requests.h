// Requests that fetch the player's four records (each replaces the owner's record on
// success) and that upload the client data and the public profile.
#pragma once

#include <optional>

#include "server/main_web_server_promise.h"
#include "state/profile_public_data.h"

namespace lumen {

/// "privateProfileData.php"; answer: ProfilePrivateData JSON.
class FetchProfilePrivate : public MainWebServerPromise {
public:
    explicit FetchProfilePrivate(bool performFromStart);
    void ParseSuccess(const std::string& answer) override;
    const char* ClassName() const override { return "FetchProfilePrivate"; }
};

/// "publicProfileData.php"; answer: ProfilePublicData JSON.
class FetchProfilePublic : public MainWebServerPromise {
public:
    explicit FetchProfilePublic(bool performFromStart);
    void ParseSuccess(const std::string& answer) override;
    const char* ClassName() const override { return "FetchProfilePublic"; }
};

/// "gameServerData.php"; answer: GameServerData JSON.
class FetchGameServer : public MainWebServerPromise {
public:
    explicit FetchGameServer(bool performFromStart);
    void ParseSuccess(const std::string& answer) override;
    const char* ClassName() const override { return "FetchGameServer"; }
};

/// "gameClientData.php", "action"="fetch"; answer: GameClientData JSON.
class FetchGameClient : public MainWebServerPromise {
public:
    explicit FetchGameClient(bool performFromStart);
    void ParseSuccess(const std::string& answer) override;
    const char* ClassName() const override { return "FetchGameClient"; }
};

/// "gameClientData.php", "action"="update", "gameclientdata": the owner's client data with
/// `lastSaveDate` stamped now. Failures are not connection problems.
class UpdateGameClientToServer : public MainWebServerPromise {
public:
    UpdateGameClientToServer();
    const char* ClassName() const override { return "UpdateGameClientToServer"; }
};

/// "publicProfileDataUpdate.php", "profilepublic": the given profile, or the owner's.
class UpdateProfilePublicData : public MainWebServerPromise {
public:
    explicit UpdateProfilePublicData(std::optional<ProfilePublicData> data = std::nullopt);
    const char* ClassName() const override { return "UpdateProfilePublicData"; }
};

}  // namespace lumen
