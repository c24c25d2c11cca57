// Generated episodes for the benchmarks, in the subset of the script language it shares with
// ink: knots, diverts, dialogue lines, "*"/"+" choices with [...] text, gathers, VAR, "~"
// assignments and multi-line conditionals with else. Every section has 18 lines.
#pragma once

#include <string>

namespace lumen::bench {

constexpr int kLinesPerSection = 18;

/// `sections` knots chained by diverts; the last one ends the episode and diverts back to the first.
std::string GenerateEpisode(int sections);

}  // namespace lumen::bench
