/*
 * Accepts TCP connections and answers API calls, sign-in pages and asset downloads over HTTP. Bind
 * opens the listening socket and has to succeed before Listen, which then runs the network loop
 * until Stop. Accept checks a new peer against the connection caps and gives it to a Connection,
 * which reads a request, posts it to the worker pool (the health check aside) and writes the
 * answer. Route runs on a worker and returns a Reply, while the socket is handled on the
 * connection's own strand. The counts behind Admit and Leave are shared by all connections and
 * guarded by a mutex.
 */
#include "backend/http_frontend.h"

// [SECTION] Helpers  [SECTION] Assets  [SECTION] Routes  [SECTION] Connections  [SECTION] Server
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "backend/form_fields.h"
#include "platform/debug_log.h"
#include "platform/http_client.h"

namespace lumen::backend {
namespace {

namespace fs = std::filesystem;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// [SECTION] Helpers

constexpr const char* kJson = "application/json; charset=utf-8";

std::string EnvelopeText(const ResponseData& response) { return RecordToJsonText(response); }

// Replaces both kinds of quote too, so the result can stand inside an attribute as well as in
// text. One pass over the input keeps the ampersands it writes from being escaped again: "a&b"
// becomes "a&amp;b".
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

// Text that is empty or all whitespace gives an empty string.
std::string Trim(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass through
// untouched.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

// Goes by the extension in any case, so "A.PNG" is image/png. A missing or unlisted extension is
// sent as plain bytes.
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

// Compares the paths as text without touching the disk, so both must be canonical already. With
// root /c, /c/a/b gives "a/b" and passes, /d gives "../d" and fails, and /c itself gives "." and
// fails. Whole path elements are compared, so a file named "..x" is not mistaken for a step up.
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
    // symlink_status looks at the link itself, so a link counts as found here even when its target
    // does not exist; ResolveAsset judges where it leads.
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    std::string wanted = Lower(name);
    std::vector<fs::path> matches;
    // A read error ends the loop quietly, and the names gathered so far are still used.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (Lower(it->path().filename().string()) == wanted) matches.push_back(it->path());
    }
    if (matches.empty()) return std::nullopt;
    // Directory order is unspecified; sorting makes the same request give the same file when
    // "A.txt" and "a.txt" both match "A.TXT".
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

// The kind is used twice, for issuing the token and as the type in the link back to the game, so
// the two agree.
struct SignInPage {
    const char* path;
    const char* kind;
    const char* title;
};
constexpr SignInPage kSignInPages[] = {
    {"/login/vkauth.html", "vk", "VK sign-in (local)"},
    {"/login/gplayauth.html", "gplay", "Google Play sign-in (local)"},
};

// Compared with the id's size in bytes after trimming: 100 letters of two bytes each make 200 and
// bring the form back.
constexpr size_t kMaxExternalIdLength = 128;

}  // namespace

// [SECTION] Assets

std::optional<fs::path> HttpFrontend::ResolveAsset(const fs::path& contentDir, std::string_view relative) {
    // A zero byte would cut the name short in system calls, and a backslash separates folders on
    // some platforms, so neither gets as far as the walk below.
    if (relative.empty() || relative.find('\0') != std::string_view::npos ||
        relative.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    std::error_code ec;
    // Links in the root are resolved here because the final target is resolved too; otherwise a
    // content folder reached through a link would fail the IsInside comparison.
    fs::path root = fs::weakly_canonical(contentDir, ec);
    if (ec) return std::nullopt;

    fs::path current = root;
    fs::path request(relative);
    bool first = true;
    for (const fs::path& part : request) {
        std::string name = part.string();
        // Skipping the root part matters: joining "/" to a folder would discard the folder and
        // restart at the top of the disk. These parts leave `first` set, so "./server/x" is still
        // refused at "server".
        if (name.empty() || name == "/" || name == ".") continue;
        if (name == "..") return std::nullopt;
        // The server's own catalogues (prices, promo codes) are not content.
        if (first && Lower(name) == "server") return std::nullopt;
        first = false;
        // The walk goes one folder at a time so that each part may match in another case, as when
        // "Data/Items.JSON" finds data/items.json.
        auto entry = FindEntry(current, name);
        if (!entry) return std::nullopt;
        current = *entry;
    }
    // The walk checked names only; this follows the links among them, so a link that leads out of
    // the content folder is refused.
    fs::path target = fs::weakly_canonical(current, ec);
    if (ec || !IsInside(root, target)) return std::nullopt;
    // Repeats the check on the resolved path, since a link with a harmless name can point into the
    // server folder.
    fs::path inside = target.lexically_relative(root);
    if (inside.begin() != inside.end() && Lower(inside.begin()->string()) == "server") return std::nullopt;
    // Folders end here: there are no listings and no index files.
    if (!fs::is_regular_file(target, ec)) return std::nullopt;
    return target;
}

// [SECTION] Routes

namespace {

/// What a route answers: a text, or a file sent as the body.
struct Reply {
    http::status status = http::status::ok;
    std::string contentType = "text/plain";
    std::string body;
    // When set, Write sends this file and ignores the body. It is opened there, after the worker
    // has finished.
    std::optional<fs::path> file;
    bool noStore = false;
};

Reply Text(http::status status, std::string body, std::string contentType = "text/plain") {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

/// "/api/earnData.php" → "earnData"; none for any other path.
std::optional<std::string> ApiEndpoint(std::string_view path) {
    constexpr std::string_view prefix = "/api/";
    constexpr std::string_view suffix = ".php";
    // The name needs at least one letter: "/api/.php" is 9 characters, exactly the prefix of 5
    // plus the suffix of 4, and gives none. For "/api/earnData.php", 17 characters, the name is
    // the 8 characters from position 5.
    if (path.size() <= prefix.size() + suffix.size() || path.substr(0, prefix.size()) != prefix ||
        path.substr(path.size() - suffix.size()) != suffix) {
        return std::nullopt;
    }
    std::string_view name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    for (char c : name) {
        // Letters alone are accepted, so no slash, dot or digit reaches the service or the error
        // text that repeats the name.
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::nullopt;
    }
    return std::string(name);
}

// Bodies of anything but a POST to the API.
constexpr size_t kOtherBodyBytes = 64 * 1024;

bool IsRead(http::verb method) { return method == http::verb::get || method == http::verb::head; }

}  // namespace

class HttpFrontend::Impl {
public:
    // Members are initialised in the order of their declaration, so settings_ has to stay declared
    // ahead of ioc_ and workers_, which read it. A setting of 0 threads is raised to 1, or queued
    // requests would never run.
    Impl(GameService& service, FrontendSettings settings)
        : service_(service),
          settings_(std::move(settings)),
          ioc_(int(std::max<size_t>(1, settings_.ioThreads))),
          acceptRetry_(ioc_),
          workers_(std::max<size_t>(1, settings_.threads)) {}

    // [SECTION] Routes (run on the workers)

    Reply Route(http::verb method, std::string_view target, const std::string& body, const std::string& address) {
        // The query is cut off before decoding, so an encoded question mark remains part of the
        // path. Without a query, npos makes substr take the whole target.
        size_t question = target.find('?');
        std::string path = *UrlDecode(target.substr(0, question), PlusSign::Literal);
        std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

        if (auto endpoint = ApiEndpoint(path)) {
            // Dispatch answers the plain health path first, but it compares the raw target.
            // "/api/health.php?x=1" does not end in ".php" there, so it comes through the workers
            // to this line.
            if (*endpoint == "health" && (IsRead(method) || method == http::verb::post)) {
                return Text(http::status::ok, "ok");
            }
            // An API path ends here for every method and never falls through to the pages or the
            // assets.
            if (method != http::verb::post) return Text(http::status::not_found, "");
            return Api(*endpoint, body, address);
        }
        if (!IsRead(method)) return Text(http::status::not_found, "");
        for (const SignInPage& page : kSignInPages) {
            if (path == page.path) return SignIn(page, DecodeForm(query));
        }
        constexpr std::string_view assets = "/assets/";
        // The strict comparison leaves "/assets/" alone, with no file named, to the 404 below.
        if (path.size() > assets.size() && std::string_view(path).substr(0, assets.size()) == assets) {
            return Asset(path.substr(assets.size()));
        }
        return Text(http::status::not_found, "");
    }

    // A refusal by the service still travels with status 200, its reason in the envelope's error;
    // 404 is kept for names the service does not have. The log is tested first because it has its
    // own entry point, which takes no client address.
    Reply Api(const std::string& endpoint, const std::string& body, const std::string& address) {
        FormFields form = DecodeForm(body);
        ResponseData response;
        http::status status = http::status::ok;
        if (endpoint == "log") {
            response = service_.HandleLog(form);
        } else if (service_.HasEndpoint(endpoint)) {
            response = service_.Handle(endpoint, form, address);
        } else {
            status = http::status::not_found;
            response.error = "unknown endpoint " + endpoint;
        }
        return Text(status, EnvelopeText(response), kJson);
    }

    Reply SignIn(const SignInPage& page, const FormFields& query) {
        const std::string* userField = FindField(query, "user");
        std::string user = userField ? Trim(*userField) : std::string();
        std::ostringstream html;
        html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << page.title << "</title>";
        const bool usable = !user.empty() && user.size() <= kMaxExternalIdLength;
        const std::string token = usable ? service_.IssueSignInToken(page.kind, user) : std::string();
        // One test covers a first visit without an id, a blank or overlong id, and an id for which
        // no token is issued. Each shows the form again with status 200.
        if (token.empty()) {
            html << "</head><body><h1>" << page.title << "</h1>\n"
                 << "<form method=\"get\" action=\"" << page.path << "\">"
                 << "<label>Account id <input name=\"user\" maxlength=\"" << kMaxExternalIdLength
                 << "\" autofocus></label> <button type=\"submit\">Sign in</button></form>\n</body></html>\n";
            return Text(http::status::ok, html.str(), "text/html; charset=utf-8");
        }
        // Two layers of encoding, in this order: the token is URL-encoded as a value in the query,
        // then the whole link is HTML-escaped for the attributes, which turns the "&" before
        // "type" into "&amp;".
        std::string link = settings_.deepLinkScheme + "://oauth?id=" + UrlEncode(token) + "&type=" + page.kind;
        std::string escaped = HtmlEscape(link);
        html << "<meta http-equiv=\"refresh\" content=\"0;url=" << escaped << "\"></head><body>\n"
             << "<p>Signed in as " << HtmlEscape(user) << ".</p>\n"
             << "<p><a id=\"return\" href=\"" << escaped << "\">Return to the game</a></p>\n</body></html>\n";
        Reply reply = Text(http::status::ok, html.str(), "text/html; charset=utf-8");
        // The page carries a sign-in token, so a cache must not keep it and hand it out again.
        reply.noStore = true;
        return reply;
    }

    // The type comes from the file found on disk, not from the spelling the client asked for.
    Reply Asset(const std::string& relative) {
        auto path = ResolveAsset(settings_.contentDir, relative);
        if (!path) return Text(http::status::not_found, "not found");
        Reply reply;
        reply.file = *path;
        reply.contentType = ContentType(*path);
        return reply;
    }

    // Called once the header is read, before decoding. The query is ignored, so "/api/log.php?x=1"
    // gets the log's limit, but a percent-encoded spelling of that path gets the ordinary one.
    size_t BodyLimit(http::verb method, std::string_view target) const {
        if (method != http::verb::post) return kOtherBodyBytes;
        return target.substr(0, target.find('?')) == "/api/log.php" ? settings_.maxLogBodyBytes
                                                                    : settings_.maxBodyBytes;
    }

    /// The peer, or for a trusted proxy the last address its X-Forwarded-For names (the one it
    /// added itself; earlier ones come from the client and prove nothing).
    std::string ClientAddress(const std::string& peer, const http::request<http::string_body>& request) const {
        if (std::find(settings_.trustedProxies.begin(), settings_.trustedProxies.end(), peer) ==
            settings_.trustedProxies.end()) {
            return peer;
        }
        std::string_view forwarded = request["X-Forwarded-For"];
        size_t comma = forwarded.rfind(',');
        std::string last = Trim(comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1));
        beast::error_code ec;
        net::ip::address address = net::ip::make_address(last, ec);
        // A header that is absent, or whose last entry is not a bare address, leaves the peer's
        // own. Printing the parsed address again gives one spelling for different ways of writing
        // it.
        return ec ? peer : address.to_string();
    }

    // [SECTION] Connection counts

    /// Counts a new connection; false when its address (or the server) is at its cap.
    bool Admit(const std::string& address) {
        std::lock_guard lock(countsMutex_);
        // The lookup creates an entry with count 0 for a new address; a refusal removes it again,
        // so the map holds just the addresses with open connections and cannot grow from refused
        // ones.
        size_t& count = perAddress_[address];
        bool addressFull = count >= settings_.maxConnectionsPerAddress;
        if (addressFull || total_ >= settings_.maxConnections) {
            if (count == 0) perAddress_.erase(address);
            // Said once per crossing, not once per refused connection.
            if (capped_.insert(addressFull ? address : std::string()).second) {
                DebugLog::Warning(addressFull ? "backend: " + address + " reached the cap of " +
                                                    std::to_string(settings_.maxConnectionsPerAddress) +
                                                    " connections per address; further connections are closed"
                                              : "backend: the server holds its cap of " +
                                                    std::to_string(settings_.maxConnections) +
                                                    " connections; further connections are closed");
            }
            return false;
        }
        ++count;
        ++total_;
        return true;
    }

    // Undoes one successful Admit, so it must run exactly once for each; the Connection destructor
    // sees to that.
    void Leave(const std::string& address) {
        std::lock_guard lock(countsMutex_);
        --total_;
        size_t left = 0;
        if (auto it = perAddress_.find(address); it != perAddress_.end()) {
            left = --it->second;
            if (left == 0) perAddress_.erase(it);
        }
        // Dropping below a cap forgets the warning, so the next crossing is logged again.
        if (left < settings_.maxConnectionsPerAddress) capped_.erase(address);
        if (total_ < settings_.maxConnections) capped_.erase(std::string());
    }

    // [SECTION] Accepting

    class Connection;
    void Accept();

    GameService& service_;
    FrontendSettings settings_;
    // The mutex and the counts must stay declared ahead of ioc_: destroying ioc_ drops its pending
    // handlers, and with them the last connections, whose destructors still call Leave.
    std::mutex countsMutex_;
    std::unordered_map<std::string, size_t> perAddress_;
    // Caps already warned about: the address for its own cap, std::string() for the server's,
    // which no address text can equal.
    std::unordered_set<std::string> capped_;
    size_t total_ = 0;
    // Atomic because Running may be asked from a thread other than the one inside Listen.
    std::atomic<bool> running_{false};
    // Destroyed in reverse: queued work first (it holds connections), then the network.
    net::io_context ioc_;
    std::optional<tcp::acceptor> acceptor_;
    net::steady_timer acceptRetry_;
    net::thread_pool workers_;
};

// [SECTION] Connections

/// One client connection: waits for a request, reads it whole within the deadline, has a
/// worker answer it, writes the answer, and waits again while the client keeps it alive.
class HttpFrontend::Impl::Connection : public std::enable_shared_from_this<Connection> {
public:
    // Made only after Admit has counted the address, since the destructor gives that place back.
    Connection(Impl& server, tcp::socket socket, std::string address)
        : server_(server), stream_(std::move(socket)), address_(std::move(address)) {}
    // Runs when the last handler holding the connection is gone. The pending operation's handler
    // is what keeps it alive, so a path that starts no new operation ends it.
    ~Connection() { server_.Leave(address_); }

    void Start() { WaitForRequest(); }

private:
    const FrontendSettings& Settings() const { return server_.settings_; }

    void WaitForRequest() {
        // A client may send its next request before the last answer is out. Those bytes are here
        // already, and waiting for more could stall until the idle timeout.
        if (buffer_.size() > 0) return ReadHeader();
        // Idle: the request deadline starts with the first byte.
        stream_.expires_after(Settings().idleTimeout);
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t bytes) {
            if (ec) return self->Close();
            self->buffer_.commit(bytes);
            self->ReadHeader();
        });
    }

