// The fixtures of the mini-game tests: a story scene on the headless engine with every
// mini-game scene registered and the draws of their random sources scripted, and the same with
// the real lumen-backend on loopback and the story engine's server requests counted.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/views/add_info_view.h"
#include "gameplay/views/black_fade_view.h"
#include "loopback_game_server.h"
#include "minigames/mini_game_scenes.h"
#include "minigames/mini_game_tic_tac.h"
#include "platform/ui/scene_registry.h"
#include "story_harness.h"

namespace lumen::minigames_test {

using test::StoryHarness;

/// Draws taken from a list, then counting up: the computer's cells, the falling pieces.
inline MiniGameRandom Scripted(std::vector<int32_t> draws) {
    auto list = std::make_shared<std::deque<int32_t>>(draws.begin(), draws.end());
    auto after = std::make_shared<int32_t>(0);
    return [list, after](int32_t lo, int32_t hi) {
        // Past the list the draws walk through the range, so a search for a free cell ends.
        if (list->empty()) return lo + (*after)++ % std::max(1, hi - lo);
        const int32_t v = list->front();
        list->pop_front();
        return std::clamp(v, lo, hi - 1);
    };
}

/// A game that only ends itself: what the base does, without any game's rules.
class ProbeGame : public MiniGameBase {
public:
    explicit ProbeGame(Scene& scene) : MiniGameBase(scene.GetEngine()) {}
    using MiniGameBase::ServerData;
};

class MiniGameStoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.WriteDefaultHeroes();
        h.env->miniGameScenes = DefaultMiniGameScenes();
        h.env->miniGameScenes.push_back({"Probe", "probe-scene"});
        h.env->isMiniGameActive = [] { return MiniGameBase::gameActive; };
        h.env->setMiniGameActive = [](bool active) { MiniGameBase::gameActive = active; };
        MiniGameSceneOptions options;
        options.makeRandom = [this] { return Scripted(draws); };
        RegisterMiniGameScenes(options);
        RegisterScene("probe-scene", [this](Scene& scene) {
            probe = &scene.Add<ProbeGame>(scene);
            ++probesBuilt;
        });
    }
    void TearDown() override {
        h.app.Scenes().UnloadAll();
        UnregisterMiniGameScenes();
        UnregisterScene("probe-scene");
        MiniGameBase::gameActive = false;
    }

    template <class Game>
    Game* Find() {
        for (Scene* scene : h.app.Scenes().LoadedScenes()) {
            if (Game* game = scene->Find<Game>()) return game;
        }
        return nullptr;
    }
    /// Steps until a game of that kind is in play (the fade has cleared).
    template <class Game>
    Game* WaitForGame() {
        Game* game = nullptr;
        const bool found = h.StepUntil([&]() -> bool {
            game = Find<Game>();
            return game && MiniGameBase::gameActive && !h.scene().blackFadeView->isFading;
        });
        return found ? game : nullptr;
    }
    /// A tap in the middle of a cell button of the tic-tac-toe board.
    void TapCell(MiniGameTicTac& game, int32_t pos) {
        h.app.Tap(game.cellButtons[size_t(pos)]->WorldBounds().Center());
    }
    /// The value of a story variable now; -1 when there is none.
    int32_t Variable(const std::string& name) {
        for (const auto& v : h.scene().gameState->gameVaribles) {
            if (v && v->name == name) return v->value;
        }
        return -1;
    }
    /// Taps on from the first line to the frame that opens a game (it is not ready until the game ends).
    void TapOn() {
        if (h.controller().currentHero().IsTextAppearing()) h.controller().currentHero().ForceFinishText();
        h.controller().ProceedClick();
    }
    std::vector<std::string> Shown() { return h.scene().addInfoView->shownTexts; }
    bool WasShown(const std::string& text) {
        const auto shown = Shown();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }

    StoryHarness h;
    std::vector<int32_t> draws;
    ProbeGame* probe = nullptr;
    int probesBuilt = 0;
};

class MiniGameServerTest : public MiniGameStoryTest {
protected:
    /// The story engine's server as the program has it, counting the achievement requests.
    class CountingServer : public StoryServer {
    public:
        void GetAchievement(int32_t id, bool proposition, bool directEarn, std::function<void(bool)> onDone) override {
            sent.push_back((proposition ? "propose " : "earn ") + std::to_string(id));
            real->GetAchievement(id, proposition, directEarn, std::move(onDone));
        }
        void FetchGameServer() override {
            ++fetches;
            real->FetchGameServer();
        }
        void FetchChoicePrice(int32_t id, std::function<void(const std::string&)> onSuccess) override {
            real->FetchChoicePrice(id, std::move(onSuccess));
        }
        StoryServer* real = nullptr;
        std::vector<std::string> sent;
        int fetches = 0;
    };
    void SetUp() override {
        MiniGameStoryTest::SetUp();
        server.real = &loopback.storyServer;
        loopback.Connect();
    }
    bool Has(const std::vector<int32_t>& list, int32_t id) { return std::count(list.begin(), list.end(), id) == 1; }

    CountingServer server;
    test::LoopbackGameServer loopback{h, &server};
};

}  // namespace lumen::minigames_test
