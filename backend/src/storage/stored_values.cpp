/*
 * Converts what the database returned into the narrower types of the server data. Integer list
 * values go from AddListValue through AddInt to ParseInt32, while text values are moved in
 * unchanged.
 */
#include "storage/stored_values.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

namespace lumen::backend {
namespace {

std::optional<int32_t> ParseInt32(std::string_view text) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12a" yields 12 without an error;
    // comparing the end pointer rejects it. Empty text, a leading "+" or space, and "2147483648"
    // fail through ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void AddInt(std::vector<int32_t>& list, const std::string& text) {
    if (auto value = ParseInt32(text)) list.push_back(*value);
}

}  // namespace

const char* DocumentColumn(Document document) {
    switch (document) {
        case Document::ProfilePublic: return "profile_public";
        case Document::ProfilePrivate: return "profile_private";
        case Document::ClientData: return "client_data";
    }
    return "client_data";
}

int32_t ClampToInt32(int64_t value) {
    // Both bounds are tested before the cast, which would otherwise change the number: 3000000000
    // becomes 2147483647 here, not a negative value.
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

void AddListValue(AccountServerData& data, ItemList list, std::string value) {
    switch (list) {
        case ItemList::PaidChoices: AddInt(data.paidChoicesMade, value); break;
        case ItemList::Achievements: AddInt(data.achievements, value); break;
        case ItemList::ProposedAchievements: AddInt(data.proposedAchievements, value); break;
        case ItemList::Promocodes: data.promocodes.push_back(std::move(value)); break;
        case ItemList::PassKeywords: data.passKeywords.push_back(std::move(value)); break;
        case ItemList::OwnedCosmetics: data.ownedCosmetics.push_back(std::move(value)); break;
    }
}

}  // namespace lumen::backend
