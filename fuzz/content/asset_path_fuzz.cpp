// Any story folder and path: a normalized result never climbs, never starts with '/', never
// holds a NUL, a backslash or an empty, "." or ".." segment.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "content/asset_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t cut = all.find('|');
    std::string_view story = cut == std::string_view::npos ? std::string_view() : all.substr(0, cut);
    std::string_view path = cut == std::string_view::npos ? all : all.substr(cut + 1);
    auto result = lumen::AssetPath::StoryRelative(story, path);
    if (!result) return 0;
    const std::string& r = *result;
    if (r.empty() || r.front() == '/' || r.find('\0') != std::string::npos || r.find('\\') != std::string::npos) {
        std::abort();
    }
    size_t from = 0;
    while (from <= r.size()) {
        size_t slash = r.find('/', from);
        if (slash == std::string::npos) slash = r.size();
        std::string_view part(r.data() + from, slash - from);
        if (part.empty() || part == "." || part == "..") std::abort();
        from = slash + 1;
    }
    return 0;
}
