// What an earn request may buy with coins: a story's next dedicated save slot at its price,
// a story's pass once, at its price, and a profile element (icon, border, ticket) once, at the
// price the profile catalogue gives it. The stories and their passes are those of the menu
// the content folder serves, so a client cannot buy slots of stories that do not exist or
// passes no story names; elements that are free or unlocked by an achievement are not sold.
// Any other claim to a slot, a pass or an element is refused before anything changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/content_catalog.h"
#include "storage/account_records.h"

namespace lumen::backend {

/// One dedicated slot costs this many coins times its number (100, then 200).
inline constexpr int32_t kSlotPriceStep = 100;
/// Dedicated slots a story may have.
inline constexpr int32_t kMaxDedicatedSlots = 2;
/// A story's pass.
inline constexpr int32_t kPassPrice = 500;

/// The earn request's amounts and what it names; a pointer is null when the field is absent.
struct PurchaseClaim {
    int32_t ticket = 0;
    int32_t gold = 0;
    const std::string* slotsStoryTAG = nullptr;
    const std::string* etude_definition = nullptr;
    const std::string* profileElement = nullptr;
};

/// Whether the request names a slot, a pass or a profile element to buy (an empty name buys
/// nothing).
bool ClaimsPurchase(const PurchaseClaim& claim);

/// The refusal of a claim that breaks the rules; none when the request buys nothing or buys
/// one thing as the rules allow.
std::optional<std::string> RefusePurchase(const PurchaseClaim& claim, const AccountServerData& data,
                                          ContentCatalog& catalog);

/// The price of the story's next dedicated slot; none once it has kMaxDedicatedSlots.
std::optional<int32_t> NextSlotPrice(const AccountServerData& data, const std::string& storyTag);

}  // namespace lumen::backend
