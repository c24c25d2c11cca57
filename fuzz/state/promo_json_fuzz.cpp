// Any text as one of the catalogues start-up downloads beside the menu: the first byte picks
// "promo/daily_reward.json", "promo/newcomer.json" or "profile/profile.json", the rest is the
// file. Each reads and writes back unchanged, its integers kept or set to the field's default.
#include <cstdint>

#include "fuzz_support.h"
#include "state/promo_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumen;
    fuzz::QuietLog();
    if (size == 0) return 0;
    const std::string_view text = fuzz::Text(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: (void)fuzz::CheckRecordRoundTrip<DailyRewardModel>(text, "daily_reward.json"); break;
        case 1: (void)fuzz::CheckRecordRoundTrip<NewComerPromoModel>(text, "newcomer.json"); break;
        default: (void)fuzz::CheckRecordRoundTrip<UserProfileModel>(text, "profile.json"); break;
    }
    return 0;
}
