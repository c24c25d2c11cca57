/*
 * Works out what the profile screens show from the catalogue, the server data and the saves, and
 * cleans a typed name. Achievements that share a Name form a chain of tiers ranked by Quality:
 * AllOf flattens the catalogue, ChainsOf groups it, and the list, preview and counting functions
 * each reduce a chain to one entry. A null server means nothing is received, taken or bought. The
 * lists of pointers refer into the model or profile passed in, so that object must outlive them,
 * and DropRepeatedCatalogueEntries, which erases entries, must not run while they are in use.
 */
#include "account/profile_rules.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/debug_log.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

bool Contains(const std::vector<int32_t>& list, int32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

/// The catalogue's chains over every category, in the order of their first member.
std::vector<std::vector<const Achievement*>> ChainsOf(const std::vector<const Achievement*>& achievements) {
    std::vector<std::vector<const Achievement*>> chains;
    std::map<std::string, size_t> index;
    for (const Achievement* a : achievements) {
        // The size before insertion is the index the new chain will get. Names A, B, A give A
        // index 0 and B index 1, and the third entry joins chain 0.
        auto [it, added] = index.emplace(a->Name, chains.size());
        if (added) chains.emplace_back();
        chains[it->second].push_back(a);
    }
    return chains;
}

std::vector<const Achievement*> AllOf(const UserProfileModel& model) {
    std::vector<const Achievement*> all;
    for (const AchievementsData& category : model.UserAchievements) {
        for (const Achievement& a : category.Achievements) all.push_back(&a);
    }
    return all;
}

std::vector<const Achievement*> AllOf(const AchievementsData& category) {
    std::vector<const Achievement*> all;
    for (const Achievement& a : category.Achievements) all.push_back(&a);
    return all;
}

int32_t CountReceivedChains(const std::vector<const Achievement*>& achievements, const GameServerData* server) {
    int32_t count = 0;
    for (const auto& chain : ChainsOf(achievements)) {
        // One received tier is enough, and further tiers of the chain add nothing to the count.
        if (std::any_of(chain.begin(), chain.end(), [&](const Achievement* a) { return HasReceived(*a, server); })) {
            ++count;
        }
    }
    return count;
}

void ByQualityLowToHigh(std::vector<const Achievement*>& chain) {
    // The stable sort keeps catalogue order between tiers of equal Quality, so the choice among
    // them is predictable.
    std::stable_sort(chain.begin(), chain.end(),
                     [](const Achievement* a, const Achievement* b) { return a->Quality < b->Quality; });
}

/// Decodes one code point; malformed bytes come out as U+FFFD, one byte each.
uint32_t NextCodePoint(const std::string& text, size_t& pos) {
    // char may be signed, so bytes are widened through uint8_t before the comparisons and shifts.
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t first = byte(pos);
    // The leading bits give the length of the sequence; 0 marks a byte that cannot start one, such
    // as a stray continuation byte.
    size_t length = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte. For D0 9F the length is 2 and the mask 1F, so cp
    // starts as 10 hex, and adding the low six bits of 9F gives 41F hex.
    uint32_t cp = length == 1 ? first : first & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            // Moves past the lead byte only, so a valid character right after a broken sequence is
            // still decoded. Every path advances pos, which lets the caller's loop end.
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    pos += length;
    return cp;
}

}  // namespace

// [SECTION] catalogue

const char* ProfileElementFolder(ProfileElementKind kind) {
    switch (kind) {
        case ProfileElementKind::Icon: return "icons";
        case ProfileElementKind::Border: return "borders";
        case ProfileElementKind::Ticket: return "tickets";
    }
    // Reached only by a value outside the enumeration, which is treated as an icon here and in
    // ElementsOf.
    return "icons";
}

std::string ProfileElementPicture(ProfileElementKind kind, const std::string& path) {
    // An icon with path "cat" gives "../profile/icons/cat.png".
    return std::string("../profile/") + ProfileElementFolder(kind) + "/" + path + ".png";
}

std::string AchievementIconPicture(const std::string& iconPath) {
    return "../profile/achievements/" + iconPath + ".png";
}

const std::vector<ProfileElement>& ElementsOf(const UserProfileModel& model, ProfileElementKind kind) {
    switch (kind) {
        case ProfileElementKind::Icon: return model.Icons;
        case ProfileElementKind::Border: return model.Borders;
        case ProfileElementKind::Ticket: return model.Tickets;
    }
    return model.Icons;
}

