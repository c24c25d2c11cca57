// Tokenize + build of generated episodes (all passes), and the writers' check, by episode size.
#include <benchmark/benchmark.h>

#include "episode_generator.h"
#include "platform/debug_log.h"
#include "story/frame_former_service.h"
#include "story/story_checker.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"

namespace {

using namespace lumen;

std::vector<std::string> EpisodeLines(int64_t lines) {
    return SplitText(bench::GenerateEpisode(int(lines / bench::kLinesPerSection)), '\n');
}

void BM_TokenizeAndBuild(benchmark::State& state) {
    DebugLog::SetStderrEnabled(false);
    const auto lines = EpisodeLines(state.range(0));
    for (auto _ : state) {
        FrameFormerService::CleanAllData();
        TokenizationService ts;
        ts.strings = lines;
        ts.Tokenization();
        FrameFormerService ff;
        ff.ConstructFrames();
        ff.RunPasses();
        benchmark::DoNotOptimize(FrameFormerService::frames.size());
    }
    state.SetComplexityN(state.range(0));
    state.counters["lines/s"] =
        benchmark::Counter(double(lines.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokenizeAndBuild)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_Check(benchmark::State& state) {
    DebugLog::SetStderrEnabled(false);
    const auto lines = EpisodeLines(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(StoryChecker::Check(lines).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Check)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A run of N tag lines before one line: every tag merges into the next, so the line ends up
// with all of them; the build must stay linear in time and memory.
void BM_TagRunBuild(benchmark::State& state) {
    DebugLog::SetStderrEnabled(false);
    std::vector<std::string> lines;
    for (int64_t i = 0; i < state.range(0); ++i) lines.push_back("#F, bg" + std::to_string(i));
    lines.push_back("Alex: after the tags");
    for (auto _ : state) {
        FrameFormerService::CleanAllData();
        TokenizationService ts;
        ts.strings = lines;
        ts.Tokenization();
        FrameFormerService ff;
        ff.ConstructFrames();
        ff.RunPasses();
        benchmark::DoNotOptimize(FrameFormerService::frames.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TagRunBuild)->Arg(5000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
