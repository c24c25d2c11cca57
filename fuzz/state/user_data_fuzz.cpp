// Any text as the player's records: the local user data file (GameClientData) and what the
// server answers for the other three. Each reads and writes back unchanged; the client data
// then go through what the program does with a file it loaded (the story slots and their
// migration from older layouts, the newcomer quests), and still write out whole.
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "state/game_client_data.h"
#include "state/game_server_data.h"
#include "state/legacy_save_transfer_service.h"
#include "state/profile_private_data.h"
#include "state/profile_public_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumen;
    fuzz::QuietLog();
    const std::string_view text = fuzz::Text(data, size);

    if (auto server = fuzz::CheckRecordRoundTrip<GameServerData>(text, "GameServerData")) {
        for (const StorySlotsInfo& info : server->storySlotsInfo) {
            (void)server->GetStorySlotCount(info.storyTAG);
        }
        for (int32_t id : server->achievements) (void)server->HasAchievement(id);
    }
    if (auto profile = fuzz::CheckRecordRoundTrip<ProfilePublicData>(text, "ProfilePublicData")) {
        (void)profile->SinceRegistration();
    }
    (void)fuzz::CheckRecordRoundTrip<ProfilePrivateData>(text, "ProfilePrivateData");

    auto client = fuzz::CheckRecordRoundTrip<GameClientData>(text, "GameClientData");
    if (!client) return 0;
    std::set<std::string> tags;
    for (const StoryMetaInfo& info : client->storyMetaInfos) tags.insert(info.storyTAG);
    for (const UserSaveData& slot : client->savesIds) tags.insert(slot.storyTAG);
    // The frame ids of a small episode, as the 2→3 step of a save's migration sees them.
    const std::vector<int32_t> frameIds = {0, 1, 2, 3, 4, 5, 6, 7};
    for (const std::string& tag : tags) {
        UserSaveData& slot = client->CurrentSlot(tag);
        fuzz::Expect(slot.storyTAG == tag, "the current slot of a story belongs to another story");
        if (SaveFile* save = slot.CurrentSave()) {
            const SaveFile before = save->DeepCopy();
            Status migrated = LegacySaveTransferService::LegacyVersionsCheck(*save, {&*client, tag, frameIds});
            if (!migrated) {
                fuzz::Expect(RecordToJsonText(*save) == RecordToJsonText(before),
                             "a failed migration changed the save file");
            }
        }
    }
    (void)client->PlayedOneEpisode();
    for (const NewComerPromoQuest& quest : std::vector<NewComerPromoQuest>(client->NewComerPromoProgress)) {
        (void)client->NewComerPromoReceiveCompletion(quest.type);
        (void)client->NewComerPromoFinishQuest(quest.day);
    }
    fuzz::Expect(RecordFromJsonText<GameClientData>(RecordToJsonText(*client)).has_value(),
                 "the client data no longer write out as a record");
    return 0;
}
