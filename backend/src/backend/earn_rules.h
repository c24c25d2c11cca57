// What a plain earn (no slot, pass or cosmetic named, some amount above zero) may claim. The
// wire format says nothing of why the client earns, so the amounts tell: tickets alone are
// tickets coming back, 2 coins alone are a rewarded ad, and any amounts may be the reward of a
// newcomer day. Each claim is checked against the server's own records (since when the tickets
// have been short, the ads left, the registration and the days paid); an earn that no rule
// allows is refused and changes nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/content_catalog.h"
#include "storage/storage.h"

namespace lumen::backend {

/// Tickets come back by themselves up to this many: one after 2 hours short, two after 4,
/// three after 6.
inline constexpr int32_t kMaxRecoveryTickets = 3;
inline constexpr std::chrono::hours kTicketRecoveryStep{2};
/// A rewarded ad pays this many coins; at most kMaxAds are watched, one comes back every
/// kAdRecoveryStep after the first of a full stock was spent.
inline constexpr int32_t kAdRewardCoins = 2;
inline constexpr int32_t kMaxAds = 3;
inline constexpr std::chrono::minutes kAdRecoveryStep{120};
/// The client starts its own clocks a moment before the server sees the request that starts
/// the server's, so a claim made on the client's time may arrive just short of the server's.
inline constexpr std::chrono::seconds kClockGrace{30};
/// The newcomer promo runs for the first seven days after registration.
inline constexpr int32_t kNewcomerDays = 7;

/// Names of the rules, as the refusals and the ledger keep them.
inline constexpr const char* kTicketRecovery = "ticketRecovery";
inline constexpr const char* kAdReward = "adReward";
inline constexpr const char* kNewcomerPromo = "newcomerPromo";
inline constexpr const char* kDailyReward = "dailyReward";
inline constexpr const char* kUnknownEarn = "earn";

struct RewardDecision {
    bool allowed = false;
    std::string kind;
    /// The refusal's reason, shown to the client as the error.
    std::string reason;
    /// The state to store when allowed (the balance change is the caller's).
    EconomyState state;
};

/// Whether an earn with no purchase named is one the rules check: some amount above zero.
bool IsRewardClaim(int32_t ticket, int32_t gold);

/// Decides a plain earn of (ticket, gold) at nowMs. paidChoices counts the paid choices the
/// server holds (asked only for a newcomer day whose task is a paid choice).
RewardDecision DecideReward(int32_t ticket, int32_t gold, const EconomyState& state,
                            const std::vector<NewcomerDay>& newcomerDays, const std::function<int32_t()>& paidChoices,
                            int64_t nowMs);

/// Starts the record of the tickets being short when they fell below kMaxRecoveryTickets, and
/// ends it when they reached it. Returns whether the state changed.
bool NoteTickets(EconomyState& state, int32_t ticketsNow, int64_t nowMs);

/// NoteTickets on the stored state, after a change of the account's tickets in this
/// transaction.
void NoteTicketBalance(StorageSession& s, int64_t uid, int64_t nowMs);

/// "2024-05-17T10:00:00Z" as milliseconds since the epoch; none when it does not read.
std::optional<int64_t> ParseUtcStamp(std::string_view text);
/// Milliseconds since the epoch as "2024-05-17T10:00:00Z".
std::string FormatUtcStamp(int64_t milliseconds);

}  // namespace lumen::backend
