// What the loading screen shows: a progress from 0 to 1 and a status line.
#pragma once

#include <string>

namespace lumen {

class ILoadingProvider {
public:
    virtual ~ILoadingProvider() = default;
    virtual float loadingProgress() = 0;
    virtual std::string loadingStatus() = 0;
};

}  // namespace lumen
