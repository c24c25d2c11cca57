#include "platform/fixed_ticker.h"

namespace lumen {

int FixedTicker::Run(double scaledDt) {
    if (scaledDt > 0) accumulator_ += scaledDt;
    // The small allowance keeps 5 frames of 0.004 s (or 1 of 0.02 s) from losing a tick to
    // rounding of the sum.
    constexpr double kAllowance = 1e-9;
    int ran = 0;
    while (accumulator_ + kAllowance >= kTickSeconds) {
        accumulator_ -= kTickSeconds;
        ++tickCount_;
        ++ran;
        tick_.Raise();
    }
    if (accumulator_ < 0) accumulator_ = 0;
    return ran;
}

}  // namespace lumen
