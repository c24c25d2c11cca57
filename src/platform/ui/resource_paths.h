// Where the program's built-in data lives (particle effects, sprite sets, post-processing
// looks): the folder given with SetRoot, else $LUMEN_RESOURCE_DIR, else "resources" beside
// or above the program, else the source tree's folder this build was made from.
#pragma once

#include <string>

namespace lumen {

class ResourcePaths {
public:
    static void SetRoot(std::string root);
    static std::string Root();
    /// Root() + "/" + relative.
    static std::string Path(const std::string& relative);
};

}  // namespace lumen
