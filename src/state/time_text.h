// The two time texts of the player's records: the time stamp form "HH_mm_ss_dd_MM_yyyy" (UTC)
// and the date form "dd.MM.yyyy" (local calendar). The clock can be pinned for tests.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/install_point.h"

namespace lumen {

class TimeText {
public:
    using Clock = std::chrono::system_clock;
    using TimePoint = Clock::time_point;

    /// The current time (the pinned time while a test pins one).
    static TimePoint Now();
    /// Pins the clock to a function while this lives (tests):
    ///   TimeText::PinnedClock pinned{TimeText::Pin([] { return ...; })};
    using PinnedNow = std::function<TimePoint()>;
    using PinnedClock = InstallPoint<PinnedNow, TimeText>::Installation;
    static std::shared_ptr<PinnedNow> Pin(PinnedNow now) { return std::make_shared<PinnedNow>(std::move(now)); }

    /// "HH_mm_ss_dd_MM_yyyy" of the UTC time.
    static std::string FormatTimeStamp(TimePoint t);
    /// "dd.MM.yyyy" of the local date.
    static std::string FormatDate(TimePoint t);
    static std::string TimeStampNow() { return FormatTimeStamp(Now()); }
    static std::string Today() { return FormatDate(Now()); }

    /// Reads the time stamp form exactly (two-digit fields, four-digit year, valid calendar
    /// values); nullopt otherwise.
    static std::optional<TimePoint> ParseTimeStamp(std::string_view text);
};

}  // namespace lumen
