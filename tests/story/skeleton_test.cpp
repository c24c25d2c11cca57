// The writers' check builds a frame skeleton instead of the frames: it must log exactly what the
// engine logs and end with the same graph shape.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/random.h"
#include "reference_passes.h"
#include "story/frame_former_service.h"
#include "story/frame_skeleton.h"
#include "story/tokenization_service.h"
#include "story_test_util.h"

namespace lumen {
namespace {

// Sorts log lines by the phase the skeleton is in when each one arrives, so that tokenizer lines
// can later be put before the others. The lock covers both lists for writers on different threads.
class PhaseSink : public LogSink {
public:
    explicit PhaseSink(const FrameSkeleton& s) : skeleton(s) {}
    void Write(const LogLine& line) override {
        std::lock_guard lock(mutex);
        (skeleton.phase == FrameSkeleton::Phase::Tokenize ? tokenizer : rest).push_back(test::DescribeLog(line));
    }
    // Held by reference, so the skeleton must outlive the sink's time as a listener.
    const FrameSkeleton& skeleton;
    std::mutex mutex;
    std::vector<std::string> tokenizer, rest;
};

struct Shape {
    std::vector<std::string> log;
    std::vector<std::string> frames;
};

std::string FrameShape(int32_t id, FrameType type, int32_t exit, int32_t negative, bool pc, const std::string& section,
                       const std::string& exitSection, const std::vector<int32_t>& choiceExits, bool hasText,
                       int timer) {
    std::string s = std::to_string(id) + " " + std::string(FrameTypeName(type)) + " ->" + std::to_string(exit) +
                    " !->" + std::to_string(negative) + (pc ? " +pc" : "") + " @" + section + " =>" + exitSection +
                    (hasText ? " text" : "") + " timer" + std::to_string(timer) + " [";
    for (int32_t c : choiceExits) s += std::to_string(c) + ",";
    return s + "]";
}

// Builds the script with the real service and reduces each frame to its shape string. The log is
// read after the passes, so it covers the whole build.
Shape EngineShape(const std::string& script) {
    Random::Seed(3);
    LogCapture capture;
    FrameFormerService::CleanAllData();
    TokenizationService ts;
    ts.strings = test::SplitLines(script);
    ts.Tokenization();
    FrameFormerService ff;
    ff.ConstructFrames();
    ff.RunPasses();
    Shape shape{test::DescribeLog(capture.Lines()), {}};
    for (const auto& f : FrameFormerService::frames) {
        std::vector<int32_t> exits;
        for (const auto& c : f->choices) exits.push_back(c->exitFrame);
        // -99 stands for a frame without a timed choice; SkeletonShape uses the same number, and
        // the two must stay equal.
        int timer = f->sfvm.isTimedChoice ? f->sfvm.defaultTimerChoice : -99;
        shape.frames.push_back(FrameShape(f->id, f->type, f->exitFrame, f->negativeBranchFrame, f->needsPositiveConnect,
                                          f->section, f->exitSection, exits, !f->actor.empty() || !f->line.empty(),
                                          timer));
    }
    return shape;
}

// Builds the same shape from the skeleton, with the number of scanning threads as the only
// variable.
Shape SkeletonShape(const std::string& script, unsigned threads = 1) {
    FrameSkeleton skeleton;
    skeleton.scanThreads = threads;
    skeleton.parallelScanBytes = 0;
    skeleton.scanBlockBytes = 97;  // many blocks, cut inside the script's sections
    auto sink = std::make_shared<PhaseSink>(skeleton);
    DebugLog::AddSink(sink);
    skeleton.Form(std::string_view(script));
    skeleton.RunPasses();
    // Removed before the function returns, because the sink refers to the local skeleton.
    DebugLog::RemoveSink(sink);
    Shape shape;
    // The engine tokenizes every line before it forms any: its tokenizer lines come first.
    shape.log = sink->tokenizer;
    shape.log.insert(shape.log.end(), sink->rest.begin(), sink->rest.end());
    // The list gives ids in order, and an id is also the index into frames(), so the position in
    // the list must not be used there.
    for (int32_t id : skeleton.list()) {
        const auto& f = skeleton.frames()[size_t(id)];
        std::vector<int32_t> exits;
        if (f.choiceList >= 0) {
            // Two steps: the frame's list holds choice numbers, and each number indexes the exits.
            // A negative choiceList means no choices.
            for (int32_t c : skeleton.choiceLists()[size_t(f.choiceList)])
                exits.push_back(skeleton.choiceExits()[size_t(c)]);
        }
        int timer = f.lastTimer >= 0 ? skeleton.timers()[size_t(f.lastTimer)].defaultChoice : -99;
        shape.frames.push_back(FrameShape(f.id, f.type, f.exitFrame, f.negativeBranchFrame, f.needsPositiveConnect,
                                          skeleton.Name(f.section), skeleton.Name(f.exitSection), exits, f.hasText,
                                          timer));
    }
    return shape;
}

void ExpectSameShape(const std::string& script) {
    Shape engine = EngineShape(script);
    Shape skeleton = SkeletonShape(script);
    // The logs are compared first, and a mismatch there ends the helper before the frames are
    // looked at.
    ASSERT_EQ(skeleton.log, engine.log) << script;
    ASSERT_EQ(skeleton.frames, engine.frames) << script;
}

TEST(FrameSkeleton, MatchesEngineOnGeneratedScripts) {
    for (uint32_t seed = 100; seed < 160; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Lengths run from 30 to 270 lines: seed 108 asks for 30, seed 107 for 30 + 8 * 30 = 270.
        ExpectSameShape(reference::GenerateScript(seed, 30 + int(seed % 9) * 30));
    }
}

TEST(FrameSkeleton, MatchesEngineOnEdgeShapes) {
    const char* scripts[] = {
        "",
        "Alex: a\n{c:\n- else:\nBob: b\n}\nAlex: c",
        "}\n- else:\nAlex: a",
        "Alex: q\n* [A]\n  Bob: a\n  -> x\n* [B]\n  -> x\n-\nAlex: after\n=== x ===\nBob: x",
        "-> scene.part\n=== part ===\nAlex: one\n=== part ===\nAlex: two",
        "=== a ===\n#F, x\n-> a",
        "Alex: hi\n-> a\n=== a ===\n~ x = x + 1\n-> a",
        "-> NoSection\nAlex: a\n=== NoSection ===\nBob: b",
        "-> a.NoSection\n: \nAlex: x",
        "Alex: pick\n#T, 5, 3\n* [a]\n#T, 9, 1\n* [b]\n-\nAlex: end",
        "#T, 5\n#T, x, 1\n* [a]\n* [!Alex!c]\n* [x;y+z]\n-",
        "VAR a = 1\nVAR b = x\n~ c\n~ d = 1 + 2\nno colon\n#Fon, x\n#F\n#E, a, b",
    };
    for (const char* script : scripts) ExpectSameShape(script);
}

TEST(FrameSkeleton, ScanningOnThreadsChangesNothing) {
    for (uint32_t seed = 200; seed < 215; ++seed) {
        const std::string script = reference::GenerateScript(seed, 200);
        Shape alone = SkeletonShape(script, 1);
        Shape together = SkeletonShape(script, 4);
        ASSERT_EQ(together.log, alone.log) << seed;
        ASSERT_EQ(together.frames, alone.frames) << seed;
        // Ties the single-threaded log to the engine's, so the two skeleton runs cannot pass by
        // agreeing on a wrong one.
        ASSERT_EQ(alone.log, EngineShape(script).log) << seed;
    }
}

TEST(FrameSkeleton, PositionsForPlacingLines) {
    FrameSkeleton skeleton;
    skeleton.Form(std::string_view("// c\n\nAlex: a #F, x\n  broken\n"));
    EXPECT_EQ(skeleton.processedSourceLines(), (std::vector<int>{2, 2, 3}));
    // These are indexes into the processed lines; the broken one gives no token and so does not
    // appear.
    EXPECT_EQ(skeleton.tokenLines(), (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace lumen
