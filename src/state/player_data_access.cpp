/*
 * Holds one process-wide pointer in an atomic, so threads can set, read and clear it without a
 * lock.
 */
#include "state/player_data_access.h"

#include <atomic>

namespace lumen {
namespace {
std::atomic<PlayerDataAccess*> g_installed{nullptr};
}

PlayerDataAccess* PlayerDataAccess::Installed() { return g_installed.load(); }

void PlayerDataAccess::Install(PlayerDataAccess* access) { g_installed.store(access); }

void PlayerDataAccess::Uninstall(PlayerDataAccess* access) {
    PlayerDataAccess* expected = access;
    // Clears the pointer only while it still equals `access`; one installed later stays.
    g_installed.compare_exchange_strong(expected, nullptr);
}

}  // namespace lumen
