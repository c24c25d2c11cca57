// The special notification offered by the menu data.
#pragma once

#include <cstdint>
#include <string>

#include "platform/json_record.h"

namespace lumen {

struct SpecialNotification {
    int32_t isActive = 0;
    std::string prefsID;
    std::string title;
    std::string description;
};

LUMEN_RECORD(SpecialNotification, isActive, prefsID, title, description)

}  // namespace lumen
