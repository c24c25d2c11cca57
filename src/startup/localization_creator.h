// Builds and updates translation sheets from episode scripts: one sheet per "*.ink" file with
// a row per text the player can see, and the story's "wardrobe.tsv" with the names of the
// clothes the scripts unlock. Existing rows and their translations are kept; new texts get a
// row of empty cells.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/result.h"

namespace lumen {

/// Texts in the order they were first added, each once.
class OrderedTextSet {
public:
    /// False when the text was there already.
    bool Add(const std::string& text);
    bool Contains(const std::string& text) const { return seen_.count(text) != 0; }
    const std::vector<std::string>& Items() const { return items_; }
    size_t Size() const { return items_.size(); }

private:
    std::vector<std::string> items_;
    std::unordered_set<std::string> seen_;
};

struct SheetUpdate {
    std::filesystem::path path;
    size_t rowsKept = 0;
    size_t rowsAdded = 0;
};

class LocalizationCreator {
public:
    /// The translation columns after the key (Russian) column.
    static constexpr std::string_view kSheetLanguages[] = {"en", "de", "es", "tr", "pt"};

    /// Every "*.ink" file directly in the folder, in natural name order (so "S1E2" comes
    /// before "S1E10"), which keeps runs reproducible.
    static std::vector<std::filesystem::path> EpisodeFiles(const std::filesystem::path& textFolder);

    /// One story: every episode's sheet, then "wardrobe.tsv" in the same folder. Fails on the
    /// first file that cannot be read or written; the sheets written before it stay.
    static Result<std::vector<SheetUpdate>> LocalizeStory(const std::filesystem::path& textFolder);

    /// One script: its sheet (the ".ink" extension replaced by ".tsv"); the names of unlocked
    /// clothes go into `wardrobeSet`.
    static Result<SheetUpdate> LocalizeEpisode(const std::filesystem::path& path, OrderedTextSet& wardrobeSet);

    /// Runs the tokenizer and the frame passes over the lines and collects, frame by frame,
    /// the speaker, the line and the additional information, then each option's text and
    /// character. Empty texts and the "nothing said" marker are left out.
    static OrderedTextSet CollectTexts(const std::vector<std::string>& lines, OrderedTextSet& wardrobeSet);

    /// Writes the sheet at `path` (replacing it whole) from its current rows and the texts.
    static Result<SheetUpdate> CreateLocalizationFile(const std::filesystem::path& path, const OrderedTextSet& data);

    /// The sheet's new text from its old text (empty when there was none) and the texts.
    static std::string BuildSheet(std::string_view existing, const OrderedTextSet& data, size_t* rowsKept = nullptr,
                                  size_t* rowsAdded = nullptr);

    static std::string EscapeTsvField(std::string_view input);

    /// The sheet path of a script: its ".ink" extension becomes ".tsv".
    static std::filesystem::path SheetPathFor(const std::filesystem::path& scriptPath);
};

}  // namespace lumen
