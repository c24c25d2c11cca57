#include "gameplay/story_loader.h"

#include <filesystem>

#include "gameplay/offline_http_client.h"
#include "platform/ui/engine.h"

namespace lumen {

std::unique_ptr<LoadingService> MakeStoryLoader(const std::function<std::unique_ptr<LoadingService>(Engine&)>& make,
                                                Engine& engine, IScenePlayerData* playerData,
                                                const std::string& storyTag) {
    std::unique_ptr<LoadingService> loader = make ? make(engine) : nullptr;
    if (!loader) {
        LoadingServiceOptions options;
        options.persistentDataPath = std::filesystem::temp_directory_path() / "lumen-offline";
        loader = std::make_unique<LoadingService>(std::make_shared<OfflineHttpClient>(), engine.Queue(), options);
    }
    // Worked out when asked, so menu data arriving later still count. The raw playerData pointer
    // must stay valid as long as the loader may ask.
    loader->storyPathSource = [playerData, storyTag] {
        const MenuData* menu = playerData ? playerData->Menu() : nullptr;
        const StoryData* story = menu ? menu->GetStoryData(storyTag) : nullptr;
        return story ? story->storyPathName : storyTag;
    };
    return loader;
}

}  // namespace lumen
