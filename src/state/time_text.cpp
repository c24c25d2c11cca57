/*
 * Converts between clock times and the two text forms of the records. Formatting goes through the
 * C calendar functions, while parsing checks the fields and computes the time with chrono's
 * calendar, so it does not depend on the local time zone. Now() is the shared source of the
 * current time, which a pinned function can replace.
 */
#include "state/time_text.h"

#include <cstdio>
#include <ctime>

namespace lumen {
namespace {

// Reads exactly `count` digits, with no sign or space allowed; `out` is written only on success.
bool ReadDigits(std::string_view text, size_t pos, size_t count, int& out) {
    if (pos + count > text.size()) return false;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

TimeText::TimePoint TimeText::Now() {
    // The shared pointer keeps the pinned function alive during the call, even if its installation
    // ends meanwhile.
    const std::shared_ptr<PinnedNow> pinned = InstallPoint<PinnedNow, TimeText>::Shared();
    return pinned && *pinned ? (*pinned)() : Clock::now();
}

std::string TimeText::FormatTimeStamp(TimePoint t) {
    std::time_t tt = Clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[64];
    // tm_mon counts from 0 and tm_year from 1900: 14:07:09 on 5 March 2024 gives
    // "14_07_09_05_03_2024".
    std::snprintf(buf, sizeof buf, "%02d_%02d_%02d_%02d_%02d_%04d", tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_mday,
                  tm.tm_mon + 1, tm.tm_year + 1900);
    return buf;
}

std::string TimeText::FormatDate(TimePoint t) {
    std::time_t tt = Clock::to_time_t(t);
    std::tm tm{};
    // Local time, so around midnight this date can differ from the one in a UTC time stamp.
    localtime_r(&tt, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return buf;
}

std::optional<TimeText::TimePoint> TimeText::ParseTimeStamp(std::string_view text) {
    // HH_mm_ss_dd_MM_yyyy: 19 characters, underscores at 2, 5, 8, 11, 14.
    if (text.size() != 19) return std::nullopt;
    for (size_t p : {2u, 5u, 8u, 11u, 14u}) {
        if (text[p] != '_') return std::nullopt;
    }
    int hh, mm, ss, dd, mo, yyyy;
    if (!ReadDigits(text, 0, 2, hh) || !ReadDigits(text, 3, 2, mm) || !ReadDigits(text, 6, 2, ss) ||
        !ReadDigits(text, 9, 2, dd) || !ReadDigits(text, 12, 2, mo) || !ReadDigits(text, 15, 4, yyyy)) {
        return std::nullopt;
    }
    if (hh > 23 || mm > 59 || ss > 59 || mo < 1 || mo > 12 || dd < 1) return std::nullopt;
    using namespace std::chrono;
    year_month_day ymd{year{yyyy}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(dd)}};
    // Catches days the month does not have, such as 31 April or 29 February 2023; the check above
    // tests only the lower bound.
    if (!ymd.ok()) return std::nullopt;
    // The clock counts nanoseconds: years before 1678 or after 2261 do not fit in it.
    const seconds at = sys_days{ymd}.time_since_epoch() + hours{hh} + minutes{mm} + seconds{ss};
    if (at < duration_cast<seconds>(TimePoint::min().time_since_epoch()) + seconds{1} ||
        at > duration_cast<seconds>(TimePoint::max().time_since_epoch()) - seconds{1}) {
        return std::nullopt;
    }
    return TimePoint(duration_cast<TimePoint::duration>(at));
}

}  // namespace lumen
