// The request layer against a server that answers as told: the failure table of both paths,
// re-sends, the connection counters, "UPDATE_APP", hosting, and late callbacks.
#include <thread>

#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "platform/frame_loop.h"
#include "platform/scheduler.h"
#include "server/link_manager.h"
#include "server_test_support.h"
#include "state/game_state_model.h"

namespace lumen::testing {
namespace {

using namespace std::chrono_literals;

// The smallest concrete request: one field of its own and a fixed path, with the flags that steer
// failure handling passed in by each test.
class ProbeRequest : public MainWebServerPromise {
public:
    ProbeRequest(bool retry, bool ignore, bool send = true) : retry_(retry) {
        // Added in the constructor, before sending appends the common fields, so "probe" stays
        // first in the form.
        form.emplace_back("probe", "1");
        apiLink = "probe.php";
        ignoreIfFailed = ignore;
        // Tests of the awaited path pass false here, because they start the exchange themselves.
        sendOnCreation = send;
    }
    bool retryOnFail() const override { return retry_; }
    const char* ClassName() const override { return "ProbeRequest"; }

private:
    bool retry_;
};

/// How the test server answers.
struct Reply {
    int status = 200;
    std::string body;
};

Reply AnswerReply(const std::string& answer) { return {200, Envelope(answer, "")}; }
// A server error is still a 200 answer; only the envelope's second member tells it from a success.
Reply ErrorReply(const std::string& error) { return {200, Envelope("", error)}; }

// Runs requests against a local server with a scripted reply. A test calls Serve, creates a
// ProbeRequest and pumps the queue; callbacks run on the test's thread during the pumping, so
// nothing is delivered until a test pumps.
class RequestLayerTest : public ServerClientTest {
protected:
    void Serve(Reply reply) {
        // The reply is captured by value, since the handler runs after Serve has returned and its
        // parameter is gone.
        server.SetHandler([reply](const RecordingServer::Received&, httplib::Response& res) {
            res.status = reply.status;
            res.set_content(reply.body, "application/json");
        });
        // Set on every call, because a test may have pointed the link at a dead port in the
        // meantime.
        LinkManager::serverLink = server.BaseUrl();
    }

    RecordingServer server;
};

// [SECTION] Callback path

struct CallbackCase {
    const char* name;
    Reply reply;
    bool down;  // nothing listens
    bool retry;
    bool ignore;
    // Counts all attempts: 1 without re-sending, 5 with it, the first included.
    int sends;
    int successes;
    int fails;
    std::string failText;
    int errorsCount;  // starting from 2, problem "before"
    std::string problem;
    int updateScreens;
};

TEST_F(RequestLayerTest, CallbackPathFollowsTheFailureTable) {
    const std::string before = "before";
    // Every failed attempt counts, so "error, re-sent" ends at 2 + 5 = 7. A success clears the
    // counter, unless the request ignores failures, which leaves it at 2. "UPDATE_APP" shows its
    // screen for each attempt but is no connection problem. An empty body is re-sent without being
    // counted, while an unreadable one is neither re-sent nor reported to a callback.
    const CallbackCase cases[] = {
        {"answer", AnswerReply("hello"), false, false, false, 1, 1, 0, "", 0, "", 0},
        {"answer, ignored", AnswerReply("hello"), false, false, true, 1, 1, 0, "", 2, before, 0},
        {"error", ErrorReply("boom"), false, false, false, 1, 0, 1, "boom", 3, MainWebServerPromise::kServerSideError,
         0},
        {"error, re-sent", ErrorReply("boom"), false, true, false, 5, 0, 1, "boom", 7,
         MainWebServerPromise::kServerSideError, 0},
        {"error, ignored", ErrorReply("boom"), false, false, true, 1, 0, 1, "boom", 2, before, 0},
        {"update app", ErrorReply("UPDATE_APP"), false, false, false, 1, 0, 1, "UPDATE_APP", 2, before, 1},
        {"update app, re-sent", ErrorReply("UPDATE_APP"), false, true, false, 5, 0, 1, "UPDATE_APP", 2, before, 5},
        {"503",
         {503, ""},
         false,
         true,
         false,
         5,
         0,
         1,
         "HTTP/1.1 503 Service Unavailable",
         7,
         MainWebServerPromise::kNoConnection,
         0},
        {"empty body", {200, ""}, false, true, false, 5, 0, 1, "", 2, before, 0},
        {"not json", {200, "<html>"}, false, true, false, 1, 0, 0, "", 2, before, 0},
        {"neither member", {200, Envelope("", "")}, false, true, false, 1, 0, 0, "", 2, before, 0},
        {"server down", {}, true, true, false, 5, 0, 1, "", 7, MainWebServerPromise::kNoConnection, 0},
    };
    for (const CallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.reply);
        // A free port with no listener, so connecting fails at once. The next case's Serve
        // restores the link.
        if (c.down) LinkManager::serverLink = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort());
        owner.ResetCounters();
        owner.connectionErrorsCount = 2;
        owner.connectionProblem = before;
        size_t sentBefore = server.Count();
        // Both counts run on through the whole loop, so each case compares against its own
        // starting point.
        int exchangesBefore = http->Completed();

