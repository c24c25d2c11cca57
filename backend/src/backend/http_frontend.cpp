#include "backend/http_frontend.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <sys/socket.h>

#include <httplib.h>

#include "backend/form_fields.h"
#include "platform/debug_log.h"
#include "platform/http_client.h"

namespace lumen::backend {
namespace {

namespace fs = std::filesystem;

constexpr const char* kJson = "application/json; charset=utf-8";

std::string EnvelopeText(const ResponseData& response) { return RecordToJsonText(response); }

std::string HtmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Trim(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

std::string ContentType(const fs::path& path) {
    std::string ext = Lower(path.extension().string());
    if (ext == ".json") return "application/json";
    if (ext == ".tsv") return "text/tab-separated-values; charset=utf-8";
    if (ext == ".ink" || ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".wav") return "audio/wav";
    return "application/octet-stream";
}

bool IsInside(const fs::path& root, const fs::path& target) {
    fs::path relative = target.lexically_relative(root);
    if (relative.empty()) return false;
    auto first = relative.begin();
    return first != relative.end() && *first != ".." && *first != ".";
}

/// Finds `name` in `dir`, exactly or else ignoring case (the first match in name order).
std::optional<fs::path> FindEntry(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    fs::path exact = dir / name;
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    std::string wanted = Lower(name);
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (Lower(it->path().filename().string()) == wanted) matches.push_back(it->path());
    }
    if (matches.empty()) return std::nullopt;
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

struct SignInPage {
    const char* path;
    const char* kind;
    const char* title;
};
constexpr SignInPage kSignInPages[] = {
    {"/login/vkauth.html", "vk", "VK sign-in (local)"},
    {"/login/gplayauth.html", "gplay", "Google Play sign-in (local)"},
};

constexpr size_t kMaxExternalIdLength = 128;

}  // namespace

std::optional<fs::path> HttpFrontend::ResolveAsset(const fs::path& contentDir, std::string_view relative) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos ||
        relative.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    std::error_code ec;
    fs::path root = fs::weakly_canonical(contentDir, ec);
    if (ec) return std::nullopt;

