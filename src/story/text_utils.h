// Small text helpers of the story engine: trimming and squeezing as the script rules define
// them, splitting, joining, lower case and integers read the way script numbers are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumen {

/// Removes spaces, tabs, carriage returns and line feeds from both ends.
std::string TrimText(std::string_view text);
/// Removes every occurrence of `c` from both ends.
std::string TrimChar(std::string_view text, char c);
std::string TrimEndChar(std::string_view text, char c);
/// The line with every space, tab and line feed removed (carriage returns stay).
std::string SqueezeText(std::string_view text);
std::vector<std::string> SplitText(std::string_view text, char separator);
std::string JoinText(const std::vector<std::string>& parts, std::string_view separator);
/// Lower case of every letter that has a simple lower-case mapping; malformed bytes unchanged.
std::string ToLowerText(std::string_view text);
/// A decimal 32-bit integer with optional sign and surrounding white space; nullopt otherwise.
std::optional<int32_t> ParseInt32(std::string_view text);

}  // namespace lumen
