// One loaded translation sheet: its id, its text and one column of translations per language.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace lumen {

struct LanguageData {
    /// The language code of the column, as written in the header (trimmed).
    std::string name;
    /// Lower-case key -> translated text (trimmed; may be empty).
    std::unordered_map<std::string, std::string> data;
};

struct LanguageSheet {
    std::string id;
    std::string sheet;
    std::vector<LanguageData> languages;

    /// Reads a sheet: the header names the language columns after an unused first cell; every
    /// further line is a key and its translations in header order. Cells are unquoted as the
    /// builder writes them and trimmed; keys are lower-cased; empty keys are skipped; a later
    /// line with the same key replaces the earlier one.
    static LanguageSheet Parse(std::string sheetText, std::string sheetId);
};

}  // namespace lumen
