// Writes a generated episode to stdout: generate_episode SECTIONS (default 5000, about 90k lines).
#include <cstdio>
#include <cstdlib>

#include "episode_generator.h"

int main(int argc, char** argv) {
    int sections = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (sections <= 0) {
        std::fprintf(stderr, "usage: %s SECTIONS\n", argv[0]);
        return 2;
    }
    std::string text = lumen::bench::GenerateEpisode(sections);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
