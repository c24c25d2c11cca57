// The downloader against a real loopback server: the program-wide limit of 8, the attempts
// and their pauses, and what each kind of answer means.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "content/asset_downloader_service.h"
#include "platform/curl/curl_http_client.h"
#include "platform/debug_log.h"
#include "test_asset_server.h"
#include "test_support.h"

namespace lumen {
namespace {

using namespace std::chrono_literals;
using test::TestAssetServer;

class DownloaderTest : public ::testing::Test {
protected:
    // Nothing of one test may hold a permit in the next.
    void TearDown() override {
        test::PumpUntil(queue, [] { return AssetDownloaderService::InFlight() == 0; });
    }

    // The server goes last, after the client has closed its kept-alive connections.
    TestAssetServer server;
    MainThreadQueue queue;
    std::shared_ptr<HttpClient> http = std::make_shared<CurlHttpClient>(queue);

    AssetDownloaderService::Options Fast() {
        AssetDownloaderService::Options o;
        o.retryDelay = 20ms;
        o.attemptStallLimit = 200ms;
        return o;
    }
    std::string Url(const std::string& path) { return server.BaseUrl() + path; }
};

TEST_F(DownloaderTest, NeverMoreThanEightInFlightAcrossServices) {
    server.SetDelayForAll(40ms);
    AssetDownloaderService first(http, queue), second(http, queue);
    int done = 0, ok = 0;
    for (int i = 0; i < 40; ++i) {
        std::string path = "/f" + std::to_string(i);
        server.Put(path, "body" + std::to_string(i));
        (i % 2 ? first : second).DownloadServerFile(Url(path), [&, i](DownloadResult r) {
            ++done;
            if (r.Ok && r.Data && test::AsString(*r.Data) == "body" + std::to_string(i)) ++ok;
        });
    }
    ASSERT_TRUE(test::PumpUntil(queue, [&] { return done == 40; }));
    EXPECT_EQ(ok, 40);
    EXPECT_EQ(server.MaxInFlight(), 8);
    EXPECT_EQ(AssetDownloaderService::InFlight(), 0);
}

// A caller that waits while downloads are on their way (a test pacing its clock, a loading
// screen) must neither miss one still waiting for a permit nor see none on its way while a
// result is not yet on its queue.
TEST_F(DownloaderTest, ADownloadIsOnItsWayFromTheCallUntilItsResultIsOnTheQueue) {
    server.SetDelayForAll(40ms);
    AssetDownloaderService downloader(http, queue);
    constexpr int kDownloads = AssetDownloaderService::DownloadConcurrency + 4;
    for (int i = 0; i < kDownloads; ++i) {
        const std::string path = "/q" + std::to_string(i);
        server.Put(path, "body");
        downloader.DownloadServerFile(Url(path), [](DownloadResult) {});
    }
    EXPECT_EQ(AssetDownloaderService::InFlight(), kDownloads) << "queued ones count as well";

    // Without running the queue: a download leaves the count only after its result is posted,
    // so the two always add up to every download (the count is read first), and once none is
    // on its way every result is there.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (int onTheirWay = kDownloads; onTheirWay > 0 && std::chrono::steady_clock::now() < deadline;) {
        onTheirWay = AssetDownloaderService::InFlight();
        const size_t posted = queue.PendingCount();
        ASSERT_GE(onTheirWay + int(posted), kDownloads);
        std::this_thread::yield();
    }
    ASSERT_EQ(AssetDownloaderService::InFlight(), 0);
    EXPECT_EQ(queue.PendingCount(), size_t(kDownloads));
    queue.RunPending();
}

TEST_F(DownloaderTest, ServerErrorIsTriedFourTimesHalfASecondApart) {
    server.SetFault("/broken", {.status = 500});
    AssetDownloaderService downloader(http, queue);
    std::optional<DownloadResult> result;
    downloader.DownloadServerFile(Url("/broken"), [&](DownloadResult r) { result = r; });
    ASSERT_TRUE(test::PumpUntil(queue, [&] { return result.has_value(); }));
    EXPECT_FALSE(result->Ok);
    auto times = server.HitTimes("/broken");
    ASSERT_EQ(times.size(), 4u);
    for (size_t i = 1; i < times.size(); ++i) {
        auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]);
        EXPECT_GE(gap, 480ms) << "pause " << i;
        EXPECT_LT(gap, 1500ms) << "pause " << i;
    }
}

