// The server-data record is declared twice, once on each side of the wire: the server's
// AccountServerData (which includes no client code) and the client's GameServerData. They must
// name the same keys, in the same order, with values of the same kinds.
#include <gtest/gtest.h>

#include "state/game_server_data.h"
#include "storage/account_records.h"

namespace lumen::backend {
namespace {

// Every member of an object with its kind, nested members as "outer.inner", in order.
void Shape(const Json& value, const std::string& prefix, std::vector<std::string>& out) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            out.push_back(prefix + it.key() + ":" + it.value().type_name());
            Shape(it.value(), prefix + it.key() + ".", out);
        }
    } else if (value.is_array() && !value.empty()) {
        Shape(value.front(), prefix, out);
    }
}

std::vector<std::string> Shape(const Json& value) {
    std::vector<std::string> out;
    Shape(value, "", out);
    return out;
}

// Every list holds one entry, so that the keys of the entries are compared too.
AccountServerData FilledServerRecord() {
    AccountServerData data;
    data.moneyOnAccount = 70;
    data.ticketsOnAccount = 2;
    data.paidChoicesMade = {7};
    data.achievements = {1001};
    data.proposedAchievements = {1002};
    data.promocodes = {"SPRING"};
    data.passKeywords = {"PASS"};
    data.ownedCosmetics = {"borders/gold"};
    data.dailyRewardDay = 3;
    data.dailyRewardsLastClaimedDay = "01.02.2024";
    data.sharedSlotsCount = 1;
    data.storySlotsInfo = {{"tale", 2}};
    data.syncVersion = 5;
    return data;
}

TEST(ServerDataRecord, TheServerAndTheClientDeclareTheSameKeysInTheSameOrder) {
    const Json server = Json(FilledServerRecord());
    const auto client = RecordFromJsonText<GameServerData>(DumpJson(server));
    ASSERT_TRUE(client);
    EXPECT_EQ(Shape(Json(*client)), Shape(server));
    EXPECT_EQ(DumpJson(Json(*client)), DumpJson(server)) << "every value read back as it was written";

    // And the other way: what the client fills in, the server reads as it is.
    const auto back = RecordFromJsonText<AccountServerData>(DumpJson(Json(*client)));
    ASSERT_TRUE(back);
    EXPECT_EQ(DumpJson(Json(*back)), DumpJson(server));
}

}  // namespace
}  // namespace lumen::backend
