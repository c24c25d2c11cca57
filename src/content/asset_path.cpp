/*
 * Builds and checks relative asset paths as plain text, without looking at the disk. Normalize
 * holds the rules that keep a path under its root, and StoryRelative applies them first to the
 * story folder alone and then to the joined path. Percent-encoding is decoded only for the checks;
 * the returned text keeps it as given.
 */
#include "content/asset_path.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/http_client.h"
#include "story/text_utils.h"

namespace lumen {

std::string AssetPath::Lower(std::string_view path) { return ToLowerText(path); }

std::string AssetPath::WithPictureSize(std::string_view path, bool highQuality) {
    static constexpr std::string_view kPng = ".png";
    const std::string_view replacement = highQuality ? "_d1024.png" : "_d512.png";
    std::string out;
    out.reserve(path.size() + 8);
    size_t from = 0;
    while (true) {
        // The search runs over the input, never the output, so the ".png" inside a replacement is
        // not matched again. It is case-sensitive: "a.PNG" comes back unchanged.
        size_t hit = path.find(kPng, from);
        if (hit == std::string_view::npos) break;
        out.append(path.substr(from, hit - from));
        out.append(replacement);
        from = hit + kPng.size();
    }
    out.append(path.substr(from));
    return out;
}

namespace {

// The text as a server reads it once percent-decoded.
std::string Decoded(std::string_view text) { return *UrlDecode(text, PlusSign::Literal); }

}  // namespace

std::optional<std::string> AssetPath::Normalize(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') return std::nullopt;
    if (relative.find('\0') != std::string_view::npos) return std::nullopt;
    if (relative.find('\\') != std::string_view::npos) return std::nullopt;
    // A server that decodes the URL path would see encoded NULs, backslashes and slashes as
    // real ones, and "%2e%2e" as a climb.
    const bool encoded = relative.find('%') != std::string_view::npos;
    if (encoded) {
        const std::string decoded = Decoded(relative);
        // An encoded slash shows as a differing count: "a%2Fb" has none as written but one once
        // decoded, so it is refused.
        if (decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos ||
            std::count(decoded.begin(), decoded.end(), '/') != std::count(relative.begin(), relative.end(), '/')) {
            return std::nullopt;
        }
    }
    std::vector<std::string_view> parts;
    size_t from = 0;
    // With a trailing '/', `from` equals the size once more and yields an empty part, which is
    // skipped.
    while (from <= relative.size()) {
        size_t slash = relative.find('/', from);
        if (slash == std::string_view::npos) slash = relative.size();
        std::string_view part = relative.substr(from, slash - from);
        from = slash + 1;
        const std::string plain = encoded ? Decoded(part) : std::string(part);
        if (part.empty() || plain == ".") continue;
        if (plain == "..") {
            // Nothing is left to climb out of: "a/../b" gives "b", but "a/../../b" fails at its
            // second "..".
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty()) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back('/');
        out.append(parts[i]);
    }
    return out;
}

std::optional<std::string> AssetPath::StoryRelative(std::string_view storyPath, std::string_view path) {
    // The story folder is checked on its own first, so that it cannot be a climb itself.
    if (!storyPath.empty() && !Normalize(storyPath)) return std::nullopt;
    // Checked before joining, since "tale" and "/x" would become "tale//x" and pass as "tale/x",
    // and an empty path would name the story folder itself.
    if (path.empty() || path.front() == '/') return std::nullopt;
    if (storyPath.empty()) return Normalize(path);
    std::string joined(storyPath);
    joined.push_back('/');
    joined.append(path);
    // "tale" with "../common/a.png" gives "common/a.png"; one more "../" would climb above the
    // root and give nullopt.
    return Normalize(joined);
}

}  // namespace lumen