    void ReadHeader() {
        // A parser serves a single message, so each request gets a new one.
        parser_.emplace();
        parser_->header_limit(uint32_t(std::min<size_t>(Settings().maxHeaderBytes, UINT32_MAX)));
        // The parser measures a declared length against this as it reads the header; the
        // limit of the endpoint comes once the target is known.
        parser_->body_limit(std::max({Settings().maxBodyBytes, Settings().maxLogBodyBytes, kOtherBodyBytes}));
        // Set once for headers and body together: a client that sends a byte now and then
        // cannot keep the connection past it.
        stream_.expires_after(Settings().requestDeadline);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
        if (ec) return Fail(ec);
        const auto& request = parser_->get();
        size_t limit = server_.BodyLimit(request.method(), request.target());
        parser_->body_limit(limit);
        // The parser compared a declared length with the larger ceiling only, so the endpoint's
        // own limit is applied by hand. A chunked body declares no length; it is stopped by the
        // parser while reading and arrives in Fail.
        if (auto length = parser_->content_length(); length && *length > limit)
            return Refuse(http::status::payload_too_large);
        // Such a client holds its body back until told to go on. Answering after the length check
        // means that a body declared too large is refused before it is sent.
        if (beast::iequals(request[http::field::expect], "100-continue")) {
            auto interim =
                std::make_shared<http::response<http::empty_body>>(http::status::continue_, request.version());
            // async_write keeps a reference to the message, so the handler holds the shared
            // pointer until the write is done.
            http::async_write(stream_, *interim, [self = shared_from_this(), interim](beast::error_code error, size_t) {
                if (error) return self->Close();
                self->ReadBody();
            });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->Fail(ec);
            self->Dispatch();
        });
    }

    void Dispatch() {
        // The client is not charged for the time spent in the queue and the service; Send sets a
        // new limit for the answer.
        stream_.expires_never();
        auto request = std::make_shared<http::request<http::string_body>>(parser_->release());
        parser_.reset();
        // The health check answers at once: it measures the network, not the workers' queue.
        if (auto endpoint = ApiEndpoint(request->target()); endpoint && *endpoint == "health") {
            return Write(*request, Text(http::status::ok, "ok"));
        }
        // The service may block, and on a network thread that would hold up other connections. The
        // request is shared because the worker needs it for routing and Write needs its version,
        // method and keep-alive wish.
        net::post(server_.workers_, [self = shared_from_this(), request] {
            Reply reply = self->server_.Route(request->method(), request->target(), request->body(),
                                              self->server_.ClientAddress(self->address_, *request));
            // The stream may be used only on its strand, so the worker posts the answer back
            // instead of writing it.
            net::post(self->stream_.get_executor(),
                      [self, request, reply = std::move(reply)]() mutable { self->Write(*request, std::move(reply)); });
        });
    }

    void Write(const http::request<http::string_body>& request, Reply reply) {
        bool keepAlive = request.keep_alive();
        bool head = request.method() == http::verb::head;
        unsigned version = request.version();
        if (reply.file) {
            beast::error_code ec;
            http::file_body::value_type file;
            file.open(reply.file->c_str(), beast::file_mode::scan, ec);
            // The file was there when the path was resolved but may have gone since, so this is a
            // 500 and not a 404.
            if (ec) return Send(MakeText(Text(http::status::internal_server_error, ""), version, keepAlive, head));
            // HEAD opens the file too, for its size: the answer must declare the length a GET
            // would have, with no body.
            if (head) {
                auto message = MakeHeader<http::empty_body>(reply, version, keepAlive);
                message->content_length(file.size());
                return Send(std::move(message));
            }
            auto message = MakeHeader<http::file_body>(reply, version, keepAlive);
            message->body() = std::move(file);
            message->prepare_payload();
            return Send(std::move(message));
        }
        Send(MakeText(reply, version, keepAlive, head));
    }

    template <class Body>
    static std::shared_ptr<http::response<Body>> MakeHeader(const Reply& reply, unsigned version, bool keepAlive) {
        auto message = std::make_shared<http::response<Body>>(reply.status, version);
        message->set(http::field::content_type, reply.contentType);
        if (reply.noStore) message->set(http::field::cache_control, "no-store");
        message->keep_alive(keepAlive);
        return message;
    }

    static std::shared_ptr<http::response<http::string_body>> MakeText(const Reply& reply, unsigned version,
                                                                       bool keepAlive, bool head) {
        auto message = MakeHeader<http::string_body>(reply, version, keepAlive);
        if (head) {
            // For a body of "ok" a HEAD answer says length 2 and sends nothing; prepare_payload
            // would declare 0.
            message->content_length(reply.body.size());
        } else {
            message->body() = reply.body;
            message->prepare_payload();
        }
        return message;
    }

    enum class After { Continue, Linger };

    template <class Message>
    void Send(std::shared_ptr<Message> message, After after = After::Continue) {
        stream_.expires_after(Settings().writeTimeout);
        // Decided by the answer, not the request: Refuse turns keep-alive off whatever the client
        // asked for.
        bool again = message->keep_alive();
        http::async_write(stream_, *message,
                          [self = shared_from_this(), message, again, after](beast::error_code ec, size_t) {
                              if (ec) return self->Close();
                              if (after == After::Linger) return self->Linger();
                              if (!again) return self->Close();
                              self->WaitForRequest();
                          });
    }

    /// Answers a request that will not be read on, then closes.
    void Refuse(http::status status) {
        // The number is HTTP/1.1, fixed because a request that failed to parse may have no usable
        // version.
        auto message = std::make_shared<http::response<http::string_body>>(status, 11);
        message->set(http::field::content_type, "text/plain");
        message->body() = std::string(http::obsolete_reason(status));
        message->keep_alive(false);
        message->prepare_payload();
        Send(std::move(message), After::Linger);
    }

    /// Closing with the rest of a refused body unread would reset the connection, and the
    /// client, still sending, would never read the answer: read and drop what comes for a
    /// while, then close.
    void Linger() {
        beast::error_code ec;
        // Closing just the sending side tells the client that the answer is complete while its
        // remaining bytes can still be read.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        // Set once and not renewed by Drain, so a client that keeps sending is cut off in the end.
        // A request deadline of 3 seconds gives 3; one of 30 gives 5.
        stream_.expires_after(std::min<std::chrono::milliseconds>(Settings().requestDeadline, std::chrono::seconds(5)));
        Drain();
    }

    void Drain() {
        // Nothing read here is committed, so the buffer stays at one block however much arrives.
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(64 * 1024), [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->Close();
            self->Drain();
        });
    }

    // Limits get their own status, a connection that is gone gets no answer, and what remains is
    // treated as a malformed request.
    void Fail(beast::error_code ec) {
        if (ec == http::error::body_limit) return Refuse(http::status::payload_too_large);
        if (ec == http::error::header_limit) return Refuse(http::status::request_header_fields_too_large);
        // The deadline passed (the stream closed the socket already), or the client went.
        if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
            ec == net::error::operation_aborted || ec == net::error::connection_reset) {
            return Close();
        }
        Refuse(http::status::bad_request);
    }

    void Close() {
        // Errors are dropped: after a timeout the socket is closed already. No operation is
        // started, so the connection is freed once the current handler returns.
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.close();
    }

    Impl& server_;
    beast::tcp_stream stream_;
    std::string address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

