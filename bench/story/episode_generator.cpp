/*
 * Appends one fixed pattern per section to a single string, varied only by the section's index, so
 * a given count yields the same text on each run.
 */
#include "episode_generator.h"

namespace lumen::bench {

std::string GenerateEpisode(int sections) {
    std::string out;
    out.reserve(size_t(sections) * 420 + 128);
    // These two lines and the extra one in the last section bring the total to 18 * sections + 3:
    // 5000 sections make 90,003 lines.
    out += "VAR score = 0\nVAR trust = 0\n";
    for (int i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        const bool last = i + 1 == sections;
        const char* mark = i % 3 == 0 ? "+" : "*";
        out += "=== s" + n + " ===\n";
        out += "Mira: Line " + n + " of the evening. #F, bg_" + std::to_string(i % 7) + "\n";
        out += "~ score = score + " + std::to_string(1 + i % 3) + "\n";
        out += "{ score > " + std::to_string(i % 5) + ":\n";
        out += "    Alex: High score in " + n + ".\n";
        out += "    { trust > 1:\n";
        out += "        Mira: You trust me.\n";
        out += "    - else:\n";
        out += "        Mira: Not yet.\n";
        out += "    }\n";
        out += "- else:\n";
        out += "    Alex: Low score.\n";
        out += "}\n";
        out += std::string(mark) + " [Go on from " + n + "]\n";
        out += std::string(mark) + " [Wait a little]\n";
        out += "    ~ trust = trust + 1\n";
        // The gather joins both choices, so either one goes on to the divert below.
        out += "-\n";
        // The end marker sits on the last knot, which leads back to the first one.
        out += last ? "#X, 1\n-> s0\n" : "-> s" + std::to_string(i + 1) + "\n";
    }
    return out;
}

}  // namespace lumen::bench
