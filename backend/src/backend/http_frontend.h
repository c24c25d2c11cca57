// The game server over HTTP: POST /api/<endpoint>.php, log.php, health.php, the sign-in
// pages under /login/ and the content folder under /assets/.
//
// Event-driven: a few threads serve every connection, so slow or idle clients cost a socket and
// a little memory, not a thread; the game requests themselves run on a pool of workers. Every
// request, headers and body, must arrive within a deadline, and each client address may hold
// only so many connections.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/game_service.h"

namespace lumen::backend {

struct FrontendSettings {
    std::filesystem::path contentDir;
    /// The sign-in pages send the browser to "{scheme}://oauth?id=...&type=...".
    std::string deepLinkScheme = "lumen";
    /// Workers that run the game requests (storage and signature work).
    size_t threads = 32;
    /// Threads that serve the connections.
    size_t ioThreads = 2;
    /// Request bodies: any endpoint but log.php (client data and profiles of a few MB arrive
    /// percent-encoded, up to three bytes each), and log.php (64 KB of event data).
    size_t maxBodyBytes = 16 * 1024 * 1024;
    size_t maxLogBodyBytes = 256 * 1024;
    size_t maxHeaderBytes = 16 * 1024;
    /// A whole request, headers and body, must arrive within this once its first byte has.
    std::chrono::milliseconds requestDeadline{10000};
    /// A kept-alive connection may wait this long for its next request.
    std::chrono::milliseconds idleTimeout{5000};
    std::chrono::milliseconds writeTimeout{30000};
    /// Connections one client address may hold open at once; more are closed as they come.
    size_t maxConnectionsPerAddress = 256;
    size_t maxConnections = 16384;
    /// Proxies (load balancers) whose X-Forwarded-For names the client: for requests through
    /// them the failed-login throttle counts the address the proxy saw. Connection caps stay
    /// on the proxy's own address.
    std::vector<std::string> trustedProxies;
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
    /// Safe from any thread, also before Listen (which then returns at once).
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
