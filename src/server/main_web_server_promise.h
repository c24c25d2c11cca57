// One game-server request: a URL-encoded form POSTed to {serverLink}/api/{apiLink}, answered
// by the envelope {"answer", "error"}. Two ways to send it:
//  - the callback path (PerfromWebRequest): the exchange runs on the main loop, 15 s per
//    attempt, with the connection counters of the player-data owner and re-sends where
//    retryOnFail; the outcome reaches the callbacks of Promise;
//  - the awaited path (SendWebRequestHttpClient): 5 s attempts without limit until the server
//    answers; returns the answer text. Used by start-up only.
// Requests are made with NewRequest<T>(...), which sends those that ask for it at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "platform/http_client.h"
#include "platform/json_record.h"
#include "server/background_task.h"
#include "server/promise.h"

namespace lumen {

class AccountCredentials;
class AwaitedAnswer;

class MainWebServerPromise : public Promise {
public:
    /// The answer envelope.
    struct ResponseData {
        std::string answer;
        std::string error;
    };

    static constexpr std::chrono::seconds kCallbackTimeout{15};
    static constexpr std::chrono::seconds kAwaitedAttemptTimeout{5};
    static constexpr std::chrono::milliseconds kAwaitedRetryDelay{500};
    static constexpr int32_t kMaxRetries = 4;

    static constexpr const char* kNoConnection = "Нет связи с сервером";
    static constexpr const char* kServerSideError = "Ошибка на стороне сервера";
    static constexpr const char* kUpdateApp = "UPDATE_APP";

    FormFields form;
    std::string apiLink;
    bool ignoreIfFailed = false;
    int32_t retryCount = 0;

    /// A grant the game has already shown as given (an achievement earned or proposed, coins
    /// earned): kept in the outbox (RequestOutbox) from its first send until the server has
    /// answered it, and sent again, as it was, when it found no server.
    virtual bool KeptUntilDelivered() const { return false; }

    /// serverLink + "/api/".
    static std::string url();
    /// The shared client word.
    static std::string syncMess();
    virtual bool retryOnFail() const { return false; }

    /// Starts the callback path (see the file comment). Needs a host: the player-data owner,
    /// else the story's game state; with neither, logs an error and sends nothing.
    void PerfromWebRequest();

    /// The awaited path; blocks the calling thread (a worker) until there is a text to return.
    /// A stop request ends the wait early with the text "Cancelled".
    std::string SendWebRequestHttpClient(std::stop_token stop = {});
    /// The awaited path on a worker thread, for a routine of the main loop:
    ///   AwaitedAnswer answer = request->AwaitAnswer();
    ///   co_await answer.Wait();
    ///   std::string text = answer.Text();
    /// Dropping the AwaitedAnswer (the routine stopped with its scene) ends the attempts.
    AwaitedAnswer AwaitAnswer();

    virtual void ParseSuccess(const std::string& answer) { Success(answer); }
    virtual void ParseFail(const std::string& answer) { Fail(answer); }
    void DebugWebRequest(const std::string& error) {}

    /// The class name used in log lines ("FetchGameServer").
    virtual const char* ClassName() const = 0;

    // Chaining keeps the concrete type out of the way: OnSuccess(...).OnFail(...).
    MainWebServerPromise& OnResolved(Callback callback) override;
    MainWebServerPromise& OnSuccess(Callback callback) override;
    MainWebServerPromise& OnFail(Callback callback) override;

protected:
    MainWebServerPromise();

    /// Set by constructors that send on creation; NewRequest sends right after construction.
    bool sendOnCreation = false;
    /// The answer as written to the debug log (the account-switch answers hide their password).
    virtual std::string AnswerForLog(const std::string& answer) const { return answer; }
    /// This request delivers that outbox entry (a kept grant sent again).
    void DeliverOutboxEntry(std::string id) { outboxId_ = std::move(id); }

private:
    template <class T, class... Args>
    friend std::shared_ptr<T> NewRequest(Args&&... args);

    // The store the common fields are read from at each send: the one in use when the request
    // was made, so a request keeps speaking for its account.
    std::shared_ptr<AccountCredentials> credentials_;
    // The outbox entry of this request (a kept grant), empty for the others.
    std::string outboxId_;

    struct Host;
    void SendPOSTCoroutine(std::shared_ptr<Host> host);
    void HandleTransfer(const std::shared_ptr<Host>& host, const HttpResponse& response);
    /// The outbox learns the fate of a kept grant: answered, or not reached (kept).
    void TellOutbox(bool answered);
    bool RetryIfAllowed(const std::shared_ptr<Host>& host);
    void AppendCommonFields();
    /// Built on the calling thread: the URL and the credentials are read there.
    HttpRequest AwaitedRequest();
    /// Counts the attempts that failed at the network level into `failedAttempts` when given.
    std::string AwaitedExchange(const HttpRequest& request, std::stop_token stop,
                                std::atomic<int32_t>* failedAttempts = nullptr) const;
};

LUMEN_RECORD(MainWebServerPromise::ResponseData, answer, error)

/// The text of an awaited-path request, once it is there.
class AwaitedAnswer : public BackgroundTask<std::string> {
public:
    AwaitedAnswer(BackgroundTask<std::string>&& task, std::shared_ptr<std::atomic<int32_t>> failedAttempts)
        : BackgroundTask<std::string>(std::move(task)), failedAttempts_(std::move(failedAttempts)) {}
    /// Empty until Ready.
    std::string Text() const { return Result(); }
    /// Attempts so far that reached no server (each is followed by another, without limit).
    int32_t FailedAttempts() const { return failedAttempts_ ? failedAttempts_->load() : 0; }

private:
    std::shared_ptr<std::atomic<int32_t>> failedAttempts_;
};

/// Makes a request; one whose constructor asked for it is sent at once on the callback path.
/// Callbacks attached right after still run: outcomes are delivered in a later frame.
template <class T, class... Args>
std::shared_ptr<T> NewRequest(Args&&... args) {
    std::shared_ptr<T> request(new T(std::forward<Args>(args)...));
    if (request->sendOnCreation) request->PerfromWebRequest();
    return request;
}

/// "503 Service Unavailable" for 503; "{status} " for codes without a standard phrase.
std::string HttpStatusText(int status);

}  // namespace lumen
