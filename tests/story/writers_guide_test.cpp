// Every example of the writer's guide (docs/writers-guide.md), cut out and run through
// lumen-story check: the plain ones pass without a word, the traps are warned about.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tool_run.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

struct Example {
    int line = 0;  // of the guide, where the block starts
    std::string kind;
    std::string text;
};

// Walks the guide row by row with at most one block open: a row starting with ```ink opens it, a
// row of exactly ``` closes it, and the rows between are collected with their line ends put back.
std::vector<Example> Examples(const std::string& guide) {
    std::vector<Example> out;
    std::istringstream in(guide);
    std::string row;
    int n = 0;
    Example* open = nullptr;
    while (std::getline(in, row)) {
        ++n;
        if (!open && row.rfind("```ink", 0) == 0) {
            // Only the three backticks are cut off, so "```ink-warning" gives the kind
            // "ink-warning".
            out.push_back({n, row.substr(3), ""});
            // The pointer into the vector holds because push_back runs only while no block is
            // open.
            open = &out.back();
        } else if (open && row == "```") {
            open = nullptr;
        } else if (open) {
            open->text += row + "\n";
        }
    }
    return out;
}

TEST(WritersGuide, EveryExamplePassesTheCheckOrShowsItsTrap) {
    std::ifstream in(fs::path(LUMEN_SOURCE_DIR) / "docs" / "writers-guide.md");
    const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(guide.empty());
    const auto examples = Examples(guide);
    // Without a lower bound, a guide whose fences no longer match would leave the loop with
    // nothing to check and still pass.
    ASSERT_GE(examples.size(), 8u);
    const fs::path file = fs::temp_directory_path() / ("lumen_guide_example_" + std::to_string(::getpid()) + ".ink");
    for (const Example& example : examples) {
        SCOPED_TRACE("writers-guide.md:" + std::to_string(example.line));
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the tool starts.
        std::ofstream(file) << example.text;
        test::ToolRun run = test::RunTool("check " + file.string());
        if (example.kind == "ink") {
            EXPECT_EQ(run.code, 0) << run.out;
            EXPECT_NE(run.out.find(": 0 errors, 0 warnings"), std::string::npos) << run.out;
        } else {
            ASSERT_EQ(example.kind, "ink-warning");
            EXPECT_NE(run.out.find(": warning: "), std::string::npos) << run.out;
            EXPECT_EQ(run.out.find(": error: "), std::string::npos) << run.out;
        }
    }
    fs::remove(file);
}

}  // namespace
}  // namespace lumen
