/*
 * Turns a story folder on disk into a StoryFolder value: it checks the folder's shape, collects
 * the episode scripts, merges them with a menu entry and picks a price table. Problems that leave
 * nothing to play return a Failure at once, while lesser ones go into notes and reading continues.
 * The order of the steps matters: the set of scripts must be full before the menu's episodes are
 * filtered against it, and the scripts the menu does not list are sorted and appended last. Tags
 * are compared in upper case and paths are built in lower case, so lookups accept either.
 */
#include "devtools/story_folder.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

#include "platform/files.h"
#include "platform/json_record.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// Season and number of "S1E2"; tags of another form come after, by name.
bool PlaysBefore(const std::string& a, const std::string& b) {
    // At most six digits a number, so std::stol cannot overflow; a tag with a longer number fails
    // the match and is ordered by name.
    static const std::regex kTag("[Ss]([0-9]{1,6})[Ee]([0-9]{1,6})");
    std::smatch ma, mb;
    const bool na = std::regex_match(a, ma, kTag), nb = std::regex_match(b, mb, kTag);
    if (na != nb) return na;
    if (!na) return a < b;
    const auto key = [](const std::smatch& m) { return std::make_pair(std::stol(m[1]), std::stol(m[2])); };
    // Comparing numbers puts S1E2 before S1E10, which plain text order would reverse. Equal
    // numbers, as in S01E02 and S1E2, fall back to the text, so different tags never compare as
    // equal.
    return key(ma) != key(mb) ? key(ma) < key(mb) : a < b;
}

// Accepts a bare object of prices or one nested under "choicePrices". Unreadable text or a table
// that is not an object gives nullopt; a single entry with a non-numeric key or a non-integer
// price is only skipped, so the result can be an empty map.
std::optional<std::map<int32_t, int32_t>> ReadPrices(const fs::path& file) {
    auto text = Files::ReadText(file.string());
    if (!text) return std::nullopt;
    auto json = ParseJson(*text);
    const Json* table = json && json->is_object() ? &*json : nullptr;
    if (table && table->contains("choicePrices")) table = &(*table)["choicePrices"];
    if (!table || !table->is_object()) return std::nullopt;
    std::map<int32_t, int32_t> prices;
    for (auto it = table->begin(); it != table->end(); ++it) {
        auto id = ParseInt32(it.key());
        if (id && it.value().is_number_integer()) prices[*id] = int32_t(it.value().get<int64_t>());
    }
    return prices;
}

}  // namespace

