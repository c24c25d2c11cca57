/*
 * Drives one stage place through entering, leaving and showing a story frame. The look is set
 * before any movement or text, and both movement routines finish only after HeroView's own routine
 * does. UpdateSaying hides both panels first, then asks for either the choices or the dialogue
 * text.
 */
#include "gameplay/views/hero_view_model.h"

#include "state/game_state_model.h"

namespace lumen {

HeroViewModel::HeroViewModel(Place placeIn, HeroView& hero, DialogPanelView& dialog, ChoiceView& choices,
                             std::unique_ptr<ChoiceViewModel> logic, GameStateModel* gameState)
    : place(placeIn),
      heroView(&hero),
      dialogPanelView(&dialog),
      choiceView(&choices),
      choiceViewModel(std::move(logic)),
      gameState_(gameState) {}

Routine HeroViewModel::MoveCharIn(std::string charName) {
    // Without a game state, or with an unknown name, the last look stays; passing null to
    // UpdateChar would hide every layer.
    if (gameState_) {
        if (Character* character = gameState_->GetCharacterByName(charName)) heroView->UpdateChar(character);
    }
    if (choiceViewModel) choiceViewModel->TryPreUpdateHero();
    co_await heroView->MoveCharIn();
}

Routine HeroViewModel::MoveCharOut(std::string) {
    choiceView->SetPanel(false);
    dialogPanelView->SetPanel(false);
    co_await heroView->MoveCharOut();
}

void HeroViewModel::UpdateSaying(const StoryFrame& frame) {
    choiceView->SetPanel(false);
    dialogPanelView->SetPanel(false);
    if (gameState_) {
        if (Character* character = gameState_->GetCharacterByName(frame.actor)) heroView->UpdateChar(character);
    }
    // Reset before ShowChoices, so a shift made while the choices open is not undone here.
    heroView->SetLayerShift(false);
    if (frame.type == FrameType::CHOICE) {
        if (choiceViewModel) choiceViewModel->ShowChoices();
        return;
    }
    dialogPanelView->UpdateText(frame.line, frame.actor);
    dialogPanelView->SetPanel(true);
}

}  // namespace lumen