        auto request = NewRequest<ProbeRequest>(c.retry, c.ignore);
        auto outcome = Track(*request);
        ASSERT_TRUE(PumpExchanges(exchangesBefore + c.sends));
        // Runs whatever is still queued after the last exchange, so a surplus callback would show
        // in the counts below.
        queue.RunPending();

        if (!c.down) {
            EXPECT_EQ(server.Count() - sentBefore, size_t(c.sends));
        }
        EXPECT_EQ(outcome->successes, c.successes);
        EXPECT_EQ(outcome->fails, c.fails);
        // Exactly one callback per request, or none for the answers that cannot be read.
        EXPECT_EQ(outcome->resolved, c.successes + c.fails);
        // With the server down the text comes from the connection failure, so it is left out of
        // the comparison.
        if (c.fails && !c.down) {
            EXPECT_EQ(outcome->fail, c.failText);
        }
        if (c.successes) {
            EXPECT_EQ(outcome->success, "hello");
        }
        EXPECT_EQ(owner.connectionErrorsCount, c.errorsCount);
        EXPECT_EQ(owner.connectionProblem, c.problem);
        EXPECT_EQ(owner.updateScreens, c.updateScreens);
        EXPECT_EQ(request->retryCount, c.sends - 1);
    }
}

TEST_F(RequestLayerTest, ResendsRepeatTheCommonFieldsAndKeepTheOwnOnes) {
    Serve(ErrorReply("boom"));
    credentials->SetUid(41);
    credentials->SetPassword(123456);
    auto request = NewRequest<ProbeRequest>(true, false);
    ASSERT_TRUE(PumpExchanges(5));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    for (size_t i = 0; i < requests.size(); ++i) {
        const FormFields& form = requests[i].form;
        EXPECT_EQ(requests[i].path, "/api/probe.php");
        EXPECT_EQ(form.front(), (std::pair<std::string, std::string>("probe", "1")));
        EXPECT_EQ(FieldCount(form, "probe"), 1u);
        // Each send appends the common fields to the same form again: the first carries one
        // "syncmess", the fifth carries five. The request's own field is not repeated.
        EXPECT_EQ(FieldCount(form, "syncmess"), i + 1);
        EXPECT_EQ(FieldValue(form, "syncmess"), kClientWord);
        EXPECT_EQ(FieldValue(form, "uid"), "41");
        EXPECT_EQ(FieldValue(form, "password"), "123456");
    }
}

