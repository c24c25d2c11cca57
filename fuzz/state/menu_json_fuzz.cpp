// Any text as a downloaded "menu.json": the record reads and writes back unchanged, and every
// look-up the menu and the loader make by story and episode finds what it should.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "state/menu_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumen;
    fuzz::QuietLog();
    auto menu = fuzz::CheckRecordRoundTrip<MenuData>(fuzz::Text(data, size), "menu.json");
    if (!menu) return 0;
    for (const StoryData& story : menu->StoryData) {
        for (const std::string* key : {&story.storyPathName, &story.storyTAG}) {
            const StoryData* found = menu->GetStoryData(*key);
            fuzz::Expect(found && (found->storyPathName == *key || found->storyTAG == *key),
                         "a story is not found by its own folder or tag");
        }
        (void)story.GetFollowingEpisodeData("no such episode");
        for (size_t i = 0; i < story.StoryEpisodes.size(); ++i) {
            const std::string& tag = story.StoryEpisodes[i].episodeTAG;
            const StoryEpisodeData* episode = story.GetEpisodeData(tag);
            fuzz::Expect(episode && episode->episodeTAG == tag, "an episode is not found by its tag");
            const StoryEpisodeData* next = story.GetFollowingEpisodeData(tag);
            const bool last = episode == &story.StoryEpisodes.back();
            fuzz::Expect(last ? next == nullptr : next == episode + 1, "the episode after one is not the next one");
        }
    }
    return 0;
}
