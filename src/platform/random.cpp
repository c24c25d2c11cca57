/*
 * Draws integers from one process-wide engine, whose mutex also covers seeding.
 */
#include "platform/random.h"

#include <mutex>
#include <random>

namespace lumen {
namespace {

struct RandomState {
    std::mutex mutex;
    std::mt19937_64 engine{std::random_device{}()};
};

RandomState& State() {
    // Created on first use, with thread-safe initialisation.
    static RandomState state;
    return state;
}

}  // namespace

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    // Returns without drawing, so an empty range doesn't advance a seeded sequence.
    if (maxExclusive <= minInclusive) return minInclusive;
    RandomState& s = State();
    std::lock_guard lock(s.mutex);
    // The distribution includes both bounds, hence the minus one: Range(1, 7) gives 1 to 6.
    std::uniform_int_distribution<int64_t> dist(minInclusive, int64_t(maxExclusive) - 1);
    return int32_t(dist(s.engine));
}

void Random::Seed(uint64_t seed) {
    RandomState& s = State();
    std::lock_guard lock(s.mutex);
    s.engine.seed(seed);
}

void Random::Reseed() {
    RandomState& s = State();
    std::lock_guard lock(s.mutex);
    s.engine.seed(std::random_device{}());
}

}  // namespace lumen
