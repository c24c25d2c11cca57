// The demo's two short stories beside "Nightchime" and the menu's pictures and music: what
// the generator adds for them (pictures to draw, sounds to synthesize, text sources to copy).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "demo-content/content_writer.h"
#include "demo-content/picture_spec.h"

namespace lumen::demo {

struct GeneratorOptions;

class ShortStories {
public:
    /// Their folders below the global asset root, as URLs name them.
    static constexpr const char* kFoxtrail = "foxtrail";
    static constexpr const char* kLighthouse = "lighthouse";

    /// Adds their pictures (and the covers and previews of every story) to `pictures`, and
    /// their music, the menu music and the copies of their text sources to `jobs`.
    static void Add(const GeneratorOptions& options, const std::string& assetRoot, ContentWriter& writer,
                    std::vector<PictureSpec>& pictures, std::vector<std::function<void()>>& jobs);
};

}  // namespace lumen::demo
