/*
 * Translates list values to their text keys and recognises a PostgreSQL setting by its prefix;
 * neither function keeps state.
 */
#include "storage/storage.h"

namespace lumen::backend {

std::string_view ItemListName(ItemList list) {
    switch (list) {
        case ItemList::PaidChoices: return "paidChoicesMade";
        case ItemList::Achievements: return "achievements";
        case ItemList::ProposedAchievements: return "proposedAchievements";
        case ItemList::Promocodes: return "promocodes";
        case ItemList::PassKeywords: return "passKeywords";
        case ItemList::OwnedCosmetics: return "ownedCosmetics";
    }
    return "unknown";
}

// Searching backwards from position 0 can match only at the start; case matters.
bool IsPostgresUrl(std::string_view db) { return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0; }

}  // namespace lumen::backend
