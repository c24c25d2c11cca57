/*
 * Answers text lookups from the loaded sheets and holds the current language. GetText asks each
 * sheet in turn for the column of that language and stops at the first one that has the key;
 * otherwise the key itself is shown. Sheets, language and the record of given warnings are static
 * and unlocked. Methods that change the sheets or the language also clear that record.
 */
#include "startup/localization_service.h"

#include <unordered_set>

#include "platform/debug_log.h"
#include "platform/device_info.h"
#include "startup/tsv_format.h"
#include "story/story_runtime.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

std::string& CurrentLanguageStorage() {
    static std::string language = "ru";
    return language;
}

// Screens look their texts up every frame; a missing translation is worth one warning per
// language and key until the sheets or the language change, not sixty a second.
std::unordered_set<std::string>& WarnedKeys() {
    static std::unordered_set<std::string> warned;
    return warned;
}

void WarnOnce(const std::string& language, const std::string& key, std::string text) {
    // Insert succeeds only the first time for a pair; the line feed keeps language and key apart
    // in the joined string.
    if (WarnedKeys().insert(language + '\n' + key).second) DebugLog::Warning(std::move(text));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return ToLowerText(a) == ToLowerText(b); }

}  // namespace

std::vector<LanguageSheet> LocalizationService::sheets;

std::string LocalizationService::GetText(std::string_view _Key) {
    std::string key = TsvFormat::TrimCell(_Key);
    if (key.empty()) return key;
    const std::string& language = CurrentLanguage();
    std::string lowerKey;
    for (const LanguageSheet& sheet : sheets) {
        const LanguageData* column = nullptr;
        for (const LanguageData& candidate : sheet.languages) {
            if (EqualsIgnoreCase(candidate.name, language)) {
                column = &candidate;
                break;
            }
        }
        // A sheet without this language is skipped, not treated as a miss.
        if (!column) continue;
        auto it = column->data.find(key);
        if (it == column->data.end()) {
            // The exact spelling is tried first. The lower-case form is made only when needed and
            // then reused for the remaining sheets.
            if (lowerKey.empty()) lowerKey = ToLowerText(key);
            it = column->data.find(lowerKey);
        }
        if (it == column->data.end()) continue;
        // An empty cell ends the search too: later sheets are not asked, and the key is returned
        // with a warning.
        if (!it->second.empty()) return it->second;
        WarnOnce(language, key, "Язык " + language + " имеет пустой ключ " + key);
        return key;
    }
    // In Russian a miss is normal, because the key is already the text to show.
    if (!EqualsIgnoreCase(language, "ru")) WarnOnce(language, key, "Потерян ключ " + key);
    return key;
}

void LocalizationService::AddSheet(std::string locSheet, std::string sheetID) {
    sheets.push_back(LanguageSheet::Parse(std::move(locSheet), std::move(sheetID)));
    WarnedKeys().clear();
}

void LocalizationService::RemoveSheet(std::string_view sheetID) {
    for (auto it = sheets.begin(); it != sheets.end(); ++it) {
        if (it->id == sheetID) {
            // Erasing invalidates the iterator, so the method returns without advancing it.
            sheets.erase(it);
            WarnedKeys().clear();
            return;
        }
    }
}

void LocalizationService::ReplaceSheet(std::string locSheet, std::string sheetID) {
    for (LanguageSheet& sheet : sheets) {
        if (sheet.id == sheetID) {
            sheet = LanguageSheet::Parse(std::move(locSheet), std::move(sheetID));
            WarnedKeys().clear();
            return;
        }
    }
    // Reached only when no id matched, so neither argument has been moved from yet.
    AddSheet(std::move(locSheet), std::move(sheetID));
}

void LocalizationService::ClearSheets() {
    sheets.clear();
    WarnedKeys().clear();
}

const std::string& LocalizationService::CurrentLanguage() { return CurrentLanguageStorage(); }

void LocalizationService::SetCurrentLanguage(std::string code) {
    CurrentLanguageStorage() = std::move(code);
    WarnedKeys().clear();
}

std::string LocalizationService::GetSystemLanguage() {
    return LanguageFromLocale(DeviceInfo::SystemLanguageFromEnvironment());
}

std::string LocalizationService::LanguageFromLocale(std::string_view locale) {
    // Cuts at the first separator: "de_AT@euro" ends at 2 and gives "de". Without one, end is npos
    // and the whole name is compared, so "C" becomes "c", matches no code and yields "en".
    size_t end = locale.find_first_of("_-.@");
    std::string language = ToLowerText(locale.substr(0, end));
    for (std::string_view code : kLanguages) {
        if (language == code) return language;
    }
    return "en";
}

std::shared_ptr<StoryRuntime::TextLookup> LocalizationService::StoryTextLookup() {
    // Captures nothing and calls GetText each time, so a lookup handed out earlier follows later
    // changes of language and sheets.
    return std::make_shared<StoryRuntime::TextLookup>([](const std::string& key) { return GetText(key); });
}

}  // namespace lumen
