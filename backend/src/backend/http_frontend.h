// The game server over HTTP: POST /api/<endpoint>.php, log.php, health.php, the sign-in
// pages under /login/ and the content folder under /assets/.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "backend/game_service.h"

namespace lumen::backend {

struct FrontendSettings {
    std::filesystem::path contentDir;
    /// The sign-in pages send the browser to "{scheme}://oauth?id=...&type=...".
    std::string deepLinkScheme = "lumen";
    /// Worker threads; each serves one connection at a time.
    size_t threads = 128;
    size_t maxBodyBytes = 16 * 1024 * 1024;
};

class HttpFrontend {
public:
    HttpFrontend(GameService& service, FrontendSettings settings);
    ~HttpFrontend();
    HttpFrontend(const HttpFrontend&) = delete;
    HttpFrontend& operator=(const HttpFrontend&) = delete;

    /// Binds the address; port 0 picks a free port. Returns the port, or none on failure.
    std::optional<int> Bind(const std::string& host, int port);
    /// Serves until Stop; false when it could not serve.
    bool Listen();
    /// Safe from any thread.
    void Stop();
    bool Running() const;

    /// The file that /assets/{relative} serves, if any: inside the content folder (links
    /// followed), not in its private "server" folder, a regular file. Components that do not
    /// exist as written are matched ignoring case, since clients ask for lower-case paths.
    static std::optional<std::filesystem::path> ResolveAsset(const std::filesystem::path& contentDir,
                                                             std::string_view relative);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumen::backend
