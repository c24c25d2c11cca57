#include "backend/purchase_rules.h"

#include <algorithm>

namespace lumen::backend {
namespace {

bool Names(const std::string* field) { return field && !field->empty(); }

}  // namespace

bool ClaimsPurchase(const PurchaseClaim& claim) { return Names(claim.slotsStoryTAG) || Names(claim.etude_definition); }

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

std::optional<std::string> RefusePurchase(const PurchaseClaim& claim, const AccountServerData& data,
                                          ContentCatalog& catalog) {
    const bool slot = Names(claim.slotsStoryTAG);
    const bool pass = Names(claim.etude_definition);
    if (!ClaimsPurchase(claim)) return std::nullopt;
    // One thing per request, paid in coins only.
    if (slot && pass) return std::string("one purchase at a time");
    if (Names(claim.profileElement)) return std::string("one purchase at a time");
    if (claim.ticket != 0) return std::string("wrong price");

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
