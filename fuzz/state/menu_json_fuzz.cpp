// Any text as a downloaded "menu.json": the record reads and writes back unchanged, every
// look-up the menu and the loader make by story and episode finds what it should, and the game
// server reading the same file as its content sells slots and passes of every story and pass
// the player's menu shows.
#include <cstdint>
#include <fstream>
#include <string>

#include "backend/content_catalog.h"
#include "fuzz_support.h"
#include "state/menu_data.h"

namespace {

// The server's view of the same text: a catalog of its own each time (it keeps what it read
// while the file's time and size stay the same).
void CheckServerAgrees(const lumen::MenuData& menu, std::string_view text) {
    using namespace lumen;
    const std::filesystem::path content = fuzz::ScratchFolder() / "content";
    static const bool made = (std::filesystem::create_directories(content / "root"), true);
    (void)made;
    std::ofstream(content / "root/menu.json", std::ios::binary | std::ios::trunc).write(text.data(), text.size());
    backend::ContentCatalog catalog(content, "root");
    for (const StoryData& story : menu.StoryData) {
        if (!story.storyTAG.empty()) {
            fuzz::Expect(catalog.HasStory(story.storyTAG), "the server does not know a story the menu shows");
        }
        if (!story.passKeyword.empty()) {
            fuzz::Expect(catalog.IsPassKeyword(story.passKeyword), "the server does not sell a pass the menu shows");
        }
    }
}

}  // namespace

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
    CheckServerAgrees(*menu, fuzz::Text(data, size));
    return 0;
}
