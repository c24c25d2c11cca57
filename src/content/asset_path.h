// Rules for asset paths: lower case, the picture-size names, and the bounds that keep a path
// taken from a script or data file inside the cache folder and the asset root.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumen {

class AssetPath {
public:
    /// Asset paths are lower case on the server and in the cache.
    static std::string Lower(std::string_view path);

    /// Every ".png" becomes "_d1024.png" (high-quality graphics) or "_d512.png".
    static std::string WithPictureSize(std::string_view path, bool highQuality);

    /// Resolves "." and ".." and collapses repeated '/'. Nullopt when the path is absolute,
    /// holds a NUL byte or a backslash, climbs above its root, or names the root itself.
    static std::optional<std::string> Normalize(std::string_view relative);

    /// The path of a story file relative to the cache or asset root: the story folder
    /// joined with the request path (whose "../" climbs to the global root), normalized.
    static std::optional<std::string> StoryRelative(std::string_view storyPath, std::string_view path);
};

}  // namespace lumen
