// Cryptographic helpers: HMAC-SHA256, SHA-256, Base64 (RFC 4648, padded), version-4 GUIDs and
// secure random numbers. Safe to call from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumen {

class Crypto {
public:
    using Digest = std::array<uint8_t, 32>;

    static Digest HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data);
    /// Key and data taken as their bytes (UTF-8 texts).
    static Digest HmacSha256(std::string_view key, std::string_view data);
    /// Standard padded Base64 of the HMAC: 44 characters.
    static std::string HmacSha256Base64(std::string_view key, std::string_view data);

    static Digest Sha256(std::span<const uint8_t> data);
    static Digest Sha256(std::string_view data);

    /// Compares without stopping at the first difference, so the time taken says nothing about
    /// where two secrets differ.
    static bool ConstantTimeEquals(std::string_view a, std::string_view b);

    /// Standard alphabet with "=" padding.
    static std::string Base64Encode(std::span<const uint8_t> data);
    static std::string Base64Encode(std::string_view data);
    /// Strict: the length must be a multiple of 4, only the standard alphabet, at most two "="
    /// and only at the end. Nullopt otherwise.
    static std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

    /// Lower-case hexadecimal digits, two per byte.
    static std::string ToHex(std::span<const uint8_t> data);

    /// Random version-4 GUID: 32 lower-case hex digits in groups 8-4-4-4-12 joined by "-".
    static std::string NewGuid();

    /// Uniform in [minInclusive, maxExclusive) from the system's secure generator;
    /// minInclusive when the range is empty.
    static int64_t SecureRandomRange(int64_t minInclusive, int64_t maxExclusive);
    static std::vector<uint8_t> SecureRandomBytes(size_t count);
};

}  // namespace lumen