    fs::path current = root;
    fs::path request(relative);
    bool first = true;
    for (const fs::path& part : request) {
        std::string name = part.string();
        if (name.empty() || name == "/" || name == ".") continue;
        if (name == "..") return std::nullopt;
        // The server's own catalogues (prices, promo codes) are not content.
        if (first && Lower(name) == "server") return std::nullopt;
        first = false;
        auto entry = FindEntry(current, name);
        if (!entry) return std::nullopt;
        current = *entry;
    }
    fs::path target = fs::weakly_canonical(current, ec);
    if (ec || !IsInside(root, target)) return std::nullopt;
    fs::path inside = target.lexically_relative(root);
    if (inside.begin() != inside.end() && Lower(inside.begin()->string()) == "server") return std::nullopt;
    if (!fs::is_regular_file(target, ec)) return std::nullopt;
    return target;
}

class HttpFrontend::Impl {
public:
    Impl(GameService& service, FrontendSettings settings) : service_(service), settings_(std::move(settings)) {
        size_t threads = std::max<size_t>(1, settings_.threads);
        server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
        server_.set_payload_max_length(settings_.maxBodyBytes);
        server_.set_read_timeout(10, 0);
        server_.set_write_timeout(10, 0);
        // A worker serves one connection at a time, so idle keep-alive connections are let go
        // soon: otherwise a few hundred idle clients hold every worker.
        server_.set_keep_alive_timeout(1);
        // Answers are small: send them at once instead of waiting for the client's ACK.
        server_.set_tcp_nodelay(true);
        // The listening socket is kept so its backlog can be raised after the bind: the
        // library's own backlog of 5 drops connections when many clients connect at once.
        server_.set_socket_options([this](socket_t sock) {
            httplib::default_socket_options(sock);
            listenSocket_ = sock;
        });

        server_.Post(R"(/api/([A-Za-z]+)\.php)", [this](const httplib::Request& req, httplib::Response& res) {
            Api(req.matches[1].str(), req, res);
        });
        // HEAD is answered by the GET handlers.
        server_.Get(R"(/api/health\.php)",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        for (const SignInPage& page : kSignInPages) {
            server_.Get(page.path,
                        [this, &page](const httplib::Request& req, httplib::Response& res) { SignIn(page, req, res); });
        }
        server_.Get(R"(/assets/(.+))",
                    [this](const httplib::Request& req, httplib::Response& res) { Asset(req.matches[1].str(), res); });
    }

    void Api(const std::string& endpoint, const httplib::Request& req, httplib::Response& res) {
        if (endpoint == "health") {
            res.set_content("ok", "text/plain");
            return;
        }
        FormFields form = DecodeForm(req.body);
        ResponseData response;
        if (endpoint == "log") {
            response = service_.HandleLog(form);
        } else if (service_.HasEndpoint(endpoint)) {
            response = service_.Handle(endpoint, form);
        } else {
            res.status = 404;
            response.error = "unknown endpoint " + endpoint;
        }
        res.set_content(EnvelopeText(response), kJson);
    }

    void SignIn(const SignInPage& page, const httplib::Request& req, httplib::Response& res) {
        std::string user = req.has_param("user") ? Trim(req.get_param_value("user")) : std::string();
        std::ostringstream html;
        html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << page.title << "</title>";
        const bool usable = !user.empty() && user.size() <= kMaxExternalIdLength;
        const std::string token = usable ? service_.IssueSignInToken(page.kind, user) : std::string();
        if (token.empty()) {
            html << "</head><body><h1>" << page.title << "</h1>\n"
                 << "<form method=\"get\" action=\"" << page.path << "\">"
                 << "<label>Account id <input name=\"user\" maxlength=\"" << kMaxExternalIdLength
                 << "\" autofocus></label> <button type=\"submit\">Sign in</button></form>\n</body></html>\n";
            res.set_content(html.str(), "text/html; charset=utf-8");
            return;
        }
        std::string link = settings_.deepLinkScheme + "://oauth?id=" + UrlEncode(token) + "&type=" + page.kind;
        std::string escaped = HtmlEscape(link);
        html << "<meta http-equiv=\"refresh\" content=\"0;url=" << escaped << "\"></head><body>\n"
             << "<p>Signed in as " << HtmlEscape(user) << ".</p>\n"
             << "<p><a id=\"return\" href=\"" << escaped << "\">Return to the game</a></p>\n</body></html>\n";
        res.set_header("Cache-Control", "no-store");
        res.set_content(html.str(), "text/html; charset=utf-8");
    }

    void Asset(const std::string& relative, httplib::Response& res) {
        auto path = ResolveAsset(settings_.contentDir, relative);
        if (!path) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        std::ifstream in(*path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in.good() && !in.eof()) {
            res.status = 500;
            return;
        }
        res.set_content(bytes.str(), ContentType(*path));
    }

    void RaiseBacklog() {
        if (listenSocket_ != INVALID_SOCKET) ::listen(listenSocket_, SOMAXCONN);
    }

    GameService& service_;
    FrontendSettings settings_;
    httplib::Server server_;
    socket_t listenSocket_ = INVALID_SOCKET;
};

HttpFrontend::HttpFrontend(GameService& service, FrontendSettings settings)
    : impl_(std::make_unique<Impl>(service, std::move(settings))) {}

HttpFrontend::~HttpFrontend() = default;

std::optional<int> HttpFrontend::Bind(const std::string& host, int port) {
    if (port == 0) {
        int bound = impl_->server_.bind_to_any_port(host);
        if (bound <= 0) return std::nullopt;
        impl_->RaiseBacklog();
        return bound;
    }
    if (!impl_->server_.bind_to_port(host, port)) return std::nullopt;
    impl_->RaiseBacklog();
    return port;
}

bool HttpFrontend::Listen() { return impl_->server_.listen_after_bind(); }

void HttpFrontend::Stop() { impl_->server_.stop(); }

bool HttpFrontend::Running() const { return impl_->server_.is_running(); }

}  // namespace lumen::backend
