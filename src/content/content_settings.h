// The settings content delivery reads from the rest of the program: the graphics quality and
// the developer switch that reads assets from a local folder.
#pragma once

#include <functional>
#include <string>

#include "platform/install_point.h"

namespace lumen {

struct ContentSettings {
    /// The high-quality graphics setting (`textureSetting`); on when no source is set.
    std::function<bool()> textureSetting;
    /// Developer switch ("UseLocalPath" = 1 and "LocalPath"): files come from and go to
    /// `localPath` instead of the cache folder, and no empty markers are written.
    bool useLocalPath = false;
    std::string localPath;

    bool HighQuality() const { return textureSetting ? textureSetting() : true; }

    /// The settings in use while this lives (the program's, a tool's run, a test's).
    using Installation = InstallPoint<ContentSettings>::Installation;
    /// The installed settings; with none, the defaults (high quality, the cache folder).
    static const ContentSettings& Current();
};

}  // namespace lumen