std::string UpperTag(std::string text) {
    // The cast matters: std::toupper is undefined for the negative values a plain char can hold.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

Result<StoryFolder> StoryFolder::Open(const fs::path& folder) {
    StoryFolder out;
    std::error_code error;
    out.root = fs::absolute(folder, error).lexically_normal();
    // A path typed with a trailing slash, such as stories/demo/, has an empty last part; its
    // parent is stories/demo, so folderName becomes "demo" and the parent lookups below start one
    // level up as intended.
    if (out.root.filename().empty()) out.root = out.root.parent_path();
    out.folderName = out.root.filename().string();
    const std::string shown = folder.string();
    if (!fs::is_directory(out.root, error)) return Failure{shown + ": not a folder"};
    if (!fs::is_regular_file(out.root / "heroes.json", error))
        return Failure{shown + ": no heroes.json (the story's characters) in the folder"};
    const fs::path text = out.root / "text";
    if (!fs::is_directory(text, error)) {
        if (fs::is_directory(out.root / "Text", error))
            return Failure{shown + ": the episodes are in Text/, but the game reads lower-case names: rename it text/"};
        return Failure{shown + ": no text/ folder with the episodes (text/s1e1.ink, ...)"};
    }

    // The scripts the game can find: it asks for lower-case names.
    std::set<std::string> scripts;
    for (fs::directory_iterator it(text, error), end; !error && it != end; it.increment(error)) {
        const fs::path& file = it->path();
        // An extension such as .INK is let through here so that the case check below can tell the
        // writer about it.
        if (file.extension() != ".ink" && ToLowerText(file.extension().string()) != ".ink") continue;
        const std::string name = file.filename().string();
        if (name != ToLowerText(name)) {
            out.notes.push_back("text/" + name + " is not played: the game asks for lower-case names (text/" +
                                ToLowerText(name) + ")");
            continue;
        }
        // Kept in upper case, so s1e1.ink becomes S1E1 and compares directly with UpperTag of a
        // menu tag.
        scripts.insert(UpperTag(file.stem().string()));
    }
    if (scripts.empty()) return Failure{shown + ": text/ holds no episode script (text/s1e1.ink, ...)"};

    // The menu entry, when a menu.json beside the folder names it.
    const fs::path menuFile = out.root.parent_path() / "menu.json";
    if (fs::is_regular_file(menuFile, error)) {
        auto menuText = Files::ReadText(menuFile.string());
        auto menu = menuText ? RecordFromJsonText<MenuData>(*menuText) : std::nullopt;
        if (!menu) {
            out.notes.push_back(menuFile.string() + " cannot be read; the story's entry is made from the folder");
        } else {
            for (const StoryData& entry : menu->StoryData) {
                if (ToLowerText(entry.storyPathName) == ToLowerText(out.folderName)) {
                    out.story = entry;
                    // Set only when an entry matches; an empty menuFile is what later tells that
                    // the entry has to be made from the folder.
                    out.menuFile = menuFile;
                    break;
                }
            }
        }
        // Read whenever menu.json exists, even if that file does not name this story.
        if (auto sheet = Files::ReadText((out.root.parent_path() / "menu_loc_sheet.tsv").string()))
            out.menuSheet = std::move(*sheet);
    }
    if (out.menuFile.empty()) {
        out.story.storyTAG = UpperTag(out.folderName);
        out.story.storyShowName = out.folderName;
    }
    // The folder's name as it is on disk: that is where the files are read from.
    out.story.storyPathName = out.folderName;
    std::vector<StoryEpisodeData> episodes;
    std::set<std::string> listed;
    for (const StoryEpisodeData& e : out.story.StoryEpisodes) {
        if (!scripts.count(UpperTag(e.episodeTAG))) {
            // An episode the menu announces as coming is not written yet.
            if (e.isAvailable != 0)
                out.notes.push_back(menuFile.string() + " lists " + e.episodeTAG + ", which has no script in text/");
            continue;
        }
        episodes.push_back(e);
        // Remembered in upper case, so a menu tag written s1e1 keeps the script S1E1 from being
        // added a second time below.
        listed.insert(UpperTag(e.episodeTAG));
    }
    std::vector<std::string> others;
    for (const std::string& tag : scripts) {
        if (!listed.count(tag)) others.push_back(tag);
    }
    std::sort(others.begin(), others.end(), PlaysBefore);
    for (const std::string& tag : others) {
        StoryEpisodeData e;
        e.episodeTAG = tag;
        e.episodeName = tag;
        episodes.push_back(e);
    }
    out.story.StoryEpisodes = std::move(episodes);

    // Prices: beside the story, or the server's table of the content folder it lies in.
    std::vector<fs::path> candidates = {out.root / "prices.json"};
    // Tries the story's own prices.json first, then server/prices.json in up to four parent
    // folders, nearest first. The walk ends early at the filesystem root, which has no relative
    // path.
    for (fs::path up = out.root.parent_path(); candidates.size() < 5 && up.has_relative_path(); up = up.parent_path())
        candidates.push_back(up / "server" / "prices.json");
    for (const fs::path& candidate : candidates) {
        if (!fs::is_regular_file(candidate, error)) continue;
        if (auto prices = ReadPrices(candidate)) {
            out.prices = std::move(*prices);
            out.pricesFile = candidate;
        } else {
            out.notes.push_back(candidate.string() + " is not a price table; paid options are free");
        }
        // The first file that exists settles the search even when it is not a price table: a
        // farther table does not silently take its place.
        break;
    }
    return out;
}

std::vector<std::string> StoryFolder::Episodes() const {
    std::vector<std::string> tags;
    for (const StoryEpisodeData& e : story.StoryEpisodes) tags.push_back(e.episodeTAG);
    return tags;
}

// Searches the merged list, so an episode that the menu announces without a script is reported as
// absent.
bool StoryFolder::HasEpisode(const std::string& tag) const {
    for (const StoryEpisodeData& e : story.StoryEpisodes) {
        if (UpperTag(e.episodeTAG) == UpperTag(tag)) return true;
    }
    return false;
}

// Only builds the path; whether the file exists is for the caller to check.
fs::path StoryFolder::ScriptPath(const std::string& tag) const { return root / "text" / (ToLowerText(tag) + ".ink"); }

fs::path StoryFolder::SheetPath(const std::string& tag) const { return root / "text" / (ToLowerText(tag) + ".tsv"); }

}  // namespace lumen
