// Reading URL-encoded request bodies: every pair in order, repeated names kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http_client.h"

namespace lumen::backend {

/// "a=1&b=x%20y" → {{"a","1"},{"b","x y"}}; "+" reads as a space; a pair without "=" has
/// an empty value; bad escapes are kept as written.
FormFields DecodeForm(std::string_view body);
std::string UrlDecode(std::string_view text);

/// The first value of a name; none when the form does not have it. Re-sent requests repeat
/// the common fields with the same values, so the first one is the one that counts.
const std::string* FindField(const FormFields& form, std::string_view name);

/// Strict decimal: an optional "-", digits only, within the 32- or 64-bit range.
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);

}  // namespace lumen::backend
