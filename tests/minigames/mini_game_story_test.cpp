// Mini-games over a real story scene: the story waits for the game and goes on with the
// frame's next extra screen; texts, variable changes and achievements reach the story, its
// save and the real lumen-backend; scripted taps and keys on the headless engine.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mini_game_fixture.h"
#include "minigames/mini_game_tic_tac.h"
#include "minigames/tetris_mg.h"
#include "platform/debug_log.h"

namespace lumen {
namespace {

using namespace minigames_test;

TEST_F(MiniGameStoryTest, TheStoryWaitsForEachGameOfTheFrameAndThenGoesOn) {
    // Two games on one frame: the story goes on to the second, then to its line.
    h.WriteScript("S1E1", "Alex: Before.\n#G, PROBE\n#G, Probe\nAlex: After the games.\n");
    ASSERT_TRUE(h.Load());
    TapOn();
    ProbeGame* first = WaitForGame<ProbeGame>();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(h.app.Scenes().Find("probe-scene"), nullptr);
    const int ready = h.readyCount;
    h.StepSeconds(10.0);
    EXPECT_EQ(h.readyCount, ready) << "the story waits while the game is in play";

    const double calledAt = h.app.GetEngine().Clock().time();
    first->EndGameWithDelay();
    h.StepSeconds(1.0);
    first->EndGameWithDelay();  // a second call ends nothing more
    ASSERT_TRUE(h.StepUntil([&] { return !MiniGameBase::gameActive; }));
    EXPECT_NEAR(h.app.GetEngine().Clock().time() - calledAt, MiniGameBase::kEndDelay, 0.15);
    EXPECT_TRUE(first->gameEnded);

    ASSERT_TRUE(h.StepUntil([&] { return probesBuilt == 2 && MiniGameBase::gameActive; }));
    EXPECT_EQ(h.ShownLine(), "Before.") << "the second game of the frame comes first";
    probe->EndGame();
    ASSERT_TRUE(h.StepUntilReady());
    EXPECT_EQ(h.ShownLine(), "After the games.");
    EXPECT_EQ(h.app.Scenes().Find("probe-scene"), nullptr);
}

TEST_F(MiniGameStoryTest, AGameLeftBeforeItsEndDoesNotKeepTheStoryWaiting) {
    h.WriteScript("S1E1", "Alex: Before.\n#G, probe\nAlex: After.\n");
    ASSERT_TRUE(h.Load());
    TapOn();
    ASSERT_NE(WaitForGame<ProbeGame>(), nullptr);

    probe->EndGameWithDelay();
    h.app.Scenes().UnloadScene("probe-scene");  // gone during the 3 s end delay
    h.StepSeconds(0.5);
    EXPECT_FALSE(MiniGameBase::gameActive);
    ASSERT_TRUE(h.StepUntilReady());
    EXPECT_EQ(h.ShownLine(), "After.");
}

TEST_F(MiniGameStoryTest, AVariableChangeShowsOnTheStoryAndReachesTheSave) {
    h.WriteScript("S1E1", "VAR Strength = 5\nAlex: Before.\n#G, probe\nAlex: After.\nAlex: Later.\n");
    ASSERT_TRUE(h.Load());
    TapOn();
    ASSERT_NE(WaitForGame<ProbeGame>(), nullptr);
    MiniGameBase::ChangeVariable("Strength", -2);
    {
        LogCapture log;
        MiniGameBase::ChangeVariable("newcomer", 4);  // created with the value
    }
    EXPECT_TRUE(WasShown("<sprite name=Strength> -2 Strength"));
    probe->EndGame();
    ASSERT_TRUE(h.StepUntilReady());
    h.Advance();
    auto value = [&](const std::string& name) {
        for (const auto& v : h.CurrentSave()->gameVariables) {
            if (v.name == name) return v.value;
        }
        return -1;
    };
    EXPECT_EQ(value("Strength"), 3);
    EXPECT_EQ(value("newcomer"), 4);
}

TEST_F(MiniGameStoryTest, TextsWithoutAStoryAreLoggedAndTheGameGoesOn) {
    LogCapture log;
    h.app.LoadScene("MiniGameTicTac");
    MiniGameTicTac* game = Find<MiniGameTicTac>();
    ASSERT_NE(game, nullptr);
    h.StepSeconds(2.5);
    EXPECT_TRUE(log.Has(LogLevel::Error, "Failed to show text from mini game"));
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "mini game tictactoe: picture ../minigames/tictactoe/board.png no loader, drawn plain"));
    EXPECT_TRUE(game->board.canPlace) << "the computer has moved all the same";
}

