/*
 * Decides whether an earn that names no purchase is paid, and converts the UTC stamps this needs.
 * DecideReward chooses the rules by the amounts; each rule works from the account's EconomyState
 * and answers with Refuse, or with Allow carrying the state to store. Only NoteTicketBalance reads
 * and writes storage itself; storing the state of an allowed decision is left to the caller. Times
 * are milliseconds since the epoch.
 */
#include "backend/earn_rules.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace lumen::backend {
namespace {

using std::chrono::milliseconds;

constexpr int64_t Ms(auto duration) { return std::chrono::duration_cast<milliseconds>(duration).count(); }

constexpr int64_t kDayMs = 24LL * 3600 * 1000;

// The state is left at its defaults here, so it must not be stored after a refusal.
RewardDecision Refuse(const char* kind, std::string reason) {
    RewardDecision d;
    d.kind = kind;
    d.reason = std::move(reason);
    return d;
}

RewardDecision Allow(const char* kind, EconomyState state) {
    RewardDecision d;
    d.allowed = true;
    d.kind = kind;
    d.state = std::move(state);
    return d;
}

RewardDecision TicketRecovery(int32_t ticket, const EconomyState& state, int64_t now) {
    if (state.ticketsOnAccount >= kMaxRecoveryTickets) {
        return Refuse(kTicketRecovery,
                      "tickets come back only while fewer than " + std::to_string(kMaxRecoveryTickets) + " are left");
    }
    // An account short of tickets from before the server kept this record counts from its
    // registration, once: the award starts a new record.
    int64_t since = state.ticketsShortSince;
    // A registration stamp that does not read counts as now, which leaves only the grace and so no
    // whole step.
    if (since <= 0) since = ParseUtcStamp(state.registeredAt).value_or(now);
    const int64_t elapsed = now - since + Ms(kClockGrace);
    // With 1 ticket left and 5 hours gone, steps is 2 and there is room for 2, so up to 2 may come
    // back. A start in the future clamps to 0.
    const int64_t steps = std::clamp<int64_t>(elapsed / Ms(kTicketRecoveryStep), 0, kMaxRecoveryTickets);
    const int64_t allowed = std::min<int64_t>(steps, kMaxRecoveryTickets - state.ticketsOnAccount);
    if (ticket > allowed) {
        return Refuse(kTicketRecovery, "only " + std::to_string(allowed) +
                                           " tickets may come back by now (short since " + FormatUtcStamp(since) + ")");
    }
    EconomyState next = state;
    // A new period begins at the award, as on the client; time past the whole steps is not kept.
    next.ticketsShortSince = now;
    return Allow(kTicketRecovery, next);
}

/// The ads that came back by now: one per whole step since the clock, the remainder kept.
void RecoverAds(EconomyState& state, int64_t now) {
    if (state.adsAvailable >= kMaxAds) return;
    if (state.adRecoveryAt <= 0) {
        state.adRecoveryAt = now;
        return;
    }
    // Five hours after the clock with no ad left give 2 steps; the clock then moves on by 4 hours,
    // so the fifth hour counts towards the next ad.
    const int64_t steps = std::max<int64_t>(0, (now + Ms(kClockGrace) - state.adRecoveryAt) / Ms(kAdRecoveryStep));
    const int64_t back = std::min<int64_t>(steps, kMaxAds - std::max(0, state.adsAvailable));
    if (back <= 0) return;
    state.adsAvailable = int32_t(std::max(0, state.adsAvailable) + back);
    state.adRecoveryAt += back * Ms(kAdRecoveryStep);
}

RewardDecision AdReward(const EconomyState& state, int64_t now) {
    EconomyState next = state;
    RecoverAds(next, now);
    if (next.adsAvailable <= 0) {
        return Refuse(kAdReward, "no rewarded ad left; the next comes back at " +
                                     FormatUtcStamp(next.adRecoveryAt + Ms(kAdRecoveryStep)));
    }
    // The recovery clock starts with the first ad spent from a full stock.
    if (next.adsAvailable >= kMaxAds) next.adRecoveryAt = now;
    next.adsAvailable = std::min(next.adsAvailable, kMaxAds) - 1;
    return Allow(kAdReward, next);
}

/// Whether the player can have done the day's task, as far as the server's records tell.
/// Episodes finished and free choices leave no record here, so only the paid choice is checked.
std::optional<std::string> TaskNotDone(const NewcomerDay& day, const std::function<int32_t()>& paidChoices) {
    if (day.type == "END_STORY" || day.type == "FREE_CHOICE") return std::nullopt;
    if (day.type == "PAID_CHOICE") {
        // The count is asked only when the task needs progress, since asking may cost a read of
        // storage.
        if (day.maxTaskProgress <= 0 || paidChoices() > 0) return std::nullopt;
        return "no paid choice on record for newcomer day " + std::to_string(day.day);
    }
    return "newcomer day " + std::to_string(day.day) + " has a task the game does not count (" + day.type + ")";
}

// Tries the days in file order and pays the first open one with exactly these amounts. Several
// days may pay the same: if days 2 and 5 match and day 2 is collected, day 5 is tried next. When
// none is open, the first matching day's reason is given.
RewardDecision NewcomerReward(int32_t ticket, int32_t gold, const EconomyState& state,
                              const std::vector<NewcomerDay>& days, const std::function<int32_t()>& paidChoices,
                              int64_t now) {
    std::optional<std::string> refusal;
    bool amountsMatch = false;
    for (const NewcomerDay& day : days) {
        if (day.ticketReward != ticket || day.goldReward != gold) continue;
        amountsMatch = true;
        auto registered = ParseUtcStamp(state.registeredAt);
        if (!registered) return Refuse(kNewcomerPromo, "the account's registration time is unknown");
        const int64_t since = now - *registered;
        if (since >= kNewcomerDays * kDayMs) return Refuse(kNewcomerPromo, "the newcomer promo has ended");
        // Days are 24-hour spans from the registration, not calendar days: 25 hours after it, 25 /
        // 24 is 1 and today is 2.
        const int64_t today = std::max<int64_t>(0, since + Ms(kClockGrace)) / kDayMs + 1;
        // Day 1 is bit 0 and day 7 is bit 6; the shift relies on the catalogue leaving out other
        // day numbers.
        const int32_t bit = 1 << (day.day - 1);
        std::optional<std::string> why;
        if (state.newcomerDaysCollected & bit) {
            why = "newcomer day " + std::to_string(day.day) + " was collected already";
        } else if (day.day > today) {
            why = "newcomer day " + std::to_string(day.day) + " is not reached yet";
        } else {
            why = TaskNotDone(day, paidChoices);
        }
        if (!why) {
            EconomyState next = state;
            next.newcomerDaysCollected |= bit;
            return Allow(kNewcomerPromo, next);
        }
        if (!refusal) refusal = why;
    }
    if (!amountsMatch) return Refuse(kUnknownEarn, "no reward pays these amounts");
    // Each matching day either returned or left a reason, so refusal is set here.
    return Refuse(kNewcomerPromo, *refusal);
}

}  // namespace

