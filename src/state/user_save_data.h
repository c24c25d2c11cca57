// One save slot of one story: its episode snapshots, oldest first, the last one in play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json_record.h"
#include "state/save_file.h"

namespace lumen {

struct UserSaveData {
    std::string storyTAG;
    std::vector<SaveFile> savesData;
    int32_t slotID = 0;
    std::string slotName;
    std::string slotLastActiveDate;
    int32_t storyVariantId = 0;
    // Older layout: indexes into GameClientData::savesData, read by the legacy migration.
    std::vector<int32_t> seasonSavesIds;
    int32_t currentEpisodeSaveId = 0;
    int32_t previousEpisodeSaveId = 0;

    /// The snapshot in play (the last one), or nullptr for a slot without snapshots.
    SaveFile* CurrentSave() { return savesData.empty() ? nullptr : &savesData.back(); }
    const SaveFile* CurrentSave() const { return savesData.empty() ? nullptr : &savesData.back(); }
};

LUMEN_RECORD(UserSaveData, storyTAG, savesData, slotID, slotName, slotLastActiveDate, storyVariantId, seasonSavesIds,
             currentEpisodeSaveId, previousEpisodeSaveId)

}  // namespace lumen
