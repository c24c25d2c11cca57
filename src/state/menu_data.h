// The content of "menu.json": the stories of the menu with their episodes, stats and pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.h"
#include "state/special_notification.h"

namespace lumen {

/// A story variable shown as a statistic; its name is also the name of its inline icon.
struct specialStatData {
    std::string variableName;
    std::string showName;
    std::string descriptions;
};

struct StoryEpisodeData {
    std::string episodeName;
    std::string episodeStats;
    std::string episodeDescription;
    std::string episodeTAG;
    int32_t etudeLock = 0;
    /// 1: published; anything else: still in development.
    int32_t isAvailable = 1;
};

struct StoryData {
    std::string storyPathName;
    std::string storyShowName;
    std::string storyTAG;
    std::string currentPromotionStatus;
    std::string storyGenre;
    std::string storyDescription;
    std::string passKeyword;
    std::vector<specialStatData> StoryStats;
    std::vector<StoryEpisodeData> StoryEpisodes;

    /// The first episode with that tag, or nullptr.
    const StoryEpisodeData* GetEpisodeData(std::string_view EpisodeTag) const;
    /// The episode after the first one with that tag; nullptr when that one is the last; the
    /// first episode for a tag that no episode has (nullptr when there are none).
    const StoryEpisodeData* GetFollowingEpisodeData(std::string_view EpisodeTag) const;
};

struct MenuData {
    int32_t PromoCodeEnabled = 0;
    int32_t NewComerPromoEnabled = 0;
    ::lumen::SpecialNotification SpecialNotification;
    std::vector<::lumen::StoryData> StoryData;

    /// The first story whose `storyPathName` or `storyTAG` equals the argument, or nullptr.
    const ::lumen::StoryData* GetStoryData(std::string_view TagOrName) const;
};

LUMEN_RECORD(specialStatData, variableName, showName, descriptions)
LUMEN_RECORD(StoryEpisodeData, episodeName, episodeStats, episodeDescription, episodeTAG, etudeLock, isAvailable)
LUMEN_RECORD(StoryData, storyPathName, storyShowName, storyTAG, currentPromotionStatus, storyGenre, storyDescription,
             passKeyword, StoryStats, StoryEpisodes)
LUMEN_RECORD(MenuData, PromoCodeEnabled, NewComerPromoEnabled, SpecialNotification, StoryData)

}  // namespace lumen
