// Writes the demo story's whole content folder: the text sources copied into the asset
// server's layout, and every picture, sound and video drawn or synthesized here.
#pragma once

#include <filesystem>
#include <string>

#include "demo-content/content_writer.h"

namespace lumen::demo {

struct GeneratorOptions {
    std::filesystem::path source;     // the text sources (tools/demo-content/story)
    std::filesystem::path resources;  // the program's built-in data (resources/): the cut-scene moves
    std::filesystem::path output;
    int threads = 1;
};

class DemoContentGenerator {
public:
    /// The global asset root inside the folder (the client asks for "/assets/release/lumenhall/...").
    static constexpr const char* kAssetRoot = "release/lumenhall";
    /// The story's folder: its `storyPathName` in lower case, as URLs name it.
    static constexpr const char* kStoryFolder = "release/lumenhall/nightchime";
    /// The player takes one stream frame per displayed frame, so the streams are drawn at the
    /// program's 60 frames a second.
    static constexpr int kVideoRate = 60;

    /// False with the reasons in `error` (one per line) when anything could not be made.
    static bool Run(const GeneratorOptions& options, ContentWriter& writer, std::string& error);
};

}  // namespace lumen::demo
