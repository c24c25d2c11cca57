// A story folder on the writer's disk, laid out like the asset server's story folder (heroes.json,
// text/ with the episodes and their sheets, background/, characters/, music/, sound/ ...), read
// for a preview without any server. The story's menu entry comes from a menu.json beside the
// folder when there is one that names it (the content folder's layout), else it is made from
// the folder; the paid options' prices from a price table beside it (the server's
// prices.json), else every paid option is free.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "state/menu_data.h"

namespace lumen {

/// In upper case (ASCII), as episode and story tags are written ("s1e2" is "S1E2").
std::string UpperTag(std::string text);

class StoryFolder {
public:
    /// Reads the folder; the failure tells the writer what is wrong with it.
    static Result<StoryFolder> Open(const std::filesystem::path& folder);

    /// Absolute and without "." or "..".
    std::filesystem::path root;
    /// The folder's own name, as on disk.
    std::string folderName;
    /// The story: its menu entry, with the folder's name as its path and every episode that has
    /// a script (the menu's first, in its order, then the others by season and number).
    StoryData story;
    /// The menu.json the entry came from; empty when it was made from the folder.
    std::filesystem::path menuFile;
    /// The menu's translation sheet beside menu.json (the program's own texts), if any.
    std::optional<std::string> menuSheet;
    /// Paid options' prices by their number, and the file they came from (empty: none found).
    std::map<int32_t, int32_t> prices;
    std::filesystem::path pricesFile;
    /// Things worth telling the writer that do not stop the preview.
    std::vector<std::string> notes;

    /// The episode tags in play order.
    std::vector<std::string> Episodes() const;
    bool HasEpisode(const std::string& tag) const;
    /// text/<tag>.ink and text/<tag>.tsv, lower case as the game asks for them.
    std::filesystem::path ScriptPath(const std::string& tag) const;
    std::filesystem::path SheetPath(const std::string& tag) const;
};

}  // namespace lumen
