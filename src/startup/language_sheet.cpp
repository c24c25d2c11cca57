/*
 * Builds one key-to-text map per language in a single pass: the header line creates the language
 * columns, then each later line spreads its cells over them. If no lines come out of the split,
 * the result has no languages but still carries its id and text.
 */
#include "startup/language_sheet.h"

#include "startup/tsv_format.h"
#include "story/text_utils.h"

namespace lumen {

LanguageSheet LanguageSheet::Parse(std::string sheetText, std::string sheetId) {
    LanguageSheet result;
    result.id = std::move(sheetId);
    std::vector<std::string> lines = TsvFormat::SplitLines(sheetText);
    if (!lines.empty()) {
        std::vector<std::string> header = TsvFormat::SplitCells(lines[0]);
        for (size_t c = 1; c < header.size(); ++c) {
            LanguageData language;
            language.name = TsvFormat::TrimCell(header[c]);
            result.languages.push_back(std::move(language));
        }
        for (size_t l = 1; l < lines.size(); ++l) {
            std::vector<std::string> cells = TsvFormat::SplitCells(lines[l]);
            std::string key = ToLowerText(TsvFormat::TrimCell(cells[0]));
            if (key.empty()) continue;
            // Language i reads cell i + 1 because cell 0 holds the key: the second language takes
            // cell 2. Cells past the last header column are ignored.
            for (size_t i = 0; i < result.languages.size(); ++i) {
                auto& data = result.languages[i].data;
                if (i + 1 < cells.size()) {
                    data[key] = TsvFormat::TrimCell(cells[i + 1]);
                } else {
                    // The later line replaces the earlier one whole, missing cells included.
                    data.erase(key);
                }
            }
        }
    }
    result.sheet = std::move(sheetText);
    return result;
}

}  // namespace lumen
