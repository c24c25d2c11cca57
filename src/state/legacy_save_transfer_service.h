// Brings data written by earlier versions up to the current layout: a save file up to
// version 3 when it is read, and an old story slot to its own snapshot list when it is
// looked up. Everything works in place on the records given.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "state/game_client_data.h"
#include "state/save_file.h"
#include "state/user_save_data.h"

namespace lumen {

/// An old record with too few entries for a migration step.
class LegacyMigrationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LegacySaveTransferService {
public:
    /// What the version steps need besides the save file.
    struct Context {
        /// The client data, for the restructured-episode fix of step 1→2 (may be null).
        GameClientData* gcd = nullptr;
        /// The tag of the story being played.
        std::string storyTag;
        /// Ids of the frames of the current frame list, in list order (step 2→3).
        std::vector<int32_t> frameIds;
    };

    /// Runs the steps the save file needs (0→1 and 1→2 for version 1 or less, then 2→3 for
    /// version 2). On a failed step the save file is left exactly as it was and the failure
    /// says why; a version 3 save passes unchanged.
    static Status LegacyVersionsCheck(SaveFile& saveFile, const Context& context);

    /// Five layer values to seven. Throws LegacyMigrationError on too few entries.
    static void UpdateSaveVersion_0_1(SaveFile& saveFile);
    /// Layer arrays to named layers. Throws LegacyMigrationError on too few entries.
    static void UpdateSaveVersion_1_2(SaveFile& saveFile, GameClientData* gcd, std::string_view storyTag);
    /// New frame numbering: a save that resolves to the last frame of the list starts over.
    static void UpdateSaveVersion_2_3(SaveFile& saveFile, std::span<const int32_t> frameIds);

    /// Converts an old slot (shared snapshot indexes) to its own snapshot list. Returns the
    /// same slot, or nullptr when there was none.
    static UserSaveData* LegacySlotSaveDataTransfer(UserSaveData* saveDataOld, GameClientData& gcd);
};

}  // namespace lumen
