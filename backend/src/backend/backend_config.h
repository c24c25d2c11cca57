// Settings of lumen-backend serve: from the command line, else from a JSON config file
// (keys as the field names), else the defaults here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/json_record.h"
#include "platform/result.h"

namespace lumen::backend {

/// The failed-login throttle of accounts or of client addresses (see ThrottlePolicy).
struct LoginThrottleConfig {
    int32_t freeFailures = 3;
    int32_t firstDelaySeconds = 1;
    int32_t lockoutFailures = 10;
    int32_t lockoutSeconds = 900;
    int32_t forgetAfterSeconds = 3600;
};
LUMEN_RECORD(LoginThrottleConfig, freeFailures, firstDelaySeconds, lockoutFailures, lockoutSeconds, forgetAfterSeconds)

struct BackendConfig {
    std::string host = "127.0.0.1";
    int32_t port = 8080;
    std::string db = "lumen-backend.db";
    std::string content = "content";
    std::string clientWord;
    /// Empty: kept in "{db}.secret" beside the database, made on first start.
    std::string serverSecret;
    std::string assetRoot = "release/lumenhall";
    int32_t threads = 32;
    int32_t signInTokenLifetimeSeconds = 600;
    std::string deepLinkScheme = "lumen";
    int32_t requestDeadlineMs = 10000;
    int32_t idleTimeoutMs = 5000;
    int32_t maxConnectionsPerAddress = 256;
    int32_t maxBodyBytes = 16 * 1024 * 1024;
    int32_t maxLogBodyBytes = 256 * 1024;
    LoginThrottleConfig accountLogins;
    LoginThrottleConfig addressLogins{20, 1, 100, 900, 3600};
    std::vector<std::string> trustedProxies;
    /// Config only, for load tests: every signed earn is applied as sent (no economy rules).
    bool openEarns = false;
    /// For tests: the server's time is read from this file (see ClockFromFile); empty: the system's.
    std::string clockFile;
};
LUMEN_RECORD(BackendConfig, host, port, db, content, clientWord, serverSecret, assetRoot, threads,
             signInTokenLifetimeSeconds, deepLinkScheme, requestDeadlineMs, idleTimeoutMs, maxConnectionsPerAddress,
             maxBodyBytes, maxLogBodyBytes, accountLogins, addressLogins, trustedProxies, openEarns, clockFile)

/// Reads a config file; "db" and "content" given there are taken relative to its folder.
Result<BackendConfig> LoadBackendConfig(const std::filesystem::path& path, BackendConfig defaults = {});

/// The secret in "{db}.secret", made (readable by the owner only) when missing.
Result<std::string> LoadOrCreateSecretFile(const std::filesystem::path& path);

}  // namespace lumen::backend
