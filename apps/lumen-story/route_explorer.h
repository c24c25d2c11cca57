// Every way through an episode, the way the player's controller would take it: lines lead on,
// branches test the variables, options open by stat level or once-use, paid options cost coins
// and timers run out into their default option. Identical states (frame, variables, once-options
// used, options paid) are merged, so the work grows with distinct states, not with routes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "built_episode.h"

namespace lumen {

struct RouteOptions {
    /// Variables that earlier episodes set, by name.
    std::map<std::string, int32_t> initial;
    /// Coins of paid options by their number on the game server (unknown ones count 0).
    std::map<int32_t, int32_t> prices;
    size_t maxStates = 1000000;
};

struct RouteReport {
    struct Ending {
        int32_t frame = -1;
        int line = 0;
        /// Routes from the start that end here; saturated, and `loops` when a loop lies on the way.
        uint64_t routes = 0;
        bool loops = false;
        int64_t leastCoins = 0, mostCoins = 0;
        /// Lines of the paid options taken on the routes that end here.
        std::vector<int> paidOptionLines;
    };
    struct Finding {
        int line = 0;
        std::string text;
    };
    std::vector<Ending> endings;
    std::vector<Finding> deadEnds;
    std::vector<Finding> unreachedLines;
    std::vector<Finding> unreachedSections;
    std::vector<Finding> neverOpenOptions;
    std::vector<Finding> readBeforeSet;
    size_t states = 0;
    size_t transitions = 0;
    bool complete = true;  // false when the state bound stopped the exploration
    uint64_t longestLines = 0;
    bool longestHasLoop = false;
    /// Per frame id: whether some route shows it (for --dot).
    std::vector<uint8_t> reachedFrames;
    std::vector<uint8_t> deadEndFrames;
};

/// Explores the episode whose graph is in FrameFormerService (built by BuildEpisodeWithLines).
RouteReport ExploreRoutes(const BuiltEpisode& episode, const RouteOptions& options);

/// The graph as DOT, frames coloured by reach: endings gold, dead ends red, reached green,
/// never reached grey.
std::string RoutesToDot(const BuiltEpisode& episode, const RouteReport& report);

}  // namespace lumen