TEST_F(MiniGameStoryTest, TicTacToeIgnoresTapsOutOfTurnAndOnTakenCellsAndAfterTheEnd) {
    // Crosses on 4, 0, 8 (a diagonal); the player answers 1 and 2.
    draws = {4, 0, 8};
    h.WriteScript("S1E1", "Alex: Before.\n#G, TicTacToe\nAlex: After.\n");
    ASSERT_TRUE(h.Load());
    TapOn();
    MiniGameTicTac* game = WaitForGame<MiniGameTicTac>();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(h.StepUntil([&] { return game->board.canPlace; }));
    EXPECT_EQ(game->board.cells[4], TicTacBoard::kTick);
    EXPECT_TRUE(game->ticks[4]->Visible());

    TapCell(*game, 4);  // taken
    EXPECT_TRUE(game->board.canPlace);
    h.app.Tap({540.0f, 120.0f});  // outside the board
    EXPECT_EQ(std::count(game->board.cells.begin(), game->board.cells.end(), TicTacBoard::kNull), 0);
    TapCell(*game, 1);
    EXPECT_EQ(game->board.cells[1], TicTacBoard::kNull);
    EXPECT_TRUE(game->nulls[1]->Visible());
    TapCell(*game, 2);  // during the computer's second of thought
    EXPECT_EQ(game->board.cells[2], TicTacBoard::kEmpty);

    ASSERT_TRUE(h.StepUntil([&] { return game->board.canPlace; }));
    TapCell(*game, 2);
    ASSERT_TRUE(h.StepUntil([&] { return game->board.gameFinished; }));
    EXPECT_EQ(game->board.cells[8], TicTacBoard::kTick) << "the computer's diagonal";
    TapCell(*game, 3);  // after the end
    EXPECT_EQ(game->board.cells[3], TicTacBoard::kEmpty);
    ASSERT_TRUE(h.StepUntilReady());
    EXPECT_EQ(h.ShownLine(), "After.");
    EXPECT_FALSE(WasShown("Кто следующий?")) << "a computer's win earns nothing";
}

TEST_F(MiniGameStoryTest, FallingBlocksByKeysAndButtonsPauseOnFocusLossAndEndOnceWhenLeft) {
    draws = {1, 1, 1, 1};  // straight lines
    h.WriteScript("S1E1", "Alex: Before.\n#G, tetris\nAlex: After.\n");
    ASSERT_TRUE(h.Load());
    TapOn();
    TetrisMG* game = WaitForGame<TetrisMG>();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->pixelsObjects.size(), 200u);
    EXPECT_EQ(game->Pixel, nullptr) << "the template goes once copied";
    auto falling = [&] {
        std::vector<int32_t> cells = game->board.fallingBlocks;
        std::sort(cells.begin(), cells.end());
        return cells;
    };
    // Drawn: the falling cells black, the rest white.
    const int32_t first = falling()[0];
    EXPECT_EQ(game->pixelsObjects[size_t(first)]->GetColor().r, 0.0f);
    EXPECT_EQ(game->pixelsObjects[size_t(first + 100)]->GetColor().r, 1.0f);

    h.app.PressKey(Key::Left);
    h.app.Step();
    EXPECT_EQ(falling()[0] % 10, first % 10 - 1);
    // Key repeat faster than the frames: the piece stops at the wall and nothing breaks.
    for (int i = 0; i < 20; ++i) h.app.GetEngine().Input().KeyDown(Key::Left, true);
    h.app.Step();
    EXPECT_EQ(falling()[0] % 10, 0);
    game->rightButton->Click();
    EXPECT_EQ(falling()[0] % 10, 1);
    h.app.PressKey(Key::Up);
    h.app.Step();
    const auto upright = falling();
    EXPECT_EQ(upright[3] - upright[0], 30) << "rotated upright";
    EXPECT_EQ(upright[0] % 10, 1);

    // Held down, the piece falls every 7 ticks; the focus lost, the key is let go and the game pauses.
    h.app.KeyDown(Key::Down);
    h.app.Step();
    EXPECT_TRUE(game->board.speedPressed);
    h.app.GetEngine().Input().CancelAll();
    h.app.GetEngine().FocusChanged.Raise(false);
    h.app.Step();
    EXPECT_FALSE(game->board.speedPressed);
    EXPECT_TRUE(game->board.m_Pause);
    EXPECT_TRUE(game->PauseScreen->Visible());
    const auto before = falling();
    h.app.PressKey(Key::Left);  // covered by the pause panel
    h.StepSeconds(2.0);
    EXPECT_EQ(falling(), before);

    // Leaving from the pause ends the game with the loss text; leaving again ends nothing more.
    game->exitButton->Click();
    EXPECT_TRUE(game->EndScreen->Visible());
    EXPECT_EQ(game->endScreenText->Text(), "GAME OVER.\nYOUR SCORE: 0");
    h.app.PressKey(Key::Escape);
    h.app.Step();
    game->ExiToMenu();
    EXPECT_FALSE(game->PauseScreen->Visible());
    ASSERT_TRUE(h.StepUntilReady());
    EXPECT_EQ(h.ShownLine(), "After.");
}