bool IsRewardClaim(int32_t ticket, int32_t gold) { return ticket > 0 || gold > 0; }

RewardDecision DecideReward(int32_t ticket, int32_t gold, const EconomyState& state,
                            const std::vector<NewcomerDay>& newcomerDays, const std::function<int32_t()>& paidChoices,
                            int64_t nowMs) {
    // A newcomer day may pay what another rule pays; the narrower rule is asked first, and
    // its refusal is the one given when the promo has nothing either.
    std::optional<RewardDecision> first;
    if (ticket > 0 && gold == 0) first = TicketRecovery(ticket, state, nowMs);
    if (ticket == 0 && gold == kAdRewardCoins) first = AdReward(state, nowMs);
    if (first && first->allowed) return *first;
    // Neither rule above accepts a negative amount, so no earlier refusal is lost by returning
    // here.
    if (ticket < 0 || gold < 0) {
        return Refuse(kUnknownEarn, "an earn may not spend one currency for the other");
    }
    RewardDecision promo = NewcomerReward(ticket, gold, state, newcomerDays, paidChoices, nowMs);
    if (promo.allowed || !first) return promo;
    return *first;
}

bool NoteTickets(EconomyState& state, int32_t ticketsNow, int64_t nowMs) {
    // The start is set only once, so spending a second ticket while short does not restart the
    // wait.
    if (ticketsNow < kMaxRecoveryTickets && state.ticketsShortSince <= 0) {
        state.ticketsShortSince = nowMs;
        return true;
    }
    if (ticketsNow >= kMaxRecoveryTickets && state.ticketsShortSince > 0) {
        state.ticketsShortSince = 0;
        return true;
    }
    return false;
}

void NoteTicketBalance(StorageSession& s, int64_t uid, int64_t nowMs) {
    auto state = s.LoadEconomy(uid);
    if (state && NoteTickets(*state, state->ticketsOnAccount, nowMs)) s.StoreEconomy(uid, *state);
}

std::optional<int64_t> ParseUtcStamp(std::string_view text) {
    // The length check also rejects trailing text, which sscanf would not report.
    if (text.size() != 20) return std::nullopt;
    std::tm tm{};
    char z = 0;
    std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &z) != 7 ||
        z != 'Z') {
        return std::nullopt;
    }
    // std::tm counts years from 1900 and months from 0, so 2024-05 becomes 124 and 4.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    const std::time_t seconds = timegm(&tm);
    if (seconds == std::time_t(-1)) return std::nullopt;
    return int64_t(seconds) * 1000;
}

std::string FormatUtcStamp(int64_t milliseconds) {
    // Whole seconds only: the milliseconds are dropped, so a stamp read back may be up to 999 ms
    // earlier.
    std::time_t seconds = std::time_t(milliseconds / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

}  // namespace lumen::backend