TEST_F(RequestLayerTest, CommonFieldsWithoutAnAccountAreMinusOne) {
    Serve(AnswerReply("x"));
    NewRequest<ProbeRequest>(false, false);
    ASSERT_TRUE(PumpExchanges(1));
    FormFields form = server.Requests().at(0).form;
    // Compares the whole form, so the order and the absence of further fields are checked too.
    FormFields expected = {{"probe", "1"}, {"syncmess", kClientWord}, {"uid", "-1"}, {"password", "-1"}};
    EXPECT_EQ(form, expected);
}

TEST_F(RequestLayerTest, WithoutAHostNothingIsSent) {
    Serve(AnswerReply("x"));
    // With no owner and no game state there is nothing to host the request; it logs an error
    // instead of sending.
    ownerInstalled.Release();
    LogCapture log;
    auto request = NewRequest<ProbeRequest>(false, false);
    auto outcome = Track(*request);
    EXPECT_TRUE(log.Has(LogLevel::Error, "No monobeh to send web request for ProbeRequest"));
    // Gives a wrongly sent request time to reach the server before the count is checked.
    queue.WaitAndRun(50);
    EXPECT_EQ(server.Count(), 0u);
    EXPECT_FALSE(outcome->Done());
}

TEST_F(RequestLayerTest, TheGameStateHostsWhenThereIsNoOwner) {
    Serve(AnswerReply("x"));
    ownerInstalled.Release();
    {
        // Its mere existence is enough: the request finds it as host once the owner is gone.
        GameStateModel state;
        auto outcome = Resolve(NewRequest<ProbeRequest>(false, false));
        EXPECT_EQ(outcome->successes, 1);
    }
    // The host went away while the exchange ran: the outcome is dropped.
    std::shared_ptr<Outcome> outcome;
    {
        GameStateModel state;
        auto request = NewRequest<ProbeRequest>(false, false);
        outcome = Track(*request);
    }
    // The count covers the whole test, so 2 means the exchange above and this one. By now the
    // second game state is destroyed, and pumping shows that the answer reaches no callback.
    ASSERT_TRUE(PumpExchanges(2));
    EXPECT_FALSE(outcome->Done());
}

TEST_F(RequestLayerTest, CallbacksAttachedAfterTheSendStillRun) {
    Serve(AnswerReply("late"));
    auto request = NewRequest<ProbeRequest>(false, false);
    // Even when the answer is already back before anything is attached.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits without running the queue: the answer must already be waiting there when the callback
    // is attached.
    while (queue.PendingCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_GT(queue.PendingCount(), 0u);
    std::string seen;
    request->OnSuccess([&](const std::string& answer) { seen = answer; });
    ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, "late");
}

TEST_F(RequestLayerTest, AnswersAreLoggedAndServerErrorsToo) {
    LogCapture log;
    Serve(AnswerReply("fine"));
    Resolve(NewRequest<ProbeRequest>(false, false));
    EXPECT_TRUE(log.Has(LogLevel::Info, "[SERVER] Received server asnwer: fine"));
    Serve(ErrorReply("bad thing"));
    Resolve(NewRequest<ProbeRequest>(false, false));
    EXPECT_TRUE(log.Has(LogLevel::Error, "Server error: bad thing"));
}

// [SECTION] Awaited path

TEST_F(RequestLayerTest, AwaitedPathReturnsTheTextsOfTheTable) {
    struct Case {
        Reply reply;
        std::string text;
    };
    // For an HTTP error the body is returned if it has text; an empty or blank one, such as spaces
    // and a newline, gives the status line instead. Unreadable answers are quoted in full, unlike
    // on the callback path, which stays silent.
    const Case cases[] = {
        {AnswerReply("hello"), "hello"},
        {ErrorReply("boom"), "boom"},
        {ErrorReply("UPDATE_APP"), "UPDATE_APP"},
        {{503, ""}, "503 Service Unavailable"},
        {{500, "  \n"}, "500 Internal Server Error"},
        {{500, "oops"}, "oops"},
        {{200, ""}, "Empty response"},
        {{200, "<html>"}, "Unknown response format. Received <html>"},
        {{200, Envelope("", "")}, "Unknown response format. Received " + Envelope("", "")},
    };
    owner.connectionErrorsCount = 2;
    owner.connectionProblem = "before";
    for (const Case& c : cases) {
        Serve(c.reply);
        // Re-sending is switched on, yet the awaited path does not follow it once the server has
        // answered.
        auto request = NewRequest<ProbeRequest>(true, false, false);
        EXPECT_EQ(request->SendWebRequestHttpClient(), c.text);
    }
    // One attempt each, and the counters are not the awaited path's business.
    EXPECT_EQ(server.Count(), std::size(cases));
    EXPECT_EQ(owner.connectionErrorsCount, 2);
    EXPECT_EQ(owner.updateScreens, 0);
}

