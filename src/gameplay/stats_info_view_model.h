// The text that explains what each stat of a story means, made once per view model.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "gameplay/scene_texts.h"
#include "state/menu_data.h"

namespace lumen {

class StatsInfoViewModel {
public:
    /// `menu` gives the menu data (none before they are loaded); `story` the story whose
    /// stats are explained: the story panel's story in the menu, the current story in a
    /// story scene; none gives the empty text.
    StatsInfoViewModel(std::function<const MenuData*()> menu, std::function<const StoryData*()> story,
                       const ISceneTexts* texts);

    /// One line per stat: "<sprite name=Var> description", each ended by a line break.
    const std::string& StatsInfo();

    std::map<std::string, std::string> _descriptions;
    std::string _cashStatsInfo;

private:
    std::string Description(const std::string& variableName) const;

    std::function<const MenuData*()> menu_;
    std::function<const StoryData*()> story_;
    const ISceneTexts* texts_;
    bool descriptionsFilled_ = false;
};

}  // namespace lumen
