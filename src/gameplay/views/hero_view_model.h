// One stage place (left, middle or right): its picture, its dialogue panel and its options.
#pragma once

#include <memory>
#include <string>

#include "gameplay/choice_view_model.h"
#include "gameplay/views/choice_view.h"
#include "gameplay/views/dialog_panel_view.h"
#include "gameplay/views/hero_view.h"
#include "platform/routine.h"

namespace lumen {

class GameStateModel;

class HeroViewModel {
public:
    enum class Place { Left, Middle, Right };

    HeroViewModel(Place place, HeroView& heroView, DialogPanelView& dialogPanelView, ChoiceView& choiceView,
                  std::unique_ptr<ChoiceViewModel> choiceViewModel, GameStateModel* gameState);

    Place place;
    // The three views are referred to, not owned, so they must outlive this object. The
    // constructor takes them by reference, so they start out non-null.
    HeroView* heroView = nullptr;
    DialogPanelView* dialogPanelView = nullptr;
    ChoiceView* choiceView = nullptr;
    // Owned here and may be null: the methods test it before use, and a CHOICE frame then leaves
    // both panels hidden.
    std::unique_ptr<ChoiceViewModel> choiceViewModel;

    bool IsTextAppearing() const { return dialogPanelView->IsTyping; }

    Routine MoveCharIn(std::string charName);
    Routine MoveCharOut(std::string charName);
    void UpdateSaying(const StoryFrame& frame);
    void ForceFinishText() { dialogPanelView->ForceFinishText(); }

private:
    // Not owned; when null, the picture keeps its look whatever name is given.
    GameStateModel* gameState_;
};

}  // namespace lumen
