// Any text as an episode, built twice: by the engine and by the check's frame skeleton. Their
// logs must be the same line for line (the engine's tokenizer lines come first).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/debug_log.h"
#include "story/frame_former_service.h"
#include "story/frame_skeleton.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"

namespace {

class Sink : public lumen::LogSink {
public:
    const lumen::FrameSkeleton* skeleton = nullptr;
    std::vector<std::string> tokenizer, rest;
    void Write(const lumen::LogLine& line) override {
        std::string text = std::string(lumen::LogLevelName(line.level)) + ": " + line.text;
        // The phase is read as each line arrives. With no skeleton set, as in the engine's run,
        // every line lands in rest in the order it was logged.
        bool tokenizing = skeleton && skeleton->phase == lumen::FrameSkeleton::Phase::Tokenize;
        (tokenizing ? tokenizer : rest).push_back(std::move(text));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        lumen::DebugLog::SetStderrEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto engine = std::make_shared<Sink>();
    lumen::DebugLog::AddSink(engine);
    // The frames are static and would otherwise carry over from the previous input. They also
    // outlive the block below, which the count at the end relies on.
    lumen::FrameFormerService::CleanAllData();
    {
        lumen::TokenizationService ts;
        ts.strings = lumen::SplitText(text, '\n');
        ts.Tokenization();
        lumen::FrameFormerService ff;
        ff.ConstructFrames();
        ff.RunPasses();
    }
    // Removed before the second build, or the engine's log would collect the skeleton's lines too.
    lumen::DebugLog::RemoveSink(engine);
    auto skeletonLog = std::make_shared<Sink>();
    lumen::FrameSkeleton skeleton;
    skeletonLog->skeleton = &skeleton;
    lumen::DebugLog::AddSink(skeletonLog);
    skeleton.Form(std::string_view(text));
    skeleton.RunPasses();
    lumen::DebugLog::RemoveSink(skeletonLog);
    // Skeleton lines logged as T1, F1, T2, with T from the tokenizing phase, become T1, T2, F1,
    // the order the engine logs them in.
    std::vector<std::string> ordered = skeletonLog->tokenizer;
    ordered.insert(ordered.end(), skeletonLog->rest.begin(), skeletonLog->rest.end());
    if (ordered != engine->rest) std::abort();
    // Equal logs alone could hide a frame that one side built silently.
    if (skeleton.list().size() != lumen::FrameFormerService::frames.size()) std::abort();
    return 0;
}
