// The script's tags for writers: each tag's parameters and what it does, as the editor's
// completion and hover show them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumen {

struct TagInfo {
    std::string tag;
    /// The parameters after the tag, by name; the optional ones at the end.
    std::vector<std::string> parameters;
    size_t optional = 0;
    /// One line: what the tag does.
    std::string summary;
    /// What each parameter is, in order.
    std::vector<std::string> details;
};

class TagCatalogue {
public:
    static const std::vector<TagInfo>& All();
    /// The tag of that name (case matters, as in the game); nullptr for none.
    static const TagInfo* Find(std::string_view tag);
    /// "#C, character, layer, look".
    static std::string Signature(const TagInfo& info);
    /// Markdown for a hover: the signature, what it does, the parameters, and what is wrong
    /// with `written` (the tag line's parameters, the tag first) when something is.
    static std::string Explain(const TagInfo& info, const std::vector<std::string>& written);
};

}  // namespace lumen
