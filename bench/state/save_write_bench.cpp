// What a tap costs the main thread in the save path, for a player with a lot of progress:
// SaveManager::UpdateSaveFile (state into the save file) plus the copy of the client data that
// the owner hands to the writer thread; beside it, what the writer thread spends on the text,
// and reading the user data file's text back at start-up.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/json_record.h"
#include "state/game_state_model.h"
#include "state/player_data_access.h"
#include "state/save_manager.h"

namespace lumen {
namespace {

Character MakeCharacter(int i) {
    Character c;
    c.name = "Персонаж " + std::to_string(i);
    c.path = "hero_" + std::to_string(i);
    c.aliases = {"alias_" + std::to_string(i)};
    c.BodyType = "body_type_01";
    c.BodyState = "default";
    c.FaceState = "normal";
    c.Clothes = "clothes_set_04";
    c.HairType = "long";
    c.HairState = "red";
    return c;
}

SaveFile MakeSave(int episode, int characters, int variables) {
    SaveFile s;
    s.episodeName = "S1E" + std::to_string(episode);
    s.version = 3;
    s.currentFrame = 120;
    for (int i = 0; i < characters; ++i) s.charactersList.push_back(MakeCharacter(i));
    for (int i = 0; i < variables; ++i) s.gameVariables.emplace_back("var_" + std::to_string(i), i);
    for (int i = 0; i < 10; ++i) s.reChoicesMade.push_back("Вариант ответа номер " + std::to_string(i));
    for (int i = 0; i < 6; ++i) s.mainSavedClothes.AddDataToLayer("clothes", {"Платье", "dress_" + std::to_string(i)});
    return s;
}

// stories × slots × snapshots, each snapshot with 15 characters and 40 variables.
GameClientData MakeClientData(int stories, int slots, int snapshots) {
    GameClientData d;
    for (int s = 0; s < stories; ++s) {
        const std::string tag = "story_" + std::to_string(s);
        d.GetStoryMetaInfo(tag);
        for (int k = 0; k < slots; ++k) {
            UserSaveData& slot = d.GetUserSaveData(tag, k);
            slot.savesData.clear();
            for (int e = 0; e < snapshots; ++e) slot.savesData.push_back(MakeSave(e / 2 + 1, 15, 40));
        }
    }
    return d;
}

// Does on the main thread what the player-data owner does there: stamp, copy.
class CopyingPlayerData : public PlayerDataAccess {
public:
    explicit CopyingPlayerData(GameClientData d) : data(std::move(d)) {}
    GameClientData& ClientData() override { return data; }
    void UpdateGameClient() override {
        data.lastSaveDate = "10_00_00_15_06_2024";
        snapshot = data;
    }
    GameClientData data;
    GameClientData snapshot;
};

void BM_FrameChangeSavePath(benchmark::State& state) {
    CopyingPlayerData player(MakeClientData(static_cast<int>(state.range(0)), 3, 20));
    GameStateModel model;
    SaveManager saves(&player, &model);
    const SaveFile current = MakeSave(10, 15, 40);
    for (const Character& c : current.charactersList) model.CharacterList.StoryHeroes.push_back(c);
    for (const GameVariable& v : current.gameVariables) model.gameVaribles.push_back(std::make_shared<GameVariable>(v));
    saves.LoadCurrentSaveFile("story_0");
    for (auto _ : state) {
        saves.UpdateSaveFile();
        benchmark::DoNotOptimize(player.snapshot);
    }
}
BENCHMARK(BM_FrameChangeSavePath)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

// The part of the save path that must see the state of the moment: a copy of the record, or its
// whole JSON text.
void BM_ClientDataCopy(benchmark::State& state) {
    const GameClientData data = MakeClientData(static_cast<int>(state.range(0)), 3, 20);
    for (auto _ : state) {
        GameClientData copy = data;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ClientDataCopy)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ClientDataText(benchmark::State& state) {
    const GameClientData data = MakeClientData(static_cast<int>(state.range(0)), 3, 20);
    for (auto _ : state) {
        std::string text = RecordToJsonText(data);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ClientDataText)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ReadUserDataText(benchmark::State& state) {
    const std::string text = RecordToJsonText(MakeClientData(static_cast<int>(state.range(0)), 3, 20));
    for (auto _ : state) {
        auto data = RecordFromJsonText<GameClientData>(text);
        benchmark::DoNotOptimize(data);
    }
    state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadUserDataText)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumen

BENCHMARK_MAIN();
