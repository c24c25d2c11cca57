// How long the game server takes per operation: an earn (signature check, op-id lookup,
// balance change, ledger entry, all in one transaction), a fetch of the server data, a
// registration; earns over loopback HTTP from 1 to 16 clients at once; the earn latency
// (p50/p99) of 200 concurrent keep-alive clients, on SQLite and on PostgreSQL with one and with
// two server instances; and the latency of normal requests while 1,000 slow connections hold
// their requests open.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include "backend/content_catalog.h"
#include "backend/game_service.h"
#include "backend/http_frontend.h"
#include "platform/crypto.h"
#include "platform/debug_log.h"
#include "postgres_server.h"
#include "storage/postgres_storage.h"
#include "storage/sqlite_storage.h"
#include "test_files.h"

namespace {

using namespace lumen;
using namespace lumen::backend;
namespace fs = std::filesystem;

constexpr const char* kWord = "Word";

/// A server with its database (SQLite in a temporary folder unless given), and some registered
/// accounts.
struct Fixture {
    explicit Fixture(std::unique_ptr<Storage> own = nullptr) {
        storage = own ? std::move(own) : SqliteStorage::Open((dir / "db.sqlite").string());
        catalog = std::make_unique<ContentCatalog>(dir / "content", "release/lumenhall");
        ServiceSettings settings;
        settings.clientWord = kWord;
        settings.serverSecret = "bench-secret";
        settings.openEarns = true;  // earns of one coin, as fast as they come
        service = std::make_unique<GameService>(*storage, *catalog, settings);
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

    // Declared first: removed after everything that writes into it has gone.
    lumen::testing::TempFolder folder;
    fs::path dir = folder.path();
    std::unique_ptr<Storage> storage;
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

/// The same on a PostgreSQL server of the benchmark's own, every commit flushed: the cost of the
/// round trips of one earn.
void BM_EarnInProcessPostgres(benchmark::State& state) {
    lumen::testing::PostgresServer postgres(lumen::testing::PostgresDurability::Full);
    if (!postgres.Running()) {
        state.SkipWithError(("no PostgreSQL server: " + postgres.Error()).c_str());
        return;
    }
    Fixture f(PostgresStorage::Open(postgres.CreateDatabase(), 4));
    int64_t uid = f.Register();
    for (auto _ : state) {
        ResponseData r = f.service->Handle("earnData", Fixture::Earn(uid, 1, Crypto::NewGuid()));
        if (r.answer != "ok") state.SkipWithError(r.error.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EarnInProcessPostgres)->Unit(benchmark::kMicrosecond);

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

/// A server on a free loopback port, serving until the object goes.
struct LoopbackServer {
    explicit LoopbackServer(std::unique_ptr<Storage> storage = nullptr) : f(std::move(storage)) {
        FrontendSettings settings;
        settings.contentDir = f.dir / "content";
        frontend = std::make_unique<HttpFrontend>(*f.service, settings);
        port = frontend->Bind("127.0.0.1", 0).value_or(0);
        serving = std::thread([this] { frontend->Listen(); });
    }
    ~LoopbackServer() {
        frontend->Stop();
        serving.join();
    }
    Fixture f;
    std::unique_ptr<HttpFrontend> frontend;
    std::thread serving;
    int port = 0;
};

/// The latencies' p50, p99 and maximum as counters, in milliseconds.
void ReportLatencies(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.back();
    state.counters["requests"] = double(ms.size());
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// CPU time of this process so far, all threads.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

/// CPU time of a process and its children as they run now (user and system), from /proc: the
/// database server's main process and the processes that serve its connections.
double ProcessTreeCpuSeconds(pid_t root) {
    const double ticks = double(sysconf(_SC_CLK_TCK));
    double total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The command name may hold spaces: the fields that follow start after its ')'.
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        long ppid = 0;
        fields >> state >> ppid;
        if (std::stol(name) != root && ppid != root) continue;
        std::string skip;
        for (int i = 0; i < 9; ++i) fields >> skip;  // pgrp ... cmajflt
        double utime = 0, stime = 0;
        fields >> utime >> stime;
        total += (utime + stime) / ticks;
    }
    return total;
}

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

/// Clients at once, each on its own keep-alive connection and account, each sending earns
/// one after another; the latency of every earn. The clients are spread over the servers. The
/// first round only warms up (the servers open their database connections then).
///
/// Besides the latencies it reports the CPU time per earn of the measured rounds: the server
/// (this process less the client threads), the clients, and the database server when
/// `databaseCpu` gives its CPU time so far.
void MeasureEarnLatency(benchmark::State& state, int clients, const std::vector<LoopbackServer*>& servers,
                        const std::function<double()>& databaseCpu = nullptr) {
    constexpr int kEarnsPerClient = 50;
    std::vector<int64_t> uids;
    for (int i = 0; i < clients; ++i) uids.push_back(servers[0]->f.Register());
    std::vector<double> latencies;
    std::mutex latenciesMutex;
    std::atomic<int> failures{0};
    bool warmUp = true;
    double processCpu = 0, clientCpu = 0, dbCpu = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        std::atomic<int> ready{0};
        const double processBefore = ProcessCpuSeconds();
        const double dbBefore = databaseCpu ? databaseCpu() : 0;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                const double threadStart = ThreadCpuSeconds();
                httplib::Client client("127.0.0.1", servers[size_t(c) % servers.size()]->port);
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                client.Get("/api/health.php");  // connected before the clock starts
                ++ready;
                while (ready < clients) std::this_thread::yield();
                std::vector<double> own;
                for (int i = 0; i < kEarnsPerClient; ++i) {
                    // Random op ids, as the game's client makes them.
                    FormFields form = Fixture::Earn(uids[size_t(c)], 1, Crypto::NewGuid());
                    auto start = std::chrono::steady_clock::now();
                    auto res = client.Post("/api/earnData.php", EncodeForm(form), "application/x-www-form-urlencoded");
                    own.push_back(MillisecondsSince(start));
                    if (!res || res->status != 200 || res->body.find("\"answer\":\"ok\"") == std::string::npos)
                        ++failures;
                }
                std::lock_guard lock(latenciesMutex);
                if (!warmUp) {
                    latencies.insert(latencies.end(), own.begin(), own.end());
                    clientCpu += ThreadCpuSeconds() - threadStart;
                }
            });
        }
        for (auto& thread : threads) thread.join();
        if (!warmUp) {
            processCpu += ProcessCpuSeconds() - processBefore;
            if (databaseCpu) dbCpu += databaseCpu() - dbBefore;
        }
        warmUp = false;
    }
    if (failures > 0) state.SkipWithError("earns failed");
    const double earns = double(latencies.size());
    if (earns > 0) {
        state.counters["server_cpu_us"] = (processCpu - clientCpu) / earns * 1e6;
        state.counters["client_cpu_us"] = clientCpu / earns * 1e6;
        if (databaseCpu) state.counters["db_cpu_us"] = dbCpu / earns * 1e6;
    }
    ReportLatencies(state, std::move(latencies));
}

void BM_EarnLatencyConcurrentClients(benchmark::State& state) {
    RaiseDescriptorLimit();
    LoopbackServer server;
    MeasureEarnLatency(state, int(state.range(0)), {&server});
}
BENCHMARK(BM_EarnLatencyConcurrentClients)->Arg(200)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The same on a PostgreSQL server of the benchmark's own (every commit flushed to disk), with
/// one or two server instances on the database, each with its own connections.
void BM_EarnLatencyConcurrentClientsPostgres(benchmark::State& state) {
    RaiseDescriptorLimit();
    lumen::testing::PostgresServer postgres(lumen::testing::PostgresDurability::Full);
    if (!postgres.Running()) {
        state.SkipWithError(("no PostgreSQL server: " + postgres.Error()).c_str());
        return;
    }
    std::string db = postgres.CreateDatabase();
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    std::vector<LoopbackServer*> spread;
    std::vector<PostgresStorage*> storages;
    for (int64_t i = 0; i < state.range(1); ++i) {
        auto storage = PostgresStorage::Open(db, 32);
        storages.push_back(storage.get());
        servers.push_back(std::make_unique<LoopbackServer>(std::move(storage)));
        spread.push_back(servers.back().get());
    }
    MeasureEarnLatency(state, int(state.range(0)), spread,
                       [pid = postgres.Pid()] { return ProcessTreeCpuSeconds(pid); });
    uint64_t retries = 0;
    for (PostgresStorage* storage : storages) retries += storage->Retries();
    state.counters["retries"] = double(retries);
}
BENCHMARK(BM_EarnLatencyConcurrentClientsPostgres)
    ->ArgNames({"clients", "instances"})
    ->Args({200, 1})
    ->Args({200, 2})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// Normal requests (earns and health checks, one client) while 1,000 connections from ten other
/// addresses sit in the middle of their headers.
void BM_RequestsBesideSlowConnections(benchmark::State& state) {
    RaiseDescriptorLimit();
    const int slowCount = int(state.range(0));
    LoopbackServer server;
    int64_t uid = server.f.Register();
    std::vector<int> slow;
    for (int i = 0; i < slowCount; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, ("127.0.0." + std::to_string(2 + i % 10)).c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(uint16_t(server.port));
        inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
            state.SkipWithError("cannot open the slow connections");
            close(fd);
            break;
        }
        const char partial[] = "POST /api/earnData.php HTTP/1.1\r\nHo";
        send(fd, partial, sizeof partial - 1, MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    httplib::Client client("127.0.0.1", server.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::vector<double> latencies;
    int64_t n = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        FormFields form = Fixture::Earn(uid, 1, "slow-op-" + std::to_string(n++));
        auto res = client.Post("/api/earnData.php", EncodeForm(form), "application/x-www-form-urlencoded");
        latencies.push_back(MillisecondsSince(start));
        if (!res || res->status != 200) state.SkipWithError("no answer");
    }
    for (int fd : slow) close(fd);
    ReportLatencies(state, std::move(latencies));
}
BENCHMARK(BM_RequestsBesideSlowConnections)->Arg(1000)->Iterations(500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    DebugLog::SetStderrLevel(LogLevel::Error);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
