// Any text as an episode: the engine must build it and the check must agree with its log.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/debug_log.h"
#include "story/frame_former_service.h"
#include "story/story_checker.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        lumen::DebugLog::SetStderrEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    lumen::FrameFormerService::CleanAllData();
    {
        lumen::TokenizationService ts;
        ts.strings = lumen::SplitText(text, '\n');
        ts.Tokenization();
        lumen::FrameFormerService ff;
        ff.ConstructFrames();
        ff.RunPasses();
    }
    lumen::StoryChecker::Check(std::string_view(text));
    return 0;
}