TEST_F(DownloaderTest, AnswersMeanDataMissingOrFailure) {
    server.Put("/ok", "hello");
    server.Put("/empty", "");
    server.SetFault("/teapot", {.status = 418});
    server.SetFault("/forbidden", {.status = 403});
    server.Put("/stalled", "late");
    server.SetFault("/stalled", {.stall = 5s});
    server.Put("/dropped", std::string(64 * 1024, 'x'));
    server.SetFault("/dropped", {.drop = true});
    server.Put("/slow", std::string(5000, 's'));
    server.SetFault("/slow", {.slowChunk = 1000, .slowPause = 30ms});

    struct Case {
        std::string path;
        bool ok;
        bool hasData;
        int hits;
    } cases[] = {
        {"/ok", true, true, 1},        {"/empty", true, true, 1},       {"/missing", true, false, 1},
        {"/teapot", false, false, 4},  {"/forbidden", false, false, 4}, {"/stalled", false, false, 4},
        {"/dropped", false, false, 4}, {"/slow", true, true, 1},
    };
    AssetDownloaderService downloader(http, queue, Fast());
    std::map<std::string, DownloadResult> results;
    for (const auto& c : cases) {
        downloader.DownloadServerFile(Url(c.path), [&, path = c.path](DownloadResult r) { results[path] = r; });
    }
    ASSERT_TRUE(test::PumpUntil(queue, [&] { return results.size() == std::size(cases); }));
    for (const auto& c : cases) {
        const auto& r = results[c.path];
        EXPECT_EQ(r.Ok, c.ok) << c.path;
        EXPECT_EQ(r.Data != nullptr, c.hasData) << c.path;
        EXPECT_EQ(server.Hits(c.path), c.hits) << c.path;
    }
    EXPECT_EQ(results["/slow"].Data->size(), 5000u);
    EXPECT_EQ(test::AsString(*results["/ok"].Data), "hello");
}

TEST_F(DownloaderTest, TransportFailuresAreLoggedPerAttempt) {
    LogCapture log;
    AssetDownloaderService::Options o = Fast();
    o.maxAttempts = 2;
    // A port nobody listens on: every attempt fails to connect.
    std::string url = "http://127.0.0.1:1/nothing";
    auto r = AssetDownloaderService::DownloadBlocking(*http, url, o);
    EXPECT_FALSE(r.Ok);
    size_t lines = 0;
    for (const auto& line : log.Lines()) lines += line.text.starts_with("Downloading " + url + " failed with ");
    EXPECT_EQ(lines, 2u);
}

TEST_F(DownloaderTest, ResultsOfAServiceThatWentAwayAreNeverDelivered) {
    server.SetDelayForAll(50ms);
    server.Put("/a", "aaaaa");
    bool called = false;
    {
        AssetDownloaderService downloader(http, queue);
        for (int i = 0; i < 20; ++i) downloader.DownloadServerFile(Url("/a"), [&](DownloadResult) { called = true; });
        ASSERT_TRUE(test::PumpUntil(queue, [&] { return server.Hits("/a") == 8; }));
    }
    // The eight under way finish at the server; the twelve queued are never sent.
    ASSERT_TRUE(test::PumpUntil(queue, [&] { return AssetDownloaderService::InFlight() == 0; }));
    queue.RunPending();
    EXPECT_FALSE(called);
    EXPECT_EQ(server.Hits("/a"), 8);
}

}  // namespace
}  // namespace lumen
