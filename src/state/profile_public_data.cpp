/*
 * Builds the public record of a new account and measures its age from the stored UTC time stamp.
 */
#include "state/profile_public_data.h"

namespace lumen {

ProfilePublicData ProfilePublicData::ForNewAccount(TimeText::TimePoint now) {
    ProfilePublicData data;
    data.username = "LumenFan";
    data.registrationDate = TimeText::FormatTimeStamp(now);
    return data;
}

std::chrono::seconds ProfilePublicData::SinceRegistration(TimeText::TimePoint now) const {
    auto registered = TimeText::ParseTimeStamp(registrationDate);
    if (!registered) return std::chrono::seconds{0};
    // Cut toward zero to whole seconds; negative when `now` lies before the registration.
    return std::chrono::duration_cast<std::chrono::seconds>(now - *registered);
}

}  // namespace lumen
