// Any text as a story's "heroes.json": the list reads and writes back unchanged, every
// character is found by its name, aliases and folder, and a look a script saves comes back
// when it restores it.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "state/character_list.h"
#include "state/game_state_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumen;
    fuzz::QuietLog();
    const std::string_view text = fuzz::Text(data, size);
    if (!fuzz::CheckRecordRoundTrip<CharacterList>(text, "heroes.json")) return 0;
    GameStateModel state;
    fuzz::Expect(bool(state.LoadCharacterList(text)), "the game state refuses a list that reads");
    const std::vector<Character> heroes = state.CharacterList.StoryHeroes;
    for (const Character& hero : heroes) {
        Character* byName = state.GetCharacterByName(hero.name);
        fuzz::Expect(byName && byName->IsCalled(hero.name), "a character is not found by its name");
        for (const std::string& alias : hero.aliases) {
            Character* byAlias = state.GetCharacterByName(alias);
            fuzz::Expect(byAlias && byAlias->IsCalled(alias), "a character is not found by its alias");
        }
        Character* byPath = state.GetCharacterByPath(hero.path);
        fuzz::Expect(byPath && byPath->path == hero.path, "a character is not found by its folder");

        // What the script's look tags do: save the look, change the layers a restore brings
        // back, restore it. Only for the first character the name leads to.
        if (byName != &state.CharacterList.StoryHeroes[size_t(&hero - heroes.data())]) continue;
        const Character before = Character::CopyOf(*byName);
        state.SaveCharState(hero.name, "fuzz");
        for (std::string_view layer :
             {"bodystate", "facestate", "makeup", "trinkets", "clothes", "hairstate", "scar"}) {
            state.SetCharacterLayer(hero.name, std::string(layer), "changed");
            const std::string* value = byName->LayerByName(layer);
            fuzz::Expect(value && *value == "changed", "a layer set by name does not hold the value");
        }
        fuzz::Expect(!byName->SetByName("no such layer", "x"), "an unknown layer name was taken");
        state.RestoreCharState(hero.name, "fuzz");
        fuzz::Expect(byName->EqualsState(before), "a restored look differs from the saved one");
    }
    return 0;
}
