/*
 * Answers questions about prices, rewards, promo codes and stories from JSON files on disk. Public
 * lookups take mutex_, fetch a parsed file through Load, which rereads it only when it has changed
 * on disk, and then search it entry by entry. A missing or malformed file yields JSON null, which
 * the lookups treat as nothing found, so edits to content take effect without a restart.
 */
#include "backend/content_catalog.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>

#include "platform/debug_log.h"

namespace lumen::backend {
namespace {

// Trims the ends and uppercases ASCII letters only, so " gift1\n" becomes "GIFT1"; inner spaces
// stay. Blank input gives an empty string.
std::string NormalizeCode(std::string_view code) {
    size_t begin = code.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    size_t end = code.find_last_not_of(" \t\r\n");
    std::string out(code.substr(begin, end - begin + 1));
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return out;
}

// Empty for a non-object, a missing key, a non-integer such as 5.0, or a value outside int32:
// 3000000000 is refused rather than wrapped.
std::optional<int32_t> IntMember(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    int64_t value = it->get<int64_t>();
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return int32_t(value);
}

// Gives "" both for a missing member and for one that is not a string, so callers that search by
// value must think about empty input. The argument has to be an object.
std::string StringMember(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

ContentCatalog::ContentCatalog(std::filesystem::path contentDir, std::string assetRoot)
    : contentDir_(std::move(contentDir)), assetRoot_(std::move(assetRoot)) {}

// Call with mutex_ held, and keep it held while using the result: the reference points into
// files_, and a later call may replace what it refers to.
const Json& ContentCatalog::Load(const std::filesystem::path& relative) {
    static const Json kNull;
    // If the relative path is in fact absolute, as with an absolute asset root, operator/ drops
    // contentDir_ and uses it alone.
    std::filesystem::path path = contentDir_ / relative;
    CachedFile& cached = files_[relative];
    std::error_code ec;
    auto modified = std::filesystem::last_write_time(path, ec);
    if (ec) {
        // Forgetting the old entry makes a deleted file stop counting at once, and forces a fresh
        // read when it returns.
        cached = CachedFile{};
        return kNull;
    }
    uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) size = 0;
    if (cached.present && cached.modified == modified && cached.size == size) return cached.json;

    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto json = ParseJson(text.str());
    // The time and size were taken before reading, so a write that lands during the read and
    // changes either one triggers a reload on the next call.
    cached.present = true;
    cached.modified = modified;
    cached.size = size;
    if (json) {
        cached.json = std::move(*json);
    } else {
        DebugLog::Warning("content: " + relative.string() + " is not JSON; ignoring it");
        // The null is cached as present, so a broken file is parsed and warned about once per
        // change, not on every lookup.
        cached.json = Json();
    }
    return cached.json;
}

std::optional<int32_t> ContentCatalog::ChoicePrice(int32_t choiceId) {
    std::lock_guard lock(mutex_);
    const Json& json = Load("server/prices.json");
    if (!json.is_object()) return std::nullopt;
    auto prices = json.find("choicePrices");
    if (prices == json.end()) return std::nullopt;
    // Prices are keyed by the id in decimal, so choice 12 is looked up as "12". Zero is a valid
    // price; a negative one counts as none.
    auto price = IntMember(*prices, std::to_string(choiceId).c_str());
    if (!price || *price < 0) return std::nullopt;
    return price;
}

std::optional<PromoReward> ContentCatalog::Promocode(std::string_view code) {
    std::string wanted = NormalizeCode(code);
    if (wanted.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    const Json& json = Load("server/promocodes.json");
    if (!json.is_object()) return std::nullopt;
    for (const auto& [name, reward] : json.items()) {
        // Both sides are normalized, so the file may spell its codes in any case. The first match
        // wins.
        if (NormalizeCode(name) != wanted) continue;
        PromoReward result;
        // The file's spelling is returned, not the player's, so all typed variants of a code yield
        // the same string.
        result.code = name;
        result.coins = IntMember(reward, "coins").value_or(0);
        result.tickets = IntMember(reward, "tickets").value_or(0);
        return result;
    }
    return std::nullopt;
}

std::optional<int32_t> ContentCatalog::AchievementReward(int32_t achievementId) {
    std::lock_guard lock(mutex_);
    const Json& json = Load(assetRoot_ / "profile/profile.json");
    if (!json.is_object()) return std::nullopt;
    auto categories = json.find("UserAchievements");
    if (categories == json.end() || !categories->is_array()) return std::nullopt;
    for (const Json& category : *categories) {
        if (!category.is_object()) continue;
        auto list = category.find("Achievements");
        if (list == category.end() || !list->is_array()) continue;
        for (const Json& achievement : *list) {
            // An absent id is an empty optional, which never equals a number, so malformed entries
            // are passed over.
            if (IntMember(achievement, "AchievementId") == achievementId) {
                // Zero means the achievement exists but pays nothing, while an empty result means
                // it is unknown. A cost of -5 also gives 0.
                return std::max(0, IntMember(achievement, "CostOfReward").value_or(0));
            }
        }
    }
    return std::nullopt;
}

std::optional<int32_t> ContentCatalog::ProfileElementPrice(std::string_view path) {
    // An element without a path reads as "", so an empty argument would otherwise match it.
    if (path.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    const Json& json = Load(assetRoot_ / "profile/profile.json");
    if (!json.is_object()) return std::nullopt;
    for (const char* kind : {"Icons", "Borders", "Tickets"}) {
        auto list = json.find(kind);
        if (list == json.end() || !list->is_array()) continue;
        for (const Json& element : *list) {
            if (!element.is_object() || StringMember(element, "path") != path) continue;
            // A missing price is the client's default: not for sale.
            return IntMember(element, "CoinCost").value_or(-1);
        }
    }
    return std::nullopt;
}

// The first tier whose inclusive range holds the day decides: with firstDay 1, lastDay 7 and
// reward 5, day 7 gives 5. A day outside the tiers, or an unusable file, gives 1, whereas a
// matching tier without a reward gives 0.
int32_t ContentCatalog::DailyReward(int32_t day) {
    std::lock_guard lock(mutex_);
    const Json& json = Load(assetRoot_ / "promo/daily_reward.json");
    if (json.is_object()) {
        auto tiers = json.find("tiers");
        if (tiers != json.end() && tiers->is_array()) {
            for (const Json& tier : *tiers) {
                auto first = IntMember(tier, "firstDay");
                auto last = IntMember(tier, "lastDay");
                if (first && last && *first <= day && day <= *last) {
                    return std::max(0, IntMember(tier, "reward").value_or(0));
                }
            }
        }
    }
    return 1;
}

std::vector<NewcomerDay> ContentCatalog::NewcomerDays() {
    std::lock_guard lock(mutex_);
    const Json& json = Load(assetRoot_ / "promo/newcomer.json");
    std::vector<NewcomerDay> days;
    if (!json.is_object()) return days;
    auto list = json.find("days");
    if (list == json.end() || !list->is_array()) return days;
    for (const Json& entry : *list) {
        NewcomerDay day;
        day.day = IntMember(entry, "day").value_or(0);
        // A missing day was read as 0, so this drops it along with days outside 1 to 7. File order
        // and repeated days are kept.
        if (day.day < 1 || day.day > 7) continue;
        day.type = StringMember(entry, "type");
        day.maxTaskProgress = IntMember(entry, "maxTaskProgress").value_or(0);
        day.ticketReward = IntMember(entry, "ticketReward").value_or(0);
        day.goldReward = IntMember(entry, "goldReward").value_or(0);
        days.push_back(std::move(day));
    }
    return days;
}

bool ContentCatalog::HasStory(std::string_view storyTag) {
    return AnyStory([&](const Json& story) { return StringMember(story, "storyTAG") == storyTag; });
}

bool ContentCatalog::IsPassKeyword(std::string_view keyword) {
    // Stories without a keyword read as "", so an empty keyword would match them.
    if (keyword.empty()) return false;
    return AnyStory([&](const Json& story) { return StringMember(story, "passKeyword") == keyword; });
}

// Takes the lock itself, which is why its callers do not. The predicate runs with mutex_ held and
// must not call another lookup that locks it; it is handed objects only, as StringMember needs.
bool ContentCatalog::AnyStory(const std::function<bool(const Json&)>& matches) {
    std::lock_guard lock(mutex_);
    const Json& json = Load(assetRoot_ / "menu.json");
    if (!json.is_object()) return false;
    auto stories = json.find("StoryData");
    if (stories == json.end() || !stories->is_array()) return false;
    return std::any_of(stories->begin(), stories->end(),
                       [&](const Json& story) { return story.is_object() && matches(story); });
}

}  // namespace lumen::backend
