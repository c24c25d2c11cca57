// Settings of lumen-backend serve: from the command line, else from a JSON config file
// (keys as the field names), else the defaults here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/json_record.h"
#include "platform/result.h"

namespace lumen::backend {

struct BackendConfig {
    std::string host = "127.0.0.1";
    int32_t port = 8080;
    std::string db = "lumen-backend.db";
    std::string content = "content";
    std::string clientWord;
    /// Empty: kept in "{db}.secret" beside the database, made on first start.
    std::string serverSecret;
    std::string assetRoot = "release/lumenhall";
    int32_t threads = 128;
    int32_t signInTokenLifetimeSeconds = 600;
    std::string deepLinkScheme = "lumen";
};
LUMEN_RECORD(BackendConfig, host, port, db, content, clientWord, serverSecret, assetRoot, threads,
             signInTokenLifetimeSeconds, deepLinkScheme)

/// Reads a config file; "db" and "content" given there are taken relative to its folder.
Result<BackendConfig> LoadBackendConfig(const std::filesystem::path& path, BackendConfig defaults = {});

/// The secret in "{db}.secret", made (readable by the owner only) when missing.
Result<std::string> LoadOrCreateSecretFile(const std::filesystem::path& path);

}  // namespace lumen::backend