namespace {

// An IPv4 client on an IPv6 socket shows up as a mapped address. Unwrapping it lets it match a
// trusted proxy written in IPv4 form and share one connection count.
std::string AddressText(const tcp::endpoint& endpoint) {
    net::ip::address address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
    }
    return address.to_string();
}

}  // namespace

// [SECTION] Server

void HttpFrontend::Impl::Accept() {
    // The new socket gets a strand of its own, which keeps one connection's handlers from
    // overlapping when several threads run the loop. The next accept starts only from this handler
    // or the retry timer, so a single one is pending at a time.
    acceptor_->async_accept(net::make_strand(ioc_), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !acceptor_->is_open()) return;
        if (ec) {
            // Out of descriptors, most likely: try again shortly rather than spin.
            DebugLog::Error("backend: cannot accept a connection: " + ec.message());
            acceptRetry_.expires_after(std::chrono::milliseconds(50));
            acceptRetry_.async_wait([this](beast::error_code) { Accept(); });
            return;
        }
        beast::error_code peerError;
        tcp::endpoint peer = socket.remote_endpoint(peerError);
        if (!peerError) {
            std::string address = AddressText(peer);
            // A refused socket is closed by its destructor when this handler ends, without an
            // answer.
            if (Admit(address)) {
                socket.set_option(tcp::no_delay(true), peerError);
                std::make_shared<Connection>(*this, std::move(socket), std::move(address))->Start();
            }
        }
        Accept();
    });
}

