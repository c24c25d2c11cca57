/*
 * Sends a game-server form and turns the reply into an outcome. On the callback path,
 * PerfromWebRequest picks a host object, has the outbox keep the form where the request asks for
 * that, and sends; HandleTransfer then sorts the response into a re-send, the callbacks or
 * silence. The awaited path builds the request on the calling thread and loops on a blocking send
 * until there is a text to return. Both paths read the same envelope, in which a non-empty answer
 * wins over an error.
 */
#include "server/main_web_server_promise.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/debug_log.h"
#include "server/account_credentials.h"
#include "server/link_manager.h"
#include "server/request_outbox.h"
#include "server/server_data_owner.h"
#include "server/server_environment.h"
#include "state/game_state_model.h"

namespace lumen {
namespace {

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

/// The text a failed transfer reports.
std::string TransportErrorText(const HttpResponse& response) {
    // A non-zero status means some server replied, so the text is a status line: 503 with the
    // reason "Service Unavailable" gives "HTTP/1.1 503 Service Unavailable". Status 0 means no
    // reply, and the client's own error text is preferred over the two defaults.
    if (response.status != 0) {
        if (!response.reason.empty()) return "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason;
        return "HTTP/1.1 " + HttpStatusText(response.status);
    }
    if (response.timedOut) return response.error.empty() ? "Request timeout" : response.error;
    return response.error.empty() ? "Cannot connect to destination host" : response.error;
}

}  // namespace

// The object whose life bounds a callback-path exchange: when it goes (scene change), the
// outcome is dropped, as the steps of a routine stop with the object running them.
struct MainWebServerPromise::Host {
    std::weak_ptr<void> ownerLife;
    bool ownerHosted = false;
    GameStateModel* gameState = nullptr;

