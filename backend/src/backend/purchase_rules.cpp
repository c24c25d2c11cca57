/*
 * Decides whether an earn request may buy what it names, without changing the account.
 * RefusePurchase first asks ClaimsPurchase whether anything is being bought, then checks the claim
 * against the catalogue and what the account already has. The price comes from the rules or the
 * catalogue, and the client's gold must be exactly its negative. Nothing is debited or granted
 * here.
 */
#include "backend/purchase_rules.h"

#include <algorithm>

namespace lumen::backend {
namespace {

bool Names(const std::string* field) { return field && !field->empty(); }

}  // namespace

bool ClaimsPurchase(const PurchaseClaim& claim) {
    // An element named beside coins or tickets to add is no purchase: the earn rules refuse
    // it as a cosmetic earned. Any other request naming one buys it or is refused here.
    const bool adds = claim.gold > 0 || claim.ticket > 0;
    return Names(claim.slotsStoryTAG) || Names(claim.etude_definition) || (Names(claim.profileElement) && !adds);
}

// The slots already held set the price: 0 give 100, 1 gives 200, 2 give none. A story without an
// entry counts as 0, and a negative stored count gives none, so a price is never zero or below.
std::optional<int32_t> NextSlotPrice(const AccountServerData& data, const std::string& storyTag) {
    int32_t dedicated = 0;
    for (const StorySlots& slots : data.storySlotsInfo) {
        if (slots.storyTAG == storyTag) {
            dedicated = slots.slotsCount;
            break;
        }
    }
    if (dedicated < 0 || dedicated >= kMaxDedicatedSlots) return std::nullopt;
    return kSlotPriceStep * (dedicated + 1);
}

// None means either that nothing is bought or that the purchase is allowed; a caller that must
// tell them apart asks ClaimsPurchase.
std::optional<std::string> RefusePurchase(const PurchaseClaim& claim, const AccountServerData& data,
                                          ContentCatalog& catalog) {
    const bool slot = Names(claim.slotsStoryTAG);
    const bool pass = Names(claim.etude_definition);
    const bool element = Names(claim.profileElement);
    if (!ClaimsPurchase(claim)) return std::nullopt;
    // One thing per request, paid in coins only.
    if (int(slot) + int(pass) + int(element) > 1) return std::string("one purchase at a time");
    // Tickets must be exactly 0, so a purchase can neither spend them nor add some on the side.
    if (claim.ticket != 0) return std::string("wrong price");

    if (element) {
        const std::string& path = *claim.profileElement;
        auto price = catalog.ProfileElementPrice(path);
        if (!price) return std::string("unknown profile element");
        if (*price <= 0) return std::string("not for sale");
        if (std::find(data.ownedCosmetics.begin(), data.ownedCosmetics.end(), path) != data.ownedCosmetics.end()) {
            return std::string("already owned");
        }
        // A price of 300 needs gold of -300. Whether the balance covers it is not checked here.
        if (claim.gold != -*price) return std::string("wrong price");
        return std::nullopt;
    }

    if (slot) {
        const std::string& story = *claim.slotsStoryTAG;
        if (!catalog.HasStory(story)) return std::string("unknown story");
        auto price = NextSlotPrice(data, story);
        if (!price) return std::string("no more slots for this story");
        if (claim.gold != -*price) return std::string("wrong price");
        return std::nullopt;
    }
    const std::string& keyword = *claim.etude_definition;
    if (!catalog.IsPassKeyword(keyword)) return std::string("unknown pass");
    if (std::find(data.passKeywords.begin(), data.passKeywords.end(), keyword) != data.passKeywords.end()) {
        return std::string("already owned");
    }
    if (claim.gold != -kPassPrice) return std::string("wrong price");
    return std::nullopt;
}

}  // namespace lumen::backend
