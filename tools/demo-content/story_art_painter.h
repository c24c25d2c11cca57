// The pictures of the demo's two short stories ("Лисья тропа" in a winter forest, "Смотритель
// маяка" on a rocky shore) and the menu's pictures of all three stories: a cover for the
// cards and the story panel (768 x 1024) and a preview shown behind the carousel (576 x 1024),
// under the global root's "menu/{story}/".
#pragma once

#include <string>
#include <vector>

#include "demo-content/canvas.h"
#include "demo-content/picture_spec.h"

namespace lumen::demo {

class StoryArtPainter {
public:
    /// The backgrounds and title pictures of the fox story under "{folder}/background/".
    static std::vector<PictureSpec> Foxtrail(const std::string& folder);
    /// The same for the lighthouse story.
    static std::vector<PictureSpec> Lighthouse(const std::string& folder);
    /// "cover" and "preview" of a story under "{globalFolder}/menu/{story}/": `story` is
    /// "nightchime", "foxtrail" or "lighthouse".
    static std::vector<PictureSpec> MenuArt(const std::string& globalFolder, const std::string& story);

    static void WinterForest(Canvas& c);
    static void Clearing(Canvas& c);
    static void FoxTitle(Canvas& c);
    static void Shore(Canvas& c);
    static void LampRoom(Canvas& c);
    static void LighthouseTitle(Canvas& c);
    static void StormTitle(Canvas& c);
    /// A fox sitting, its base centre at (x, y), `size` tall.
    static void Fox(Canvas& c, float x, float y, float size);
    /// A lighthouse standing on (x, baseY), `height` tall, its lamp lit.
    static void LighthouseTower(Canvas& c, float x, float baseY, float height);
};

}  // namespace lumen::demo
