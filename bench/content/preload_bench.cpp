// Preloading 1,000 small files (1-50 KB) from a loopback server: cold cache, warm cache, and
// the curl program fetching the same files with 8 transfers at a time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "content/content_settings.h"
#include "content/loading_service.h"
#include "platform/curl/curl_http_client.h"
#include "platform/debug_log.h"
#include "test_asset_server.h"
#include "test_support.h"

namespace {

using namespace lumen;

constexpr int kFiles = 1000;

// One server and its files, built on the first Get() and shared by all the benchmarks here. Sizes
// and contents come from a fixed seed, so each run serves the same bytes.
struct World {
    test::TestAssetServer server;
    std::vector<std::string> paths;  // request paths
    size_t totalBytes = 0;

    World() {
        DebugLog::SetStderrLevel(LogLevel::Error);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> size(1024, 50 * 1024);
        for (int i = 0; i < kFiles; ++i) {
            std::string body(size_t(size(rng)), '\0');
            for (char& c : body) c = char(rng());
            std::string path = "sound/s" + std::to_string(i) + ".wav";
            // The server stores the full path while `paths` keeps only the part after the prefix.
            // The curl benchmark spells out the same prefix, so the two must change together.
            server.Put("/assets/release/lumenhall/nightchime/" + path, body);
            totalBytes += body.size();
            paths.push_back(path);
        }
    }
    static World& Get() {
        static World world;
        return world;
    }
};

// One preload of every file into the data folder; returns whether all arrived.
bool Preload(World& world, const std::filesystem::path& dataFolder) {
    // Queue, client and loader are new on every call, so only the data folder carries anything
    // from one preload to the next. The queue is declared first and is therefore destroyed last,
    // after the objects that were given it.
    MainThreadQueue queue;
    auto http = std::make_shared<CurlHttpClient>(queue);
    LoadingServiceOptions options;
    options.persistentDataPath = dataFolder;
    options.serverLink = [&] { return world.server.BaseUrl(); };
    LoadingService loader(http, queue, options);
    bool done = false;
    // Subscribed before StartPreload so that the completion cannot be missed. `done` is a plain
    // bool, read by the loop below between turns of the queue.
    loader.OnPreloadComplete.Subscribe([&] { done = true; });
    std::vector<AssetRequest> requests;
    requests.reserve(world.paths.size());
    for (const auto& p : world.paths) requests.emplace_back(p, AssetType::Audio);
    loader.InitializeAssetRequests(std::move(requests), kFiles);
    loader.StartPreload();
    while (!done) queue.WaitAndRun(1);
    // Completion alone is not taken as success: with 999 files in the cache this returns false and
    // the caller reports an error.
    return int(loader.assetCache().size()) == kFiles;
}

void BM_PreloadColdCache(benchmark::State& state) {
    World& world = World::Get();
    for (auto _ : state) {
        // Making the folder is kept out of the measured time.
        state.PauseTiming();
        auto data = std::make_unique<test::TempFolder>();
        state.ResumeTiming();
        if (!Preload(world, data->path())) state.SkipWithError("files missing");
        state.PauseTiming();
        // Destroyed by hand while the clock is stopped. A plain local would be destroyed at the
        // end of the loop body, after timing had resumed.
        data.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(world.totalBytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_PreloadColdCache)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_PreloadWarmCache(benchmark::State& state) {
    World& world = World::Get();
    test::TempFolder data;
    Preload(world, data.path());
    // Read after the untimed preload that fills the folder, so the requests of that preload are
    // not held against the loop.
    int hitsBefore = world.server.TotalHits();
    for (auto _ : state) {
        if (!Preload(world, data.path())) state.SkipWithError("files missing");
    }
    // One check covers all iterations, since a single request during the loop raises the total
    // above the earlier reading.
    if (world.server.TotalHits() != hitsBefore) state.SkipWithError("warm cache went to the server");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(world.totalBytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_PreloadWarmCache)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_CurlProgramParallel8(benchmark::State& state) {
    World& world = World::Get();
    for (auto _ : state) {
        state.PauseTiming();
        auto data = std::make_unique<test::TempFolder>();
        auto config = data->path() / "urls.txt";
        {
            // The inner block closes the stream, so the whole list is written out before curl
            // opens it.
            std::ofstream out(config);
            for (size_t i = 0; i < world.paths.size(); ++i) {
                out << "url = \"" << world.server.BaseUrl() << "/assets/release/lumenhall/nightchime/" << world.paths[i]
                    << "\"\noutput = \"" << (data->path() / ("f" + std::to_string(i))).string() << "\"\n";
            }
        }
        // With --fail an HTTP error gives a non-zero exit code, which the check below turns into a
        // benchmark error. Starting the shell and curl is part of the measured time.
        std::string command =
            "curl --silent --no-progress-meter --fail --parallel --parallel-max 8 --config '" + config.string() + "'";
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(world.totalBytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
// Real time matters here because the transfers run in a child process, whose CPU time the
// benchmark's default clock does not count.
BENCHMARK(BM_CurlProgramParallel8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