int32_t DropRepeatedCatalogueEntries(UserProfileModel& model) {
    int32_t dropped = 0;
    // One set for all categories: an id repeated in another category is dropped too.
    std::set<int32_t> ids;
    for (AchievementsData& category : model.UserAchievements) {
        auto& list = category.Achievements;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Achievement& a) {
                                      // The lambda works through references, so copies made by the
                                      // algorithm still share one set and one counter.
                                      if (ids.insert(a.AchievementId).second) return false;
                                      DebugLog::Warning("profile: achievement " + std::to_string(a.AchievementId) +
                                                        " is in the catalogue twice; the first one counts");
                                      ++dropped;
                                      return true;
                                  }),
                   list.end());
    }
    for (auto* list : {&model.Icons, &model.Borders, &model.Tickets}) {
        // A fresh set for each list, so an icon and a border may have the same path.
        std::set<std::string> paths;
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const ProfileElement& e) {
                                       if (paths.insert(e.path).second) return false;
                                       DebugLog::Warning("profile: element \"" + e.path +
                                                         "\" is in the catalogue twice; the first one counts");
                                       ++dropped;
                                       return true;
                                   }),
                    list->end());
    }
    return dropped;
}

// [SECTION] achievements

bool HasReceived(const Achievement& a, const GameServerData* server) {
    return server && server->HasAchievement(a.AchievementId);
}

bool IsRewardTaken(const Achievement& a, const GameServerData* server) {
    // Stricter than HasReceived: an achievement can be received while its reward still waits, and
    // PressOf then answers TakeReward.
    return server && Contains(server->achievements, a.AchievementId);
}

std::vector<const Achievement*> UniqueAchievements(const AchievementsData& category, const GameServerData* server) {
    struct Group {
        const Achievement* representative;
        bool received;
        int32_t sortQuality;
    };
    std::vector<Group> groups;
    for (auto chain : ChainsOf(AllOf(category))) {
        ByQualityLowToHigh(chain);
        // The top tier stands for the chain unless the loop below finds a lower one with something
        // left to do.
        Group group{chain.back(), false, 0};
        for (const Achievement* a : chain) {
            // Stops at the lowest tier that is not received or whose reward is not taken. With
            // bronze taken, silver received but its reward waiting and gold not received, the card
            // shows silver.
            if (!HasReceived(*a, server) || !IsRewardTaken(*a, server)) {
                group.representative = a;
                break;
            }
        }
        const Achievement* bestReceived = nullptr;
        for (const Achievement* a : chain) {
            // There is no break, so the last match, the highest received tier, wins.
            if (HasReceived(*a, server)) bestReceived = a;
        }
        group.received = bestReceived != nullptr;
        // Ranks by what the player has, not by what the card shows: with tier 1 taken and tier 2
        // not received, the card shows tier 2 but sorts with Quality 1.
        group.sortQuality = bestReceived ? bestReceived->Quality : group.representative->Quality;
        groups.push_back(group);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        // Chains with a received tier come first; within each half the higher Quality leads.
        if (a.received != b.received) return a.received;
        return a.sortQuality > b.sortQuality;
    });
    std::vector<const Achievement*> result;
    for (const Group& g : groups) result.push_back(g.representative);
    return result;
}

int32_t ReceivedChains(const AchievementsData& category, const GameServerData* server) {
    return CountReceivedChains(AllOf(category), server);
}

int32_t AchievementsHeld(const UserProfileModel& model, const GameServerData* server) {
    // Groups over the whole catalogue, so a chain spread over two categories counts once here but
    // can count in each category's ReceivedChains.
    return CountReceivedChains(AllOf(model), server);
}

std::vector<const Achievement*> PreviewAchievements(const UserProfileModel& model, const GameServerData* server,
                                                    size_t count) {
    std::vector<std::pair<const Achievement*, bool>> picks;
    for (auto chain : ChainsOf(AllOf(model))) {
        ByQualityLowToHigh(chain);
        const Achievement* pick = nullptr;
        for (const Achievement* a : chain) {
            if (HasReceived(*a, server)) pick = a;
        }
        // Shows the best received tier, or the lowest tier when none is received. Waiting rewards
        // play no part, unlike in UniqueAchievements.
        picks.emplace_back(pick ? pick : chain.front(), pick != nullptr);
    }
    std::stable_sort(picks.begin(), picks.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second;
        return a.first->Quality > b.first->Quality;
    });
    std::vector<const Achievement*> result;
    for (const auto& [a, received] : picks) {
        // Fewer chains than count simply give a shorter list.
        if (result.size() == count) break;
        result.push_back(a);
    }
    return result;
}

AchievementCardLook CardLookOf(const Achievement& a, const UserProfileModel& model, const GameServerData* server,
                               bool blockCollection) {
    AchievementCardLook look;
    const bool received = HasReceived(a, server);
    if (received && !IsRewardTaken(a, server) && !blockCollection) look.reward = a.CostOfReward;
    if (received) {
        look.icon = a.IconPath;
        return look;
    }
    look.darkened = true;
    // HideState 3 leaves the icon empty and the card darkened, even if a lower tier is received.
    if (a.HideState == 3) return look;
    // The tier just below this one in its chain, over every category.
    std::vector<const Achievement*> chain;
    for (const Achievement* other : AllOf(model)) {
        if (other->Name == a.Name) chain.push_back(other);
    }
    std::stable_sort(chain.begin(), chain.end(),
                     [](const Achievement* x, const Achievement* y) { return x->Quality > y->Quality; });
    // With qualities 3, 2, 1 and a of Quality 2, the loop stops at index 1 and the step after it
    // gives index 2, the tier of Quality 1. For the lowest tier the index reaches the end, and the
    // card keeps its own darkened icon.
    size_t i = 0;
    while (i < chain.size() && chain[i]->Quality > a.Quality) ++i;
    ++i;  // this one
    if (i < chain.size() && HasReceived(*chain[i], server)) {
        look.icon = chain[i]->IconPath;
        look.darkened = false;
    } else {
        look.icon = a.IconPath;
    }
    return look;
}

