/*
 * Checks that LogCapture collects what DebugLog writes while the capture lives, with levels and
 * order kept. Captures nest: a line written inside the inner one reaches the outer one as well.
 * The last case writes from several threads at once and counts the lines.
 */
#include "platform/debug_log.h"

#include <thread>

#include <gtest/gtest.h>

namespace lumen {
namespace {

TEST(DebugLog, CaptureSeesLinesWithLevelsAndNests) {
    LogCapture outer;
    DebugLog::Error("broken line");
    {
        LogCapture inner;
        DebugLog::Warning("Pruned frame 3");
        EXPECT_TRUE(inner.Has(LogLevel::Warning, "Pruned frame 3"));
        // This line was written before the inner capture began.
        EXPECT_FALSE(inner.Has(LogLevel::Error, "broken line"));
    }
    DebugLog::Info("done");
    auto lines = outer.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_EQ(lines[1].text, "Pruned frame 3");
    EXPECT_EQ(lines[2].level, LogLevel::Info);
    EXPECT_TRUE(outer.Contains(LogLevel::Warning, "Pruned"));
    EXPECT_EQ(outer.Count(LogLevel::Error), 1u);
    // A follower of the capture takes only what came after the lines it has seen.
    EXPECT_EQ(outer.LineCount(), 3u);
    auto tail = outer.LinesFrom(1);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0].text, "Pruned frame 3");
    EXPECT_EQ(tail[1].text, "done");
    EXPECT_TRUE(outer.LinesFrom(3).empty());
    // A start beyond the last line gives an empty list, not an error.
    EXPECT_TRUE(outer.LinesFrom(10).empty());
}

TEST(DebugLog, WritesFromManyThreadsAreAllKept) {
    LogCapture capture;
    // Keeps the flood of lines off the terminal; the switch is static, so it must be turned on
    // again below.
    DebugLog::SetStderrEnabled(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) DebugLog::Info("x");
        });
    }
    for (auto& th : threads) th.join();
    DebugLog::SetStderrEnabled(true);
    EXPECT_EQ(capture.Count(LogLevel::Info), 1600u);
}

}  // namespace
}  // namespace lumen
