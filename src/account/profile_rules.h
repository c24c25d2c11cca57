// The rules of the player's profile over the catalogue ("profile/profile.json") and the
// player's records: what the card shows (login days, episodes completed, achievements held,
// the registration date), which achievements the previews and the lists show and how a card
// looks, whether a profile element is free, unlocked, bought or still to buy, and what a
// typed name becomes. Plain functions of plain records; the menu's profile tab draws them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/game_client_data.h"
#include "state/game_server_data.h"
#include "state/profile_public_data.h"
#include "state/promo_records.h"

namespace lumen {

// [SECTION] catalogue

enum class ProfileElementKind { Icon, Border, Ticket };

/// "icons", "borders", "tickets".
const char* ProfileElementFolder(ProfileElementKind kind);
/// "../profile/{folder}/{path}.png" (from the loader's story root).
std::string ProfileElementPicture(ProfileElementKind kind, const std::string& path);
/// "../profile/achievements/{icon}.png".
std::string AchievementIconPicture(const std::string& iconPath);
/// The catalogue's elements of a kind.
const std::vector<ProfileElement>& ElementsOf(const UserProfileModel& model, ProfileElementKind kind);

/// Drops what the screens cannot tell apart, with a warning each: a repeated achievement id
/// (over all categories) and a repeated element path within a kind. The first entry stays, as
/// the game server counts the first too. Returns how many entries went.
int32_t DropRepeatedCatalogueEntries(UserProfileModel& model);

// [SECTION] achievements

/// Its id is in `achievements` or `proposedAchievements`; false without server data.
bool HasReceived(const Achievement& a, const GameServerData* server);
/// Its id is in `achievements`.
bool IsRewardTaken(const Achievement& a, const GameServerData* server);

/// One achievement per tier chain (same `Name`) of a category: the lowest tier not yet
/// received or with its reward open (the highest when all are done); received chains first,
/// then by the quality of the highest received tier, high to low.
std::vector<const Achievement*> UniqueAchievements(const AchievementsData& category, const GameServerData* server);
/// Chains of the category with at least one received member.
int32_t ReceivedChains(const AchievementsData& category, const GameServerData* server);
/// Chains over every category with at least one received member (the card's count).
int32_t AchievementsHeld(const UserProfileModel& model, const GameServerData* server);
/// The preview's cards: per chain over all categories its best received member (its lowest
/// when none is received), received first, then by quality high to low; at most `count`.
std::vector<const Achievement*> PreviewAchievements(const UserProfileModel& model, const GameServerData* server,
                                                    size_t count = 10);

/// How an achievement's card looks.
struct AchievementCardLook {
    /// The icon to load (empty: none).
    std::string icon;
    bool darkened = false;
    /// The coins of the reward badge; -1 hides it.
    int32_t reward = -1;
};
/// A received card shows its icon; a hidden one (HideState 3) none, dark; otherwise the tier
/// just below shows the way when it is received, else the card's own icon, dark.
AchievementCardLook CardLookOf(const Achievement& a, const UserProfileModel& model, const GameServerData* server,
                               bool blockCollection);

/// What a pressed card does.
enum class AchievementPress { ShowCondition, ShowDescription, TakeReward };
AchievementPress PressOf(const Achievement& a, const GameServerData* server, bool blockCollection);
/// The condition a not-received card tells (a localization key): its description, its name,
/// or "Скрытое достижение".
std::string ConditionKeyOf(const Achievement& a);

// [SECTION] profile card

/// The login days shown: the daily reward's day counter.
int32_t LoginDays(const GameServerData& server);
/// Per story the best slot's snapshots beyond the first two, summed over the stories.
int32_t EpisodesCompleted(const GameClientData& client);
/// "dd.MM.yyyy" of a "HH_mm_ss_dd_MM_yyyy" stamp; anything with fewer than six parts (or
/// blank) unchanged.
std::string FormatRegistrationDate(const std::string& raw);
/// The first `count` saved cut-scenes over all groups, in order.
std::vector<const Cutscene*> PreviewCutscenes(const ProfilePublicData& profile, size_t count = 10);

// [SECTION] elements

enum class ElementState {
    Free,      // no price, no achievement
    Unlocked,  // its achievement is received
    Locked,    // its achievement is not received yet
    Bought,    // priced and in `ownedCosmetics`
    Priced,    // priced, still to buy
};
ElementState StateOf(const ProfileElement& element, const GameServerData* server);
bool IsOwned(ElementState state);

// [SECTION] name

/// Longest player name, in characters.
inline constexpr size_t kMaxProfileNameLength = 24;
/// A name as typed: control characters dropped, blanks at the ends trimmed, at most
/// kMaxProfileNameLength characters; `changed` says whether anything had to go.
std::string CleanProfileName(const std::string& typed, bool& changed);

}  // namespace lumen
