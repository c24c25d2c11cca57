// How long the game server takes per operation: an earn (signature check, op-id lookup,
// balance change, ledger entry, all in one transaction), a fetch of the server data, a
// registration; and earns over loopback HTTP from 1 to 16 clients at once.
#include <atomic>
#include <filesystem>
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include "backend/content_catalog.h"
#include "backend/game_service.h"
#include "backend/http_frontend.h"
#include "platform/crypto.h"
#include "platform/debug_log.h"
#include "storage/sqlite_storage.h"

namespace {

using namespace lumen;
using namespace lumen::backend;
namespace fs = std::filesystem;

constexpr const char* kWord = "Word";

/// A server with its database in a temporary folder, and some registered accounts.
struct Fixture {
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "lumen-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        storage = SqliteStorage::Open((dir / "db.sqlite").string());
        catalog = std::make_unique<ContentCatalog>(dir / "content", "release/lumenhall");
        ServiceSettings settings;
        settings.clientWord = kWord;
        settings.serverSecret = "bench-secret";
        service = std::make_unique<GameService>(*storage, *catalog, settings);
    }
    ~Fixture() {
        service.reset();
        storage.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    int64_t Register() {
        FormFields form = {{"syncmess", kWord}, {"uid", "-1"}, {"password", "42"}};
        return std::stoll(service->Handle("register", form).answer);
    }

    static FormFields Earn(int64_t uid, int gold, const std::string& opId) {
        std::string canonical = "ticket=0&gold=" + std::to_string(gold) + "&op_id=" + opId;
        return {{"ticket", "0"},     {"gold", std::to_string(gold)},
                {"op_id", opId},     {"signature", Crypto::HmacSha256Base64(kWord, canonical)},
                {"syncmess", kWord}, {"uid", std::to_string(uid)},
                {"password", "42"}};
    }

    fs::path dir;
    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<ContentCatalog> catalog;
    std::unique_ptr<GameService> service;
};

void BM_EarnInProcess(benchmark::State& state) {
    Fixture f;
    int64_t uid = f.Register();
    int64_t n = 0;
    for (auto _ : state) {
        ResponseData r = f.service->Handle("earnData", Fixture::Earn(uid, 1, "op-" + std::to_string(n++)));
        if (r.answer != "ok") state.SkipWithError(r.error.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EarnInProcess);

void BM_ReplayedEarnInProcess(benchmark::State& state) {
    Fixture f;
    int64_t uid = f.Register();
    FormFields earn = Fixture::Earn(uid, 1, "op-once");
    f.service->Handle("earnData", earn);
    for (auto _ : state) benchmark::DoNotOptimize(f.service->Handle("earnData", earn));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplayedEarnInProcess);

void BM_FetchServerDataInProcess(benchmark::State& state) {
    Fixture f;
    int64_t uid = f.Register();
    FormFields form = {{"syncmess", kWord}, {"uid", std::to_string(uid)}, {"password", "42"}};
    for (auto _ : state) benchmark::DoNotOptimize(f.service->Handle("gameServerData", form));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FetchServerDataInProcess);

void BM_RegisterInProcess(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.Register());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegisterInProcess);

/// Earns over HTTP; each benchmark thread is one client with its own account and connection.
void BM_EarnOverHttp(benchmark::State& state) {
    static Fixture* f = nullptr;
    static HttpFrontend* frontend = nullptr;
    static std::thread* serving = nullptr;
    static int port = 0;
    static std::atomic<int64_t> opCounter{0};
    if (state.thread_index() == 0) {
        f = new Fixture();
        FrontendSettings settings;
        settings.contentDir = f->dir / "content";
        frontend = new HttpFrontend(*f->service, settings);
        port = frontend->Bind("127.0.0.1", 0).value_or(0);
        serving = new std::thread([] { frontend->Listen(); });
    }
    // Benchmark threads wait here until thread 0 set up.
    int64_t uid = 0;
    {
        static std::mutex registering;
        std::lock_guard lock(registering);
        while (port == 0) std::this_thread::yield();
        uid = f->Register();
    }
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        FormFields form = Fixture::Earn(uid, 1, "op-" + std::to_string(opCounter++));
        auto res = client.Post("/api/earnData.php", EncodeForm(form), "application/x-www-form-urlencoded");
        if (!res || res->status != 200) state.SkipWithError("no answer");
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        // Other threads are past their loop when thread 0 leaves its own.
        frontend->Stop();
        serving->join();
        delete serving;
        delete frontend;
        delete f;
        port = 0;
    }
}
BENCHMARK(BM_EarnOverHttp)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    DebugLog::SetStderrLevel(LogLevel::Error);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
