// The texts a preview shows of its own: keys of the program's sheet (the menu's), as every
// shown text is.
#pragma once

namespace lumen::preview_texts {

inline constexpr const char* kPreview = "Предпросмотр";
inline constexpr const char* kScriptError = "Ошибка в сценарии, идёт прежняя версия";
inline constexpr const char* kScriptGone = "Сценарий удалён, идёт прежняя версия";
inline constexpr const char* kLineGone = "Этой реплики больше нет, история идёт с ближайшей";

inline constexpr const char* kAll[] = {kPreview, kScriptError, kScriptGone, kLineGone};

}  // namespace lumen::preview_texts