HttpFrontend::HttpFrontend(GameService& service, FrontendSettings settings)
    : impl_(std::make_unique<Impl>(service, std::move(settings))) {}

// Queued requests are dropped and running ones awaited, since they use the service and this
// object. Stop does not wait for Listen, so the caller must have seen Listen return before
// destroying the object.
HttpFrontend::~HttpFrontend() {
    Stop();
    impl_->workers_.stop();
    impl_->workers_.join();
}

// Tries the first resolved address only. Port 0 lets the system choose, which is why the port is
// read back from the socket and returned. Clients can connect from here on, but they wait in the
// backlog until Listen starts accepting.
std::optional<int> HttpFrontend::Bind(const std::string& host, int port) {
    beast::error_code ec;
    tcp::resolver resolver(impl_->ioc_);
    auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
    if (ec || endpoints.empty()) return std::nullopt;
    tcp::endpoint endpoint = endpoints.begin()->endpoint();
    tcp::acceptor acceptor(impl_->ioc_);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    // The system's largest backlog: many clients connect at once after a restart.
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return std::nullopt;
    int bound = acceptor.local_endpoint(ec).port();
    if (ec) return std::nullopt;
    // Stored only after every step has succeeded; on failure the local acceptor closes itself and
    // acceptor_ is left as it was.
    impl_->acceptor_.emplace(std::move(acceptor));
    return bound;
}

// Blocks the caller, which serves as one of the network threads. Returns false at once without a
// successful Bind.
bool HttpFrontend::Listen() {
    if (!impl_->acceptor_) return false;
    impl_->running_ = true;
    // Posted before the loop starts because run returns when it has no work; afterwards the
    // pending accept keeps it going.
    net::post(impl_->ioc_, [impl = impl_.get()] { impl->Accept(); });
    std::vector<std::thread> others;
    // Starts at 1 because the calling thread counts: 3 network threads means 2 started here.
    for (size_t i = 1; i < std::max<size_t>(1, impl_->settings_.ioThreads); ++i) {
        others.emplace_back([impl = impl_.get()] { impl->ioc_.run(); });
    }
    impl_->ioc_.run();
    // After the join no network thread touches this object any more, which is what makes the
    // return of Listen a point the owner can rely on.
    for (auto& thread : others) thread.join();
    impl_->running_ = false;
    return true;
}

// May be called from any thread. The loop stays stopped, so a Listen that comes after it returns
// without serving.
void HttpFrontend::Stop() { impl_->ioc_.stop(); }

bool HttpFrontend::Running() const { return impl_->running_; }

}  // namespace lumen::backend
