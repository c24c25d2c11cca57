/*
 * Builds the backend's settings from a JSON file laid over given defaults, and keeps a generated
 * secret in a file so that later starts reuse it. Both functions report trouble as a Failure.
 */
#include "backend/backend_config.h"

#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "backend/keyring.h"
#include "storage/storage.h"

namespace lumen::backend {
namespace fs = std::filesystem;

Result<BackendConfig> LoadBackendConfig(const fs::path& path, BackendConfig defaults) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Failure{"config: cannot read " + path.string()};
    std::stringstream text;
    text << in.rdbuf();
    auto json = ParseJson(text.str());
    if (!json || !json->is_object()) return Failure{"config: " + path.string() + " is not a JSON object"};
    BackendConfig config = defaults;
    from_json(*json, config);
    fs::path base = path.parent_path();
    // Only a path the file itself gives is rebased, so a default stays as passed in. "x.db" in
    // /etc/a/c.json becomes /etc/a/x.db; a Postgres URL would count as a relative path, hence the
    // check.
    if (json->contains("db") && !IsPostgresUrl(config.db) && fs::path(config.db).is_relative()) {
        config.db = (base / config.db).string();
    }
    if (json->contains("content") && fs::path(config.content).is_relative()) {
        config.content = (base / config.content).string();
    }
    return config;
}

Result<std::string> LoadOrCreateSecretFile(const fs::path& path) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string secret;
            std::getline(in, secret);
            // An empty first line counts as no secret, and a new one is made.
            if (!secret.empty()) return secret;
        }
    }
    std::string secret = Keyring::NewSecret();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return Failure{"config: cannot write " + path.string()};
    std::string line = secret + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    // close comes first in the condition so the descriptor is released even after a short write.
    ok = ::close(fd) == 0 && ok;
    if (!ok) return Failure{"config: cannot write " + path.string()};
    return secret;
}

}  // namespace lumen::backend
