// Unicode character facts the script rules need: lower case of any letter, and which characters
// count as word characters in condition names.
#pragma once

#include <cstdint>

namespace lumen {

/// The simple lower-case mapping of a code point (itself when it has none).
uint32_t UnicodeLower(uint32_t cp);
/// The upper-case letter whose simple lower case is `cp` (itself when there is none).
uint32_t UnicodeUpper(uint32_t cp);
/// Letters of any alphabet, non-spacing marks, decimal digits and connector punctuation ("_").
bool IsUnicodeWordChar(uint32_t cp);

}  // namespace lumen
