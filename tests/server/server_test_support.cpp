/*
 * Backs the server-client tests with a loopback HTTP server and a fixture that puts a real curl
 * client under the request layer. The server splits each body into decoded pairs, stores the
 * request and answers it on httplib's threads, so its list and handler share one mutex with the
 * test's calls. Callbacks arrive through the queue, which a test must pump to see an outcome.
 * TearDown releases the installations before the clients beneath them.
 */
#include "server_test_support.h"

#include "platform/http_client.h"
#include "server/link_manager.h"
#include "server/server_environment.h"

namespace lumen::testing {
namespace {

std::string Decode(const std::string& text) { return *UrlDecode(text); }

}  // namespace

FormFields ParseForm(const std::string& body) {
    FormFields form;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        // The last pair has no '&' after it and runs to the end. In "a=1&b=2", 7 long, pairs start
        // at 0 and 4, then start becomes 8 and the loop ends.
        if (end == std::string::npos) end = body.size();
        std::string pair = body.substr(start, end - start);
        size_t eq = pair.find('=');
        if (eq == std::string::npos) {
            form.emplace_back(Decode(pair), "");
        } else {
            // Splitting comes before decoding, so an encoded '&' or '=' stays inside its value.
            // Only the first '=' splits: "a=b=c" gives "a" and "b=c".
            form.emplace_back(Decode(pair.substr(0, eq)), Decode(pair.substr(eq + 1)));
        }
        start = end + 1;
    }
    return form;
}

FormFields OwnFields(const FormFields& form) {
    FormFields own;
    for (const auto& field : form) {
        if (field.first == "syncmess") break;
        own.push_back(field);
    }
    return own;
}

std::string FieldValue(const FormFields& form, const std::string& name) {
    for (const auto& [key, value] : form) {
        if (key == name) return value;
    }
    // A missing field reads the same as an empty one; FieldCount tells them apart.
    return {};
}

size_t FieldCount(const FormFields& form, const std::string& name) {
    size_t count = 0;
    for (const auto& field : form) count += field.first == name;
    return count;
}

std::string Envelope(const std::string& answer, const std::string& error) {
    MainWebServerPromise::ResponseData data{answer, error};
    return RecordToJsonText(data);
}

// [SECTION] RecordingServer

RecordingServer::RecordingServer(Handler handler) : handler_(std::move(handler)) {
    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
        Received received{req.method, req.path, req.body, ParseForm(req.body)};
        Handler current;
        {
            // The lock ends before the handler runs, so a handler may call Count or SetHandler
            // without deadlock. Recording comes before answering, so a client holding its answer
            // finds its request in the list.
            std::lock_guard lock(mutex_);
            requests_.push_back(received);
            current = handler_;
        }
        if (current) {
            current(received, res);
        } else {
            res.set_content(Envelope("ok", ""), "application/json");
        }
    };
    server_.set_tcp_nodelay(true);
    server_.Post(".*", serve);
    server_.Get(".*", serve);
    // Binding here, not in the thread, makes BaseUrl valid once the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

RecordingServer::~RecordingServer() {
    // A stop before the serving loop runs would be lost, and the join would wait forever.
    while (port_ > 0 && !server_.is_running()) std::this_thread::yield();
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void RecordingServer::SetHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<RecordingServer::Received> RecordingServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t RecordingServer::Count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

// [SECTION] Fixture

void ServerClientTest::SetUp() {
    curl = std::make_shared<CurlHttpClient>(queue);
    http = std::make_shared<CountingHttpClient>(curl);
    environment.emplace(http, kClientWord);
    credentials = std::make_shared<MemoryAccountCredentials>();
    credentialsInstalled.emplace(credentials);
}

void ServerClientTest::TearDown() {
    logInstalled.reset();
    credentialsInstalled.reset();
    environment.reset();
    // This link is static and would carry over into the next test.
    LinkManager::serverLink.clear();
    // Outcomes still queued are dropped with the queue, unrun.
    http.reset();
    curl.reset();
}

bool ServerClientTest::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // The qualified name reaches the free function that this member hides.
    return testing::PumpUntil(queue, done, limit);
}

bool ServerClientTest::PumpExchanges(int count) {
    return PumpUntil([&] { return http->Completed() >= count; });
}

std::shared_ptr<Outcome> ServerClientTest::Track(MainWebServerPromise& request) {
    // The callbacks share ownership, so a late one still has somewhere to write. Counters rather
    // than flags reveal a callback that ran twice.
    auto outcome = std::make_shared<Outcome>();
    request
        .OnSuccess([outcome](const std::string& answer) {
            ++outcome->successes;
            outcome->success = answer;
        })
        .OnFail([outcome](const std::string& answer) {
            ++outcome->fails;
            outcome->fail = answer;
        })
        .OnResolved([outcome](const std::string&) { ++outcome->resolved; });
    return outcome;
}

}  // namespace lumen::testing