AchievementPress PressOf(const Achievement& a, const GameServerData* server, bool blockCollection) {
    if (!HasReceived(a, server)) return AchievementPress::ShowCondition;
    // blockCollection turns a waiting reward into a plain description, just as CardLookOf then
    // leaves the reward off the card.
    if (IsRewardTaken(a, server) || blockCollection) return AchievementPress::ShowDescription;
    return AchievementPress::TakeReward;
}

std::string ConditionKeyOf(const Achievement& a) {
    if (a.HideState == 0) return a.Description;
    if (a.HideState == 1) return a.Name;
    // Any other HideState gives one fixed text that reveals nothing of the entry.
    return "Скрытое достижение";
}

// [SECTION] profile card

int32_t LoginDays(const GameServerData& server) { return server.dailyRewardDay; }

int32_t EpisodesCompleted(const GameClientData& client) {
    std::map<std::string, int32_t> best;
    for (const UserSaveData& slot : client.savesIds) {
        // Two entries of savesData do not count as episodes; shorter slots are skipped so the
        // subtraction cannot go below zero.
        if (slot.savesData.size() < 2) continue;
        const int32_t count = int32_t(slot.savesData.size()) - 2;
        auto [it, added] = best.emplace(slot.storyTAG, count);
        // Slots of the same story are not added up, only the furthest counts. Sizes 5 and 3 for
        // one story and 4 for another give 3 + 2 = 5.
        if (!added) it->second = std::max(it->second, count);
    }
    int32_t total = 0;
    for (const auto& [story, count] : best) total += count;
    return total;
}

std::string FormatRegistrationDate(const std::string& raw) {
    if (TrimText(raw).empty()) return raw;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = raw.find('_', start);
        // Empty pieces between two underscores are kept, so the positions used below do not shift.
        parts.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Pieces 3 to 5 make the date: "a_b_c_d_e_f" becomes "d.e.f". Text with fewer than six pieces
    // is returned unchanged.
    if (parts.size() < 6) return raw;
    return parts[3] + "." + parts[4] + "." + parts[5];
}

std::vector<const Cutscene*> PreviewCutscenes(const ProfilePublicData& profile, size_t count) {
    std::vector<const Cutscene*> result;
    for (const CutscenesData& group : profile.UserCutscenes) {
        for (const Cutscene& c : group.Cutscenes) {
            // Checked before adding, so a count of 0 gives an empty list.
            if (result.size() == count) return result;
            result.push_back(&c);
        }
    }
    return result;
}

// [SECTION] elements

ElementState StateOf(const ProfileElement& element, const GameServerData* server) {
    // An unlocking achievement takes precedence over a price, so CoinCost is ignored for such an
    // element. Id 0 is a real id here; only negative values mean there is none.
    if (element.AchievementToUnlock >= 0) {
        return server && server->HasAchievement(element.AchievementToUnlock) ? ElementState::Unlocked
                                                                             : ElementState::Locked;
    }
    if (element.CoinCost != 0) {
        return server && server->HasCosmetic(element.path) ? ElementState::Bought : ElementState::Priced;
    }
    return ElementState::Free;
}

bool IsOwned(ElementState state) {
    return state == ElementState::Free || state == ElementState::Unlocked || state == ElementState::Bought;
}

// [SECTION] name

std::string CleanProfileName(const std::string& typed, bool& changed) {
    std::string kept;
    size_t count = 0;
    size_t pos = 0;
    while (pos < typed.size() && count < kMaxProfileNameLength) {
        const size_t begin = pos;
        const uint32_t cp = NextCodePoint(typed, pos);
        // Drops control characters and malformed bytes, along with a genuine U+FFFD, which looks
        // the same here. The continue skips the counter, so dropped characters do not use up the
        // limit, which counts code points, not bytes.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xFFFD) continue;
        kept.append(typed, begin, pos - begin);
        ++count;
    }
    // Trimming follows the limit, so whatever TrimText removes has already counted towards
    // kMaxProfileNameLength.
    std::string trimmed = TrimText(kept);
    // Comparing with the typed text covers dropped, cut off and trimmed characters in one test.
    changed = trimmed != typed;
    return trimmed;
}

}  // namespace lumen
