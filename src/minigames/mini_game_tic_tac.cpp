/*
 * Lays out the board and alternates between the computer's crosses and the player's noughts.
 * board.canPlace carries the turn: false from Start until the computer's routine has placed its
 * cross, then true until the player places a nought. Both sides go through SetAMove, which records
 * the move, shows the mark and lets CheckWin end the game.
 */
#include "minigames/mini_game_tic_tac.h"

#include "minigames/mini_game_ui.h"
#include "platform/debug_log.h"
#include "platform/random.h"
#include "platform/ui/scene.h"

namespace lumen {
namespace {

constexpr float kCell = 290.0f;
constexpr float kGap = 14.0f;

}  // namespace

MiniGameTicTac::MiniGameTicTac(Scene& scene, MiniGameRandom random)
    : MiniGameBase(scene.GetEngine()), random_(std::move(random)) {
    if (!random_) random_ = [](int32_t lo, int32_t hi) { return Random::Range(lo, hi); };
    Build(scene.Root());
}

void MiniGameTicTac::Build(Element& root) {
    MiniGameUi::Backdrop(root);
    auto& frame = root.Add<ImageElement>();
    frame.SetName("board");
    // Three cells and the gaps around them: 3 * 290 + 4 * 14 = 926 units.
    const float side = 3.0f * kCell + 4.0f * kGap;
    frame.Place({0.5f, 0.5f}, {0.0f, 60.0f}, {side, side});
    frame.SetColor(Color::FromRgba8(60, 52, 96, 255));
    pictures.Request("board", [&frame](ImagePtr image) {
        frame.SetImage(std::move(image));
        frame.SetColor(Color::White());
    });

    for (int32_t pos = 0; pos < 9; ++pos) {
        // Cells sit 304 units apart around the frame's centre: pos 0 is at (-304, 304), the top
        // left, and pos 5 at (304, 0), the middle right.
        const float x = (float(pos % 3) - 1.0f) * (kCell + kGap);
        const float y = (1.0f - float(pos / 3)) * (kCell + kGap);
        auto& cell = frame.Add<Button>();
        cell.SetName("cell" + std::to_string(pos));
        cell.Place({0.5f, 0.5f}, {x, y}, {kCell, kCell});
        cell.SetColor(Color::FromRgba8(244, 241, 232, 40));
        cell.AddListener([this, pos] { PlaceANull(pos); });
        cellButtons.push_back(&cell);
        // Plain, a cross is a red square and a nought a blue one.
        auto& tick = cell.Add<ImageElement>();
        tick.SetName("tick");
        tick.Stretch(40.0f);
        tick.SetColor(Color::FromRgba8(217, 69, 90, 255));
        // The mark lies over its button and must not take the tap meant for it.
        tick.SetInputTarget(false);
        tick.SetVisible(false);
        ticks.push_back(&tick);
        auto& nought = cell.Add<ImageElement>();
        nought.SetName("null");
        nought.Stretch(40.0f);
        nought.SetColor(Color::FromRgba8(92, 124, 250, 255));
        nought.SetInputTarget(false);
        nought.SetVisible(false);
        nulls.push_back(&nought);
    }
    // Requested after the loop because a cached picture is delivered at once, and the callback
    // needs the list of marks already filled.
    pictures.Request("cross", [this](ImagePtr image) {
        for (ImageElement* tick : ticks) {
            tick->SetImage(image);
            tick->SetColor(Color::White());
        }
    });
    pictures.Request("nought", [this](ImagePtr image) {
        for (ImageElement* nought : nulls) {
            nought->SetImage(image);
            nought->SetColor(Color::White());
        }
    });
}

void MiniGameTicTac::Start() {
    board.canPlace = false;
    TryToShowInfoWithDelay(kStartText);
    Routines().Start(MakeATickMove());
}

void MiniGameTicTac::Update(const FrameTime&) {
    pictures.Update();
    // A cell takes taps only when a nought may go there.
    for (int32_t pos = 0; pos < int32_t(cellButtons.size()); ++pos) {
        // canPlace alone is not enough: it is also set after a cross that ends the game.
        cellButtons[size_t(pos)]->SetInteractable(board.canPlace && !board.gameFinished && board.IsEmpty(pos));
    }
}

Routine MiniGameTicTac::MakeATickMove() {
    co_await WaitSeconds(kThinkSeconds);
    if (board.gameFinished) co_return;
    // The draw below repeats until it finds an empty cell, so on a full board it would never end.
    bool anyEmpty = false;
    for (int32_t pos = 0; pos < 9; ++pos) anyEmpty = anyEmpty || board.IsEmpty(pos);
    if (!anyEmpty) co_return;
    int32_t pos = 0;
    do {
        pos = random_(0, 9);
    } while (!board.IsEmpty(pos));
    SetAMove(TicTacBoard::kTick, pos);
    board.canPlace = true;
}

void MiniGameTicTac::PlaceANull(int32_t pos) {
    // Buttons are refreshed only once per frame, so a second tap within the same frame has to be
    // refused here.
    if (board.gameFinished || !board.canPlace || !board.IsEmpty(pos)) return;
    board.canPlace = false;
    SetAMove(TicTacBoard::kNull, pos);
    // The computer answers only if this nought has neither won nor filled the board.
    if (!board.gameFinished) Routines().Start(MakeATickMove());
}

void MiniGameTicTac::SetAMove(int32_t value, int32_t pos) {
    const TicTacBoard::Outcome outcome = board.SetAMove(value, pos);
    (value == TicTacBoard::kTick ? ticks : nulls)[size_t(pos)]->SetVisible(true);
    CheckWin(outcome);
}

void MiniGameTicTac::CheckWin(TicTacBoard::Outcome outcome) {
    switch (outcome) {
        // The game goes on only for this outcome; the others all reach EndGameWithDelay, and just
        // the noughts' win earns the achievement.
        case TicTacBoard::Outcome::None: return;
        case TicTacBoard::Outcome::TickWins: DebugLog::Info("Player Tick wins!"); break;
        case TicTacBoard::Outcome::NullWins:
            DebugLog::Info("Player Null wins!");
            AddAchivement(kWinAchievement, kWinText);
            break;
        case TicTacBoard::Outcome::Draw: break;
    }
    EndGameWithDelay();
}

}  // namespace lumen
