// The program's build settings, read from the file given with --config. The defaults point at a
// backend on loopback; nothing secret is built in, so the shared client word must come from
// the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.h"
#include "platform/result.h"

namespace lumen {

struct AppConfiguration {
    /// Candidate game servers, base URLs without a trailing slash: index 0 the primary server,
    /// index 1 the global one.
    std::vector<std::string> possibleServerLinks{"http://127.0.0.1:8080", "http://127.0.0.1:8081"};
    /// Root of the asset folders under {server}/assets.
    std::string assetPathRoot = "/release/lumenhall/";
    /// The shared client word sent as "syncmess" and keying the earn signature.
    std::string syncMess;
    /// Rewarded-ad network: application key and ad unit.
    std::string adAppKey;
    std::string adUnitId;
    std::string supportMail = "support@lumenhall.invalid";
    /// The application's page in the app store (the update screen opens it).
    std::string appStoreUrl;

    /// Reads the file (a relative path is taken from the working folder); keys it lacks keep
    /// their defaults, then Normalize runs and what it mended is logged as warnings. Fails when
    /// the file cannot be read or is not a JSON object.
    static Result<AppConfiguration> Load(std::string_view path);

    /// Mends what would break callers: two server links at least (missing ones from the
    /// defaults), no trailing "/" on them. Returns what it mended, for the log.
    std::vector<std::string> Normalize();
    /// What the program should warn about (a missing client word, links that are not web
    /// addresses). Never contains a secret.
    std::vector<std::string> Problems() const;
};

LUMEN_RECORD(AppConfiguration, possibleServerLinks, assetPathRoot, syncMess, adAppKey, adUnitId, supportMail,
             appStoreUrl)

}  // namespace lumen
