// Case-insensitive comparison of names written in Latin or Cyrillic letters (character
// names, aliases, layer names). UTF-8 in, UTF-8 out; other characters pass unchanged.
#pragma once

#include <string>
#include <string_view>

namespace lumen {

/// Lower-cases ASCII, Latin-1, Latin Extended-A and Cyrillic letters.
std::string LowerCase(std::string_view text);

/// Whether the two texts are equal once both are lower-cased.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace lumen
