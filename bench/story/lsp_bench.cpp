// The language server on a generated episode of 90k lines (5,000 sections): what an editor
// waits for after typing one character, from the change arriving to the diagnostics written,
// with the debounce at 0 (the wait it adds is the editor's setting, not work). Also the first
// check when the script is opened, and the lexical index that going to and renaming use. The
// story's heroes.json names both speakers, so the speaker check runs as it does for writers.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "episode_generator.h"
#include "lsp_document.h"
#include "lsp_server.h"
#include "platform/debug_log.h"
#include "script_index.h"

namespace {

using namespace lumen;

constexpr int kSections = 5000;
const std::string kUri = "file:///bench/text/s1e1.ink";

std::filesystem::path Heroes() {
    static const std::filesystem::path file = [] {
        const auto path = std::filesystem::temp_directory_path() / "lumen_lsp_bench_heroes.json";
        std::ofstream(path) << R"({"StoryHeroes":[{"name":"Mira","path":"mira"},{"name":"Alex","path":"main"}]})";
        return path;
    }();
    return file;
}

Json Change(int64_t version, int64_t line, int64_t character, const std::string& text, int64_t length) {
    Json range = {{"start", {{"line", line}, {"character", character}}},
                  {"end", {{"line", line}, {"character", character + length}}}};
    return {{"jsonrpc", "2.0"},
            {"method", "textDocument/didChange"},
            {"params",
             {{"textDocument", {{"uri", kUri}, {"version", version}}},
              {"contentChanges", Json::array({{{"range", range}, {"text", text}}})}}}};
}

struct OpenServer {
    explicit OpenServer(const std::string& text)
        : server([this](const Json& m) { sent += m.dump().size(); }, {0.0, Heroes()}) {
        server.Handle({{"jsonrpc", "2.0"},
                       {"id", 1},
                       {"method", "initialize"},
                       {"params", {{"initializationOptions", {{"debounceMs", 0}}}}}},
                      0.0);
        server.Handle({{"jsonrpc", "2.0"},
                       {"method", "textDocument/didOpen"},
                       {"params", {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", text}}}}}},
                      0.0);
    }
    size_t sent = 0;
    LspServer server;
};

void BM_LspDiagnosticsAfterOneCharacter(benchmark::State& state) {
    DebugLog::SetStderrEnabled(false);
    const std::string text = bench::GenerateEpisode(kSections);
    OpenServer open(text);
    const LspDocument document(kUri, 1, text);
    const int64_t line = int64_t(document.LineCount() / 2);
    int64_t version = 1;
    bool inserted = false;
    for (auto _ : state) {
        // A letter typed in the middle of the episode, then taken back on the next round.
        const Json change = inserted ? Change(++version, line, 0, "", 1) : Change(++version, line, 0, "x", 0);
        inserted = !inserted;
        open.server.Handle(change, 1.0);
        open.server.RunDue(1.0);
    }
    state.counters["lines"] = double(document.LineCount());
    state.counters["bytes_out"] = benchmark::Counter(double(open.sent), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LspDiagnosticsAfterOneCharacter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LspOpen(benchmark::State& state) {
    DebugLog::SetStderrEnabled(false);
    const std::string text = bench::GenerateEpisode(kSections);
    for (auto _ : state) {
        OpenServer open(text);
        benchmark::DoNotOptimize(open.sent);
    }
}
BENCHMARK(BM_LspOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptIndex(benchmark::State& state) {
    const LspDocument document(kUri, 1, bench::GenerateEpisode(kSections));
    for (auto _ : state) benchmark::DoNotOptimize(ScriptIndex::Build(document).diverts.size());
}
BENCHMARK(BM_ScriptIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