TEST_F(RequestLayerTest, AwaitedPathKeepsTryingUntilTheServerAnswers) {
    // Nothing listens at first; the server comes up on that port after a few attempts.
    int port = FreeLoopbackPort();
    LinkManager::serverLink = "http://127.0.0.1:" + std::to_string(port);
    auto request = NewRequest<ProbeRequest>(false, false, false);
    AwaitedAnswer answer = request->AwaitAnswer();
    ASSERT_TRUE(PumpUntil([&] { return http->Completed() >= 2; }));
    // Two failed connections have not ended the wait. A missing server is retried here even though
    // the request's own re-sending is off.
    EXPECT_FALSE(answer.Ready());

    httplib::Server late;
    late.set_keep_alive_max_count(1);  // so stopping it does not wait for the idle connection
    late.Post(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(Envelope("at last", ""), "application/json");
    });
    // Bound before the thread starts, so a taken port ends the test while there is no thread to
    // join.
    ASSERT_TRUE(late.bind_to_port("127.0.0.1", port));
    std::thread serving([&] { late.listen_after_bind(); });
    // EXPECT, not ASSERT: leaving here would destroy a joinable thread, which terminates the
    // program.
    EXPECT_TRUE(PumpUntil([&] { return answer.Ready(); }));
    EXPECT_EQ(answer.Text(), "at last");
    // The serving thread returns only after the stop, so the join has to come second.
    late.stop();
    serving.join();
}

TEST_F(RequestLayerTest, StartUpAwaitsTheAnswerFromARoutine) {
    Serve(AnswerReply("42"));
    FrameLoop loop(queue);
    Scheduler scheduler(loop);
    std::string text;
    int framesWaited = 0;
    scheduler.Start([&]() -> Routine {
        AwaitedAnswer answer = NewRequest<ProbeRequest>(false, false, false)->AwaitAnswer();
        // Suspends the routine without blocking the thread; the frame steps below resume it once
        // the answer is there.
        co_await answer.Wait();
        text = answer.Text();
    });
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // The deadline ends the loop if no answer comes, and the check on the text then fails instead
    // of the test hanging.
    while (text.empty() && std::chrono::steady_clock::now() < deadline) {
        loop.Step(1.0 / 60);
        ++framesWaited;
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(text, "42");
    EXPECT_GT(framesWaited, 0);
}

TEST_F(RequestLayerTest, AwaitedPathStopsWhenAsked) {
    LinkManager::serverLink = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    auto request = NewRequest<ProbeRequest>(false, false, false);
    std::stop_source stop;
    std::string text;
    // The call blocks while it keeps retrying a dead port, so it runs on its own thread and the
    // test's thread can request the stop.
    std::thread worker([&] { text = request->SendWebRequestHttpClient(stop.get_token()); });
    // One finished attempt shows that the stop interrupts a call already retrying, not one that
    // never began.
    ASSERT_TRUE(PumpUntil([&] { return http->Completed() >= 1; }));
    stop.request_stop();
    // The worker writes `text`, so it may be read only after the join.
    worker.join();
    EXPECT_EQ(text, "Cancelled");
}

}  // namespace
}  // namespace lumen::testing
