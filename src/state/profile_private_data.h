// The sign-in identities linked to the account.
#pragma once

#include <string>

#include "platform/json_record.h"

namespace lumen {

struct ProfilePrivateData {
    std::string mailToRedeem;
    std::string phoneToRedeem;
    std::string socialToRedeem;
    std::string vk_id;
    std::string gp_id;
    std::string apple_id;
};

LUMEN_RECORD(ProfilePrivateData, mailToRedeem, phoneToRedeem, socialToRedeem, vk_id, gp_id, apple_id)

}  // namespace lumen
