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
}

TEST(DebugLog, WritesFromManyThreadsAreAllKept) {
    LogCapture capture;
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
