// The program's services started against the real lumen-backend and shut down again, many
// times in one process and at different points of start-up: once Shutdown has returned nothing
// posts to the engine's main-thread queue any more (the engine, and its queue, go right after),
// not even the HTTP client's worker that a download or an awaited request still holds.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "backend_process.h"
#include "lumen_program.h"
#include "platform/files.h"
#include "platform/headless/headless_app.h"
#include "platform/ui/engine.h"
#include "platform/ui/scene_registry.h"
#include "server/server_environment.h"
#include "startup/initialization_manager.h"
#include "test_files.h"

namespace lumen {
namespace {

using namespace std::chrono_literals;

// Holds every request until it is released; then answers them all.
class HoldingServer {
public:
    HoldingServer() {
        server_.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            ++held_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
            res.set_content("late", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~HoldingServer() {
        Release();
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/hold"; }
    bool WaitForHeld(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return held_ >= count; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    bool released_ = false;
};

HttpRequest Get(const std::string& url) {
    HttpRequest request;
    request.url = url;
    return request;
}

TEST(ProgramShutdownTest, AfterShutdownNothingPostsToTheEnginesQueue) {
    testing::BackendProcess backend;
    ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();
    // Where each run is shut down: how far the loading bar of start-up has come (0 is at once,
    // while the server is measured; 0.95 is the menu open).
    const float stops[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.37f, 0.42f, 0.46f, 0.5f, 0.95f, 0.0f};
    for (const float stop : stops) {
        SCOPED_TRACE("shut down at " + std::to_string(stop));
        testing::TempFolder data;
        Files::SetDataFolder(data.path());
        AppConfiguration config;
        config.possibleServerLinks = {backend.BaseUrl(), backend.BaseUrl()};
        config.syncMess = testing::BackendProcess::kClientWord;
        // Made in the order of the program's main: the program, then the engine, which goes first.
        LumenProgram program(config);
        program.RegisterScenes();
        HeadlessApp app;
        MainThreadQueue& queue = app.GetEngine().Queue();
        program.Attach(app.GetEngine());
        app.LoadScene(LumenProgram::kStartScene);
        const auto limit = std::chrono::steady_clock::now() + 30s;
        auto reached = [&] {
            const InitializationManager* startup = InitializationManager::singleton;
            return stop == 0.0f || (startup && startup->loadingPercent >= stop);
        };
        while (!reached() && std::chrono::steady_clock::now() < limit) {
            queue.WaitForPosted(5);
            app.Step();
        }
        ASSERT_TRUE(reached());

        // The client as a worker holds it, with an answer still to come.
        std::shared_ptr<HttpClient> held = ServerEnvironment::Http();
        ASSERT_NE(held, nullptr);
        HoldingServer late;
        bool answered = false;
        held->Send(Get(late.Url()), [&](HttpResponse) { answered = true; });
        ASSERT_TRUE(late.WaitForHeld(1));

        program.Shutdown();
        const size_t posted = queue.PendingCount();
        late.Release();
        // Through a worker still running, this exchange would end after the held one's answer
        // had been delivered.
        const HttpResponse after = held->SendBlocking(Get(late.Url()));
        EXPECT_EQ(after.error, "http: client closed");
        EXPECT_EQ(queue.PendingCount(), posted) << "posted to the queue after Shutdown";
        queue.RunPending();
        EXPECT_FALSE(answered);
    }
    UnregisterScene(LumenProgram::kStartScene);
    UnregisterScene(LumenProgram::kMenuScene);
}

}  // namespace
}  // namespace lumen
