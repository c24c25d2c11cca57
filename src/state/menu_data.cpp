/*
 * Searches the loaded menu content by tag or name; the first match wins. Results point into the
 * vectors, so they hold only while those vectors stay unchanged.
 */
#include "state/menu_data.h"

namespace lumen {

const StoryEpisodeData* StoryData::GetEpisodeData(std::string_view EpisodeTag) const {
    for (const StoryEpisodeData& episode : StoryEpisodes) {
        if (episode.episodeTAG == EpisodeTag) return &episode;
    }
    return nullptr;
}

const StoryEpisodeData* StoryData::GetFollowingEpisodeData(std::string_view EpisodeTag) const {
    for (size_t i = 0; i < StoryEpisodes.size(); ++i) {
        if (StoryEpisodes[i].episodeTAG == EpisodeTag) {
            // For episodes A, B, C, tag A gives B and tag C gives null; an unknown tag leaves the
            // loop and gives A.
            return i + 1 < StoryEpisodes.size() ? &StoryEpisodes[i + 1] : nullptr;
        }
    }
    return StoryEpisodes.empty() ? nullptr : &StoryEpisodes.front();
}

const StoryData* MenuData::GetStoryData(std::string_view TagOrName) const {
    for (const ::lumen::StoryData& story : StoryData) {
        if (story.storyPathName == TagOrName || story.storyTAG == TagOrName) return &story;
    }
    return nullptr;
}

}  // namespace lumen
