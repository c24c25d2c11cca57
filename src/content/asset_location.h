// Where one source of an asset lives: a URL and a local file, each a root and a relative
// part. The picture-size names change only the relative parts, never a root.
#pragma once

#include <filesystem>
#include <string>

#include "content/asset_path.h"

namespace lumen {

struct AssetLocation {
    std::string rootUrl;              // ends with '/'
    std::string urlPath;              // normalized, relative to rootUrl
    std::filesystem::path localRoot;  // the cache folder, or the developer's local folder
    std::string localPath;            // normalized, relative to localRoot

    std::string Url() const { return rootUrl + urlPath; }
    std::filesystem::path LocalFile() const { return localRoot / localPath; }

    /// The same location with the picture-size names of the graphics setting.
    AssetLocation Sized(bool highQuality) const {
        return AssetLocation{rootUrl, AssetPath::WithPictureSize(urlPath, highQuality), localRoot,
                             AssetPath::WithPictureSize(localPath, highQuality)};
    }
};

}  // namespace lumen
