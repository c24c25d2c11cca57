// Any text as a translation sheet (optionally "sheet\n---\ntexts", one text a line): the
// program reads it and looks every key up; the sheet builder keeps a row for every text that
// is not blank, its cells read back as written, and a second run over its own output changes
// nothing.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "startup/language_sheet.h"
#include "startup/localization_creator.h"
#include "startup/localization_service.h"
#include "startup/tsv_format.h"
#include "story/text_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumen;
    fuzz::QuietLog();
    const std::string_view input = fuzz::Text(data, size);
    const size_t cut = input.find("\n---\n");
    const std::string sheet(input.substr(0, cut));

    // The program's side: the sheet under the "menu" id, every key in every language.
    LocalizationService::ClearSheets();
    LocalizationService::AddSheet(sheet, "menu");
    for (const LanguageData& language : LocalizationService::sheets.front().languages) {
        LocalizationService::SetCurrentLanguage(language.name);
        for (const auto& [key, text] : language.data) {
            fuzz::Expect(!key.empty(), "an empty key was kept");
            (void)LocalizationService::GetText(key);
        }
    }
    LocalizationService::ClearSheets();
    LocalizationService::SetCurrentLanguage("ru");

    // The builder's side.
    OrderedTextSet texts;
    if (cut != std::string_view::npos) {
        for (const std::string& text : SplitText(std::string(input.substr(cut + 5)), '\n')) texts.Add(text);
    }
    const std::string built = LocalizationCreator::BuildSheet(sheet, texts);
    fuzz::Expect(LocalizationCreator::BuildSheet(built, texts) == built,
                 "a second run of the builder changes the sheet");
    std::vector<std::string> lines = TsvFormat::SplitLines(built);
    std::vector<std::string> keys;
    for (size_t l = 1; l < lines.size(); ++l) {
        std::vector<std::string> cells = TsvFormat::SplitCells(lines[l]);
        fuzz::Expect(cells.size() >= 1 + std::size(LocalizationCreator::kSheetLanguages),
                     "a built row has too few cells");
        keys.push_back(cells[0]);
        std::string rejoined;
        for (size_t c = 0; c < cells.size(); ++c) rejoined += (c ? "\t" : "") + TsvFormat::EscapeField(cells[c]);
        fuzz::Expect(rejoined == lines[l], "the cells of a built row do not read back as written");
    }
    for (const std::string& text : texts.Items()) {
        if (TsvFormat::TrimCell(text).empty()) continue;  // a blank key could never be looked up
        fuzz::Expect(std::find(keys.begin(), keys.end(), text) != keys.end(), "a text has no row of its own");
    }
    return 0;
}
