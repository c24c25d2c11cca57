/*
 * Builds the explanation of a story's stats on request and keeps the finished text. The story is
 * asked for first, then descriptions are gathered by variable name from the whole menu, and each
 * stat becomes one translated line.
 */
#include "gameplay/stats_info_view_model.h"

namespace lumen {

StatsInfoViewModel::StatsInfoViewModel(std::function<const MenuData*()> menu, std::function<const StoryData*()> story,
                                       const ISceneTexts* texts)
    : menu_(std::move(menu)), story_(std::move(story)), texts_(texts) {}

std::string StatsInfoViewModel::Description(const std::string& variableName) const {
    auto it = _descriptions.find(variableName);
    if (it == _descriptions.end() || it->second.empty()) return "ОШИБКА КЛЮЧА: " + variableName;
    return texts_ ? texts_->GetText(it->second) : it->second;
}

const std::string& StatsInfoViewModel::StatsInfo() {
    // An empty text counts as not built yet, so a call made before the story is known is worked
    // out again next time.
    if (!_cashStatsInfo.empty()) return _cashStatsInfo;
    const StoryData* story = story_ ? story_() : nullptr;
    if (!story) return _cashStatsInfo;

    if (!descriptionsFilled_) {
        if (const MenuData* menu = menu_ ? menu_() : nullptr) {
            // Set only once menu data exist, so an earlier call without them does not block the
            // filling.
            descriptionsFilled_ = true;
            // Every story of the menu: a later story overwrites an earlier one's entry.
            for (const StoryData& any : menu->StoryData) {
                for (const specialStatData& stat : any.StoryStats) {
                    _descriptions[stat.variableName] = stat.descriptions;
                }
            }
        }
    }
    std::string text;
    for (const specialStatData& stat : story->StoryStats) {
        text += "<sprite name=" + stat.variableName + "> " + Description(stat.variableName) + "\n";
    }
    _cashStatsInfo = std::move(text);
    return _cashStatsInfo;
}

}  // namespace lumen
