// What the game server reads from the content folder: choice prices, promo codes, the
// achievement rewards of the profile catalogue, the daily-reward tiers and the menu's stories
// with their passes. Files are read
// again when they change on disk, so an operator can edit them while the server runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.h"

namespace lumen::backend {

struct PromoReward {
    std::string code;  // as the catalogue spells it
    int32_t coins = 0;
    int32_t tickets = 0;
};

/// One day of {assetRoot}/promo/newcomer.json.
struct NewcomerDay {
    int32_t day = 0;
    std::string type;
    int32_t maxTaskProgress = 0;
    int32_t ticketReward = 0;
    int32_t goldReward = 0;
};

class ContentCatalog {
public:
    /// contentDir: the folder served under /assets; assetRoot: the global asset root inside
    /// it ("release/lumenhall"), where the client's own catalogues live.
    ContentCatalog(std::filesystem::path contentDir, std::string assetRoot);

    /// server/prices.json: {"choicePrices": {"<choice id>": price}}.
    std::optional<int32_t> ChoicePrice(int32_t choiceId);
    /// server/promocodes.json: {"CODE": {"coins": n, "tickets": n}}; codes match ignoring
    /// ASCII case and surrounding blanks.
    std::optional<PromoReward> Promocode(std::string_view code);
    /// CostOfReward of the achievement in {assetRoot}/profile/profile.json (negative counts as
    /// 0); none when the catalogue does not hold the id. The first entry of a repeated id wins.
    std::optional<int32_t> AchievementReward(int32_t achievementId);
    /// CoinCost of the profile element (an icon, border or ticket of the same catalogue) whose
    /// `path` this is; none when no element has it. The first entry of a repeated path wins.
    std::optional<int32_t> ProfileElementPrice(std::string_view path);
    /// Coins of the tier of {assetRoot}/promo/daily_reward.json that holds the day; 1 when
    /// no tier does (what the client shows in that case).
    int32_t DailyReward(int32_t day);
    /// The days of {assetRoot}/promo/newcomer.json in file order (entries without a day from 1 to
    /// 7 left out); empty when the file is missing or bad.
    std::vector<NewcomerDay> NewcomerDays();
    /// Whether {assetRoot}/menu.json lists a story with that `storyTAG`.
    bool HasStory(std::string_view storyTag);
    /// Whether a story of {assetRoot}/menu.json names that (non-empty) `passKeyword`.
    bool IsPassKeyword(std::string_view keyword);

    const std::filesystem::path& ContentDir() const { return contentDir_; }

private:
    struct CachedFile {
        std::filesystem::file_time_type modified{};
        uintmax_t size = 0;
        bool present = false;
        Json json;
    };

    /// Whether a story object of the menu matches.
    bool AnyStory(const std::function<bool(const Json&)>& matches);
    /// The file's JSON, read again when its time or size changed; null when missing or bad.
    const Json& Load(const std::filesystem::path& relative);

    std::filesystem::path contentDir_;
    std::filesystem::path assetRoot_;
    std::mutex mutex_;
    std::map<std::filesystem::path, CachedFile> files_;
};

}  // namespace lumen::backend
