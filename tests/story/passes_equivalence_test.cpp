// The optimized passes against the plain reference: same frames, same log, on generated scripts
// and on the shapes that reach the 100-repetition limits.
#include <gtest/gtest.h>

#include "platform/random.h"
#include "reference_passes.h"
#include "story/macros.h"
#include "story/story_json.h"
#include "story/tokenization_service.h"
#include "story_test_util.h"

namespace lumen {
namespace {

enum class Passes { Optimized, Reference };

// Runs one script from a clean start through the chosen passes and returns the frames and the log
// as one JSON text. Reseeding with a fixed number gives both runs the same random sequence, so a
// difference between two dumps can be laid to the passes.
std::string BuildJson(const std::string& script, Passes passes) {
    Random::Seed(7);
    // Opened before tokenizing, so the dump holds the lines of tokenizing and construction as well
    // as those of the passes.
    LogCapture capture;
    FrameFormerService::CleanAllData();
    TokenizationService ts;
    ts.strings = test::SplitLines(script);
    ts.Tokenization();
    FrameFormerService ff;
    ff.ConstructFrames();
    if (passes == Passes::Optimized)
        ff.RunPasses();
    else
        reference::RunPasses(ff);
    Json out = Json::object();
    out["frames"] = FramesToJson(FrameFormerService::frames);
    out["log"] = LogLinesToJson(capture.Lines());
    return out.dump(1);
}

void ExpectSame(const std::string& script) {
    std::string optimized = BuildJson(script, Passes::Optimized);
    std::string reference = BuildJson(script, Passes::Reference);
    // A failed ASSERT leaves only this helper, so a loop in the calling test still goes on to its
    // next script.
    ASSERT_EQ(optimized, reference) << "script:\n" << script;
}

TEST(PassesEquivalence, GeneratedScripts) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Lengths run from 40 to 280 lines: seed 7 asks for 40, seed 6 for 40 + 6 * 40 = 280.
        ExpectSame(reference::GenerateScript(seed, 40 + int(seed % 7) * 40));
    }
}

TEST(PassesEquivalence, LongDeadChainOutlastsOnePrune) {
    std::string script = "Alex: start\n-> end\n";
    // Each dead line is referenced by the one before it, so a repetition can drop only the head of
    // the chain. 150 lines therefore outlast the 100 repetitions of a single prune.
    for (int i = 0; i < 150; ++i) script += "Bob: dead " + std::to_string(i) + "\n";
    script += "=== end ===\nAlex: done\n";
    ExpectSame(script);
    auto built = test::BuildScript(script);
    EXPECT_EQ(built.frames.size(), 2u);  // the later prunes finish the chain
}

TEST(PassesEquivalence, LongJumpChainsInBothOrders) {
    std::string forward = "-> a1\n";
    for (int i = 1; i <= 150; ++i) forward += "=== a" + std::to_string(i) + " ===\n-> a" + std::to_string(i + 1) + "\n";
    forward += "=== a151 ===\nAlex: end\n";
    ExpectSame(forward);
    // Here a jump's target stands earlier in the list and was already handled in the same pass,
    // except for the first jump, which points at the far end. In the forward script the target
    // still waits its turn.
    std::string backward = "-> a150\n=== a0 ===\nAlex: end\n";
    for (int i = 1; i <= 150; ++i)
        backward += "=== a" + std::to_string(i) + " ===\n-> a" + std::to_string(i - 1) + "\n";
    ExpectSame(backward);
}

TEST(PassesEquivalence, TagRunsAndGathersReferencedOften) {
    std::string script = "=== top ===\n";
    for (int block = 0; block < 20; ++block) {
        script += "Alex: ask " + std::to_string(block) + "\n";
        for (int option = 0; option < 6; ++option) {
            script += "* [o" + std::to_string(option) + "]\n  #F, bg" + std::to_string(option) + "\n  Bob: ok\n";
            // Options 1, 3 and 5 jump back, so the 20 blocks refer to the top section 60 times.
            if (option % 2) script += "  -> top\n";
        }
        script += "-\n#M, song\n#Z, hit\n~ n = n + 1\n";
    }
    script += "Alex: end\n";
    ExpectSame(script);
}

TEST(PassesEquivalence, LongRunsOfTagLinesMergeInOrder) {
    // Each line of a run goes into the next: the line after the run holds them all, nearest first.
    std::string script = "Alex: start\n";
    for (int i = 0; i < 1500; ++i) script += "#F, bg" + std::to_string(i) + "\n";
    script += "Alex: after the tags\n{ x > 1:\n";
    for (int i = 0; i < 300; ++i)
        script += i % 3 ? "~ x = x + " + std::to_string(i) + "\n" : "#Z, s" + std::to_string(i) + "\n";
    script += "}\n#M, song\n-> done\n=== done ===\nBob: end\n";
    ExpectSame(script);
    // ExpectSame ended with the reference build, so the script is built again to inspect the
    // optimized result.
    test::BuildScript(script);  // the graph stays in FrameFormerService
    ASSERT_GE(FrameFormerService::frames.size(), 2u);
    const StoryFrame& afterTags = *FrameFormerService::frames[1];
    ASSERT_EQ(afterTags.line, "after the tags");
    ASSERT_EQ(afterTags.macroses.size(), 1500u + 1u);  // and its default emotion
    // The order is reversed: place i holds bg(1499 - i), and the one extra macro comes last, at
    // place 1500.
    EXPECT_EQ(afterTags.macroses.front()->referencedParams.at(1), "bg1499");
    EXPECT_EQ(afterTags.macroses[1499]->referencedParams.at(1), "bg0");
}

}  // namespace
}  // namespace lumen
