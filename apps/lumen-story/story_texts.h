// Findings the writers' tools word alike wherever they are reported.
#pragma once

#include <string>

namespace lumen {

/// A speaker heroes.json does not know.
inline std::string UnknownSpeakerText(const std::string& speaker) {
    return "unknown speaker '" + speaker +
           "': heroes.json has no character of that name or alias, so no picture is shown";
}

}  // namespace lumen