    // An expired ownerLife alone could not tell a host that has gone from one never set, hence the
    // ownerHosted flag. The game state is compared by address with the current singleton and never
    // dereferenced, so a stale pointer does no harm here.
    bool Alive() const {
        if (ownerHosted) return !ownerLife.expired();
        return gameState != nullptr && GameStateModel::singleton == gameState;
    }
};

MainWebServerPromise::MainWebServerPromise() : credentials_(AccountCredentials::CurrentShared()) {}

std::string MainWebServerPromise::url() { return LinkManager::serverLink + "/api/"; }

std::string MainWebServerPromise::syncMess() { return ServerEnvironment::ClientWord(); }

MainWebServerPromise& MainWebServerPromise::OnResolved(Callback callback) {
    Promise::OnResolved(std::move(callback));
    return *this;
}

MainWebServerPromise& MainWebServerPromise::OnSuccess(Callback callback) {
    Promise::OnSuccess(std::move(callback));
    return *this;
}

MainWebServerPromise& MainWebServerPromise::OnFail(Callback callback) {
    Promise::OnFail(std::move(callback));
    return *this;
}

void MainWebServerPromise::AppendCommonFields() {
    const AccountCredentials& credentials = *credentials_;
    form.emplace_back("syncmess", syncMess());
    form.emplace_back("uid", std::to_string(credentials.Uid()));
    form.emplace_back("password", std::to_string(credentials.Password()));
}

// [SECTION] Callback path

void MainWebServerPromise::PerfromWebRequest() {
    // The player-data owner is preferred, and the game state serves only when no owner is
    // installed. The choice is made once per call, and re-sends pass the same host along, so they
    // end with it too.
    auto host = std::make_shared<Host>();
    if (ServerDataOwner* owner = ServerDataOwner::Installed()) {
        host->ownerHosted = true;
        host->ownerLife = owner->HostLife();
    } else if (GameStateModel::singleton) {
        host->gameState = GameStateModel::singleton;
    } else {
        DebugLog::Error(std::string("No monobeh to send web request for ") + ClassName());
        return;
    }
    // Written down before it leaves, so that no lost answer and no crash loses the grant.
    if (outboxId_.empty() && KeptUntilDelivered()) {
        if (RequestOutbox* outbox = RequestOutbox::Installed()) {
            // The form is handed over before SendPOSTCoroutine adds syncmess, uid and password, so
            // the kept entry has none of these on a first send. The uid and the server link are
            // passed beside it. A request that already carries an entry id skips this step and
            // makes no second entry.
            outboxId_ = outbox->Keep(apiLink, ClassName(), credentials_->Uid(), LinkManager::serverLink, form);
        }
    }
    SendPOSTCoroutine(std::move(host));
}

void MainWebServerPromise::TellOutbox(bool answered) {
    if (outboxId_.empty()) return;
    RequestOutbox* outbox = RequestOutbox::Installed();
    if (!outbox) return;
    // The id is cleared before the outbox is called, so an entry is reported once and a later call
    // returns early. With no outbox installed the id stays in place.
    const std::string id = std::exchange(outboxId_, std::string());
    if (answered) {
        outbox->Delivered(id);
    } else {
        outbox->Undelivered(id);
    }
}

void MainWebServerPromise::SendPOSTCoroutine(std::shared_ptr<Host> host) {
    AppendCommonFields();
    std::shared_ptr<HttpClient> http = ServerEnvironment::Http();
    // shared_from_this works only once a shared_ptr owns the object, which is why NewRequest sends
    // after construction and a constructor merely sets sendOnCreation.
    auto self = std::static_pointer_cast<MainWebServerPromise>(shared_from_this());
    if (!http) {
        DebugLog::Error(std::string("No HTTP client to send web request for ") + ClassName());
        return;
    }
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = url() + apiLink;
    request.form = form;
    request.timeout = kCallbackTimeout;
    // The captured self keeps the request and its callbacks alive until the response arrives, even
    // if the caller has dropped its pointer.
    http->Send(std::move(request), [self, host](HttpResponse response) {
        if (!host->Alive()) {
            // No one left to hear the outcome; a kept grant stays kept (the server applies
            // it once, should it have arrived).
            self->TellOutbox(false);
            return;
        }
        self->HandleTransfer(host, response);
    });
}

// Returns true when another send was started, in which case the caller must not report a failure
// yet. retryCount is not reset here, so with kMaxRetries at 4 a request goes out at most five
// times: the first send and four more.
bool MainWebServerPromise::RetryIfAllowed(const std::shared_ptr<Host>& host) {
    if (!retryOnFail() || retryCount >= kMaxRetries) return false;
    ++retryCount;
    SendPOSTCoroutine(host);
    return true;
}

// Each failure branch tries a re-send first and tells the outbox and the callbacks only when none
// is allowed. The outbox is told before ParseSuccess or ParseFail, so the entry is settled by the
// time callback code runs.
void MainWebServerPromise::HandleTransfer(const std::shared_ptr<Host>& host, const HttpResponse& response) {
    ServerDataOwner* owner = ServerDataOwner::Installed();
    // Requests marked ignoreIfFailed neither add to nor clear the owner's connection problems. The
    // update screen below tests only the owner, so it appears for them as well.
    bool counts = owner != nullptr && !ignoreIfFailed;
    // The server answered: the grants kept while it was away go out again (after this one).
    auto serverAnswered = [] {
        if (RequestOutbox* outbox = RequestOutbox::Installed()) outbox->ServerAnswered();
    };

    if (!response.IsSuccess()) {
        if (counts) owner->AddConnectionProblem(kNoConnection);
        if (!RetryIfAllowed(host)) {
            TellOutbox(false);
            ParseFail(TransportErrorText(response));
        }
        return;
    }
    // A successful status with no body counts as a failure with an empty text, but adds no
    // connection problem.
    if (response.body.empty()) {
        if (!RetryIfAllowed(host)) {
            TellOutbox(false);
            ParseFail("");
        }
        return;
    }
    // A body that is not the envelope resolves nothing.
    Result<ResponseData> envelope = ReadRecord<ResponseData>(response.body);
    if (!envelope) {
        DebugLog::Warning(std::string("[SERVER] ") + ClassName() + ": the answer is not the envelope (" +
                          envelope.error() + ")");
        TellOutbox(false);
        return;
    }
    if (!envelope->answer.empty()) {
        DebugLog::Info("[SERVER] Received server asnwer: " + AnswerForLog(envelope->answer));
        if (counts) owner->ClearConnectionProblem();
        TellOutbox(true);
        ParseSuccess(envelope->answer);
        serverAnswered();
        return;
    }
    // Neither an answer nor an error: no callback runs and nothing is re-sent, while a kept grant
    // stays kept.
    if (envelope->error.empty()) {
        TellOutbox(false);
        return;
    }
    const bool updateApp = envelope->error == kUpdateApp;
    if (updateApp) {
        if (owner) owner->ShowUpdateScreen();
    } else {
        DebugLog::Error("Server error: " + envelope->error);
        if (counts) owner->AddConnectionProblem(kServerSideError);
    }
    // The transfer itself went well, so the server's own text is the most useful failure text.
    if (!RetryIfAllowed(host)) {
        // A grant the server refused is not sent again; one refused because this client is too
        // old waits for the updated one.
        TellOutbox(!updateApp);
        ParseFail(envelope->error);
        if (!updateApp) serverAnswered();
    }
}

// [SECTION] Awaited path

std::string MainWebServerPromise::SendWebRequestHttpClient(std::stop_token stop) {
    return AwaitedExchange(AwaitedRequest(), std::move(stop));
}

HttpRequest MainWebServerPromise::AwaitedRequest() {
    AppendCommonFields();
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = url() + apiLink;
    request.form = form;
    request.timeout = kAwaitedAttemptTimeout;
    return request;
}

// Failures come back as plain text in the same way as answers, so the caller has to tell them
// apart by content. Only status 0 leads to another attempt; any other response ends the loop, even
// an HTTP error. The stop token is checked between attempts and during the pause, and is not
// passed to SendBlocking.
std::string MainWebServerPromise::AwaitedExchange(const HttpRequest& request, std::stop_token stop,
                                                  std::atomic<int32_t>* failedAttempts) const {
    try {
        std::shared_ptr<HttpClient> http = ServerEnvironment::Http();
        if (!http) throw std::runtime_error("no HTTP client installed");

        std::mutex mutex;
        std::condition_variable_any wake;
        for (;;) {
            if (stop.stop_requested()) return "Cancelled";
            HttpResponse response = http->SendBlocking(request);
            if (response.status == 0) {
                if (failedAttempts) failedAttempts->fetch_add(1);
                std::unique_lock lock(mutex);
                // The predicate is always false, so the pause ends only after the full delay or on
                // a stop request, and a spurious wake-up does not shorten it. The mutex guards no
                // data; the wait merely requires a lock.
                wake.wait_for(lock, stop, kAwaitedRetryDelay, [] { return false; });
                continue;
            }
            if (!response.IsSuccess()) {
                // The server's own body is the most telling text, so the status line is used only
                // when the body is blank.
                if (!IsBlank(response.body)) return response.body;
                if (!response.reason.empty()) return std::to_string(response.status) + " " + response.reason;
                return HttpStatusText(response.status);
            }
            if (response.body.empty()) return "Empty response";
            auto envelope = RecordFromJsonText<ResponseData>(response.body);
            if (!envelope || (envelope->answer.empty() && envelope->error.empty())) {
                return "Unknown response format. Received " + response.body;
            }
            if (!envelope->answer.empty()) {
                DebugLog::Info("[SERVER] Received server answer: " + AnswerForLog(envelope->answer));
                return envelope->answer;
            }
            return envelope->error;
        }
    } catch (const std::exception& e) {
        DebugLog::Error(std::string("POST request failed: ") + e.what());
        return e.what();
    }
}

AwaitedAnswer MainWebServerPromise::AwaitAnswer() {
    HttpRequest request = AwaitedRequest();
    auto self = std::static_pointer_cast<MainWebServerPromise>(shared_from_this());
    // The counter is shared by the worker, which adds to it, and the AwaitedAnswer, which reads
    // it; shared ownership lets either one end first. It is atomic because the two run on
    // different threads.
    auto failures = std::make_shared<std::atomic<int32_t>>(0);
    return AwaitedAnswer(
        BackgroundTask<std::string>::Run([self, request = std::move(request), failures](std::stop_token stop) {
            return self->AwaitedExchange(request, stop, failures.get());
        }),
        failures);
}

// [SECTION] Status texts

std::string HttpStatusText(int status) {
    return std::to_string(status) + " " + std::string(StandardReasonPhrase(status));
}

}  // namespace lumen
