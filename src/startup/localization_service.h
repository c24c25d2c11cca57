// Translated texts: the Russian text is the key; sheets are searched in the order they were
// added for the current language. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "startup/language_sheet.h"
#include "story/story_runtime.h"

namespace lumen {

class LocalizationService {
public:
    /// The language codes, Russian (the key language) first.
    static constexpr std::array<std::string_view, 6> kLanguages = {"ru", "en", "de", "es", "tr", "pt"};

    /// The loaded sheets, in the order they were added.
    static std::vector<LanguageSheet> sheets;

    /// The translation of the key into the current language, or the trimmed key itself. The
    /// warnings of a missing or empty translation come once per language and key until the
    /// sheets or the language change.
    static std::string GetText(std::string_view _Key);

    /// Parses a sheet and appends it (an existing sheet of the same id stays).
    static void AddSheet(std::string locSheet, std::string sheetID);
    /// Removes the first sheet with exactly this id; nothing when there is none.
    static void RemoveSheet(std::string_view sheetID);
    /// Puts a sheet in place of the first sheet with this id (keeping its place in the
    /// search order), or appends it when there is none. Start-up uses it so that a restart
    /// reads the freshly downloaded sheet instead of piling up copies behind the old one.
    static void ReplaceSheet(std::string locSheet, std::string sheetID);
    static void ClearSheets();

    /// The current language code ("ru" until the settings set one).
    static const std::string& CurrentLanguage();
    /// The settings store the choice under "language" and pass it here.
    static void SetCurrentLanguage(std::string code);

    /// The device language from LC_ALL, LC_MESSAGES or LANG (the first one set), as one of the
    /// six codes; "en" for any other language.
    static std::string GetSystemLanguage();
    /// The code for a locale name such as "ru_RU.UTF-8" or "pt-BR"; "en" for anything else.
    static std::string LanguageFromLocale(std::string_view locale);

    /// GetText as the story engine's text lookup, so that "TITR" titles are translated while
    /// an installation of it lives (the start-up manager holds one).
    static std::shared_ptr<StoryRuntime::TextLookup> StoryTextLookup();
};

}  // namespace lumen