TEST_F(MiniGameStoryTest, MissingPicturesAreLoggedAndPresentOnesAreShown) {
    h.WritePicture("../minigames/tictactoe/cross.png", test::art::Gradient(64, 64, 0xD9455AFF, 0x802030FF));
    draws = {0};
    LogCapture log;
    h.WriteScript("S1E1", "Alex: Before.\n#G, tictactoe\nAlex: After.\n");
    ASSERT_TRUE(h.Load());
    TapOn();
    MiniGameTicTac* game = WaitForGame<MiniGameTicTac>();
    ASSERT_NE(game, nullptr);
    h.StepSeconds(0.5);
    EXPECT_TRUE(game->ticks[0]->HasPicture());
    EXPECT_FALSE(game->nulls[0]->HasPicture());
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "mini game tictactoe: picture ../minigames/tictactoe/nought.png not loaded, drawn plain"));
    EXPECT_FALSE(log.Has(LogLevel::Warning,
                         "mini game tictactoe: picture ../minigames/tictactoe/cross.png not loaded, drawn plain"));
}

// The real game server on loopback: the earned and the proposed achievement reach it once.
TEST_F(MiniGameServerTest, APlayersTicTacToeWinEarnsTheAchievementOnceAndShowsItsNotice) {
    // Crosses on 0, 1, 6; the player's noughts on 4, 3, then 5 complete the middle row.
    draws = {0, 1, 6};
    h.WriteScript("S1E1", "Alex: Before.\n#G, tictactoe\nAlex: After.\n");
    ASSERT_TRUE(h.Load());
    TapOn();
    MiniGameTicTac* game = WaitForGame<MiniGameTicTac>();
    ASSERT_NE(game, nullptr);
    const int mark = h.readyCount;
    for (int32_t pos : {4, 3, 5}) {
        ASSERT_TRUE(h.StepUntil([&] { return game->board.canPlace; })) << pos;
        TapCell(*game, pos);
    }
    EXPECT_TRUE(game->board.gameFinished);
    h.StepSeconds(1.5);  // the computer's second of thought, were it to move again
    const int crosses = int(std::count(game->board.cells.begin(), game->board.cells.end(), TicTacBoard::kTick));
    EXPECT_EQ(crosses, 3) << "the computer does not move after the player's line";
    // The game and its scene may be gone from here on.
    ASSERT_TRUE(h.StepUntil([&] { return WasShown("Кто следующий?"); }, 10.0, 0.05));
    EXPECT_TRUE(WasShown("ИНТЕРАКТИВ: Сыграй партию в крестики-нолики."));
    ASSERT_TRUE(h.StepUntilReady(20.0, mark));
    EXPECT_EQ(server.sent, std::vector<std::string>{"earn 34"});
    EXPECT_GE(server.fetches, 1);
    ASSERT_TRUE(h.StepUntil([&] { return Has(h.data.serverData.achievements, 34); }, 10.0, 0.05));
}

TEST_F(MiniGameServerTest, AFallingBlocksWinProposesItsAchievementOnceEvenWhenLeftAfterwards) {
    draws = {1, 1, 1};
    h.WriteScript("S1E1", "Alex: Before.\n#G, tetris\nAlex: After.\n");
    ASSERT_TRUE(h.Load());
    TapOn();
    TetrisMG* game = WaitForGame<TetrisMG>();
    ASSERT_NE(game, nullptr);
    const int mark = h.readyCount;
    // 75 points and the bottom row waiting for the line now falling into columns 3-6.
    game->board.m_Score = 75;
    for (int32_t c : {0, 1, 2, 7, 8, 9}) game->board.pixels[size_t(190 + c)] = true;
    h.app.KeyDown(Key::Space);
    ASSERT_TRUE(h.StepUntil([&] { return game->board.Ended(); }, 20.0, 1.0 / 60.0));
    h.app.KeyUp(Key::Space);
    EXPECT_EQ(game->board.m_Score, 100);
    EXPECT_EQ(game->endScreenText->Text(), "YOU WIN!");
    game->ExiToMenu();  // leaving during the end delay
    h.app.PressKey(Key::Escape);
    ASSERT_TRUE(h.StepUntil([&] { return WasShown("Тебе удалось побить рекорд! На твой счёт начислено 10 монет."); }));
    ASSERT_TRUE(h.StepUntilReady(20.0, mark));
    EXPECT_EQ(h.ShownLine(), "After.");
    EXPECT_EQ(server.sent, std::vector<std::string>{"propose 20"});
    ASSERT_TRUE(h.StepUntil([&] { return Has(h.data.serverData.proposedAchievements, 20); }, 10.0, 0.05));
}

}  // namespace
}  // namespace lumen
