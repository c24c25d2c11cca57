// Uniform random integers with an injectable seed (story RAND tags, tests, tools).
// Not for secrets: use the crypto helpers for passwords and operation ids.
#pragma once

#include <cstdint>
#include <optional>

namespace lumen {

class Random {
public:
    /// Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    /// Makes the sequence repeatable from here on (tests, "--seed").
    static void Seed(uint64_t seed);
    /// Back to a fresh seed from the system's entropy.
    static void Reseed();
};

}  // namespace lumen
