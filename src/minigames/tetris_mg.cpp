// [SECTION] building  [SECTION] start and ticks  [SECTION] controls  [SECTION] the end
#include "minigames/tetris_mg.h"

#include <exception>

#include "minigames/mini_game_ui.h"
#include "platform/debug_log.h"
#include "platform/ui/engine.h"
#include "platform/ui/scene.h"
#include "state/game_server_data.h"

namespace lumen {
namespace {

// The board's own units are small; the board is drawn this much larger.
constexpr float kBoardScale = 3.4f;

}  // namespace

// [SECTION] building

TetrisMG::TetrisMG(Scene& scene, MiniGameRandom random) : MiniGameBase(scene.GetEngine()) {
    // The board needs a piece number from 0 to 6, so the 7 is an upper bound that is itself not
    // drawn. With an empty random function, nextPiece is left as the board has it.
    if (random) board.nextPiece = [random] { return random(0, 7); };
    // Both callbacks hold this object, and the board is its own member, so they cannot outlive it.
    // DrawPixels does nothing until Start has made the cells.
    board.onDraw = [this] { DrawPixels(); };
    board.onGameEnd = [this] { GameEnd(); };
    Build(scene.Root());
}

void TetrisMG::Build(Element& root) {
    MiniGameUi::Backdrop(root);

    auto& frame = root.Add<ImageElement>();
    frame.SetName("board");
    // The extra 8 units leave a 4-unit border around the centred cells. The width is (10 * 18 + 8)
    // * 3.4 = 639.2 and the height (20 * 18 + 8) * 3.4 = 1251.2.
    frame.Place({0.5f, 1.0f}, {0.0f, -360.0f},
                {(col * kCellStep + 8.0f) * kBoardScale, (row * kCellStep + 8.0f) * kBoardScale});
    // A flat tint stands in until the picture arrives; the callback then resets it to white so
    // that the picture keeps its own colours.
    frame.SetColor(Color::FromRgba8(150, 150, 170, 255));
    pictures.Request("board", [&frame](ImagePtr image) {
        frame.SetImage(std::move(image));
        frame.SetColor(Color::White());
    });

    auto& cells = frame.Add<Element>("cells");
    // The size stays in the board's own units, 180 by 360, because the scale set below enlarges
    // this element together with its children. Cell positions must therefore not be multiplied by
    // kBoardScale again.
    cells.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {col * kCellStep, row * kCellStep});
    cells.SetPivot({0.5f, 0.5f});
    cells.SetAnchor({0.5f, 0.5f});
    cells.SetScale(kBoardScale);
    boardRoot = &cells;

    auto& pixel = cells.Add<ImageElement>();
    pixel.SetName("Pixel");
    // Each cell is 17 units wide in an 18-unit step, which leaves a 1-unit gap. The half-unit
    // offset puts half of that gap at the left and top edges.
    pixel.Place({0.0f, 1.0f}, {0.5f, -0.5f}, {kCellStep - 1.0f, kCellStep - 1.0f});
    pixel.SetInputTarget(false);
    Pixel = &pixel;
    // The picture may come before or after Start. It is kept for cells still to be made, given to
    // the template while that exists, and given to the cells already made.
    pictures.Request("cell", [this](ImagePtr image) {
        cellPicture_ = image;
        if (Pixel) Pixel->SetImage(image);
        for (ImageElement* cell : pixelsObjects) cell->SetImage(image);
    });

    scoreText = &MiniGameUi::Label(root, "Your Score: 0", 56.0f);
    scoreText->SetName("scoreText");
    scoreText->Place({0.5f, 1.0f}, {-80.0f, -255.0f}, {700.0f, 90.0f});

    const Vec2 small{200.0f, 170.0f};
    leftButton = &MiniGameUi::LabelButton(root, "leftButton", "◀", {0.5f, 0.0f}, {-390.0f, 110.0f}, small, 80.0f);
    rotateButton = &MiniGameUi::LabelButton(root, "rotateButton", "↻", {0.5f, 0.0f}, {-130.0f, 110.0f}, small, 80.0f);
    speedButton = &MiniGameUi::LabelButton(root, "speedButton", "▼", {0.5f, 0.0f}, {130.0f, 110.0f}, small, 80.0f);
    rightButton = &MiniGameUi::LabelButton(root, "rightButton", "▶", {0.5f, 0.0f}, {390.0f, 110.0f}, small, 80.0f);
    pauseButton =
        &MiniGameUi::LabelButton(root, "pauseButton", "II", {1.0f, 1.0f}, {-30.0f, -240.0f}, {140.0f, 110.0f});
    leftButton->AddListener([this] { MoveLeft(); });
    rightButton->AddListener([this] { MoveRight(); });
    rotateButton->AddListener([this] { Rotate(); });
    pauseButton->AddListener([this] { PauseButton(); });

    PauseScreen = &MiniGameUi::Panel(root, "PauseScreen", {0.5f, 0.5f}, {0.0f, 0.0f}, {760.0f, 620.0f});
    auto& paused = MiniGameUi::Label(*PauseScreen, Text(kPauseLabel), 72.0f);
    paused.Place({0.5f, 1.0f}, {0.0f, -60.0f}, {700.0f, 110.0f});
    continueButton = &MiniGameUi::LabelButton(*PauseScreen, "continueButton", Text(kContinueLabel), {0.5f, 0.5f},
                                              {0.0f, -10.0f}, {560.0f, 130.0f});
    exitButton = &MiniGameUi::LabelButton(*PauseScreen, "exitButton", Text(kExitLabel), {0.5f, 0.0f}, {0.0f, 60.0f},
                                          {560.0f, 130.0f});
    continueButton->AddListener([this] { ContinueGame(); });
    exitButton->AddListener([this] { ExiToMenu(); });
    // Visibility is also state here: ControlsCovered and OnKey read it to decide which input
    // counts, so both panels must start hidden.
    PauseScreen->SetVisible(false);

    EndScreen = &MiniGameUi::Panel(root, "EndScreen", {0.5f, 0.5f}, {0.0f, 0.0f}, {820.0f, 420.0f});
    endScreenText = &MiniGameUi::Label(*EndScreen, "", 68.0f);
    endScreenText->SetName("endScreenText");
    endScreenText->Stretch(30.0f);
    EndScreen->SetVisible(false);
}

// [SECTION] start and ticks

void TetrisMG::Start() {
    try {
        TryToShowInfoWithDelay(kStartText);
        // The template's parent and position are read here and its size in the loop, so it may be
        // destroyed only after the last copy is placed.
        Element* parent = Pixel->Parent();
        const Vec2 origin = Pixel->AnchoredPosition();
        for (int32_t r = 0; r < row; ++r) {
            for (int32_t c = 0; c < col; ++c) {
                auto& cell = parent->Add<ImageElement>();
                cell.SetName("pixel" + std::to_string(r * col + c));
                // Rows go downward, hence the negative y. Row 2, column 3 lands at (0.5 + 54, -0.5
                // - 36) = (54.5, -36.5).
                cell.Place({0.0f, 1.0f}, origin + Vec2{float(c) * kCellStep, -float(r) * kCellStep}, Pixel->Size());
                cell.SetInputTarget(false);
                if (cellPicture_) cell.SetImage(cellPicture_);
                // Pushing row by row makes the index r * 10 + c, the same as in board.pixels, and
                // DrawPixels relies on that match.
                pixelsObjects.push_back(&cell);
            }
        }
        Pixel->Destroy();
        Pixel = nullptr;
        // The board starts last, so that the drawing it asks for finds all the cells in place.
        board.Start();
    } catch (const std::exception& e) {
        DebugLog::Error(std::string("Tetris start failed: ") + e.what());
    }
    keySubscription_ = engine_->Input().KeyPressed.Subscribe([this](const KeyEventData& key) { OnKey(key); });
    // A player who leaves the window does not want the blocks to keep falling.
    focusSubscription_ = engine_->FocusChanged.Subscribe([this](bool focused) {
        // m_Pause is also true after the end, so losing focus then does not open the pause panel
        // over the result. Getting focus back does not resume the game; the player has to continue
        // it.
        if (!focused && !board.m_Pause) PauseButton();
    });
}

void TetrisMG::Update(const FrameTime&) {
    pictures.Update();
    const InputSystem& input = engine_->Input();
    // The state is read anew each frame from the button and both keys, so releasing one while
    // another is held keeps the speed. An open panel makes it false, which drops the speed even if
    // a key stays down.
    const bool held =
        !ControlsCovered() && (speedButton->IsPressed() || input.KeyHeld(Key::Down) || input.KeyHeld(Key::Space));
    if (held != board.speedPressed) SpeedButton(held);
}

void TetrisMG::FixedUpdate() {
    try {
        // The label is rewritten only on ticks that ran a fall step: one in 21 normally, one in 7
        // while speeding.
        if (board.FixedTick()) ShowScore();
    } catch (const std::exception& e) {
        DebugLog::Error(std::string("Tetris tick failed: ") + e.what());
    }
}

void TetrisMG::ShowScore() { scoreText->SetText("Your Score: " + std::to_string(board.m_Score)); }

void TetrisMG::DrawPixels() {
    // The first bound makes this harmless before Start, when there are no cells yet.
    for (size_t i = 0; i < pixelsObjects.size() && i < board.pixels.size(); ++i) {
        const float v = board.pixels[i] ? 0.0f : 1.0f;
        pixelsObjects[i]->SetColor(Color{v, v, v, 1.0f});
    }
}

void TetrisMG::OnDestroy() {
    // Both handlers capture this object, so they are removed before the base class tears down.
    engine_->Input().KeyPressed.Unsubscribe(keySubscription_);
    engine_->FocusChanged.Unsubscribe(focusSubscription_);
    MiniGameBase::OnDestroy();
}

// [SECTION] controls

bool TetrisMG::ControlsCovered() const { return PauseScreen->Visible() || EndScreen->Visible(); }

void TetrisMG::OnKey(const KeyEventData& key) {
    if (gameEnded) return;
    // Escape is handled before the ControlsCovered test, since it must still work while the pause
    // panel is open. Ignoring repeats keeps a held key from flipping the pause on and off.
    if (key.key == Key::Escape && !key.repeat) {
        if (EndScreen->Visible()) return;
        if (PauseScreen->Visible()) {
            ContinueGame();
        } else {
            PauseButton();
        }
        return;
    }
    if (ControlsCovered()) return;
    switch (key.key) {
        case Key::Left: MoveLeft(); break;
        case Key::Right: MoveRight(); break;
        case Key::Up:
            // Left and right accept key repeats, so holding them keeps the piece moving, while
            // each rotation takes a fresh press.
            if (!key.repeat) Rotate();
            break;
        default: break;
    }
}

void TetrisMG::MoveLeft() {
    try {
        // The result is dropped on purpose of the interface: a refused move changes nothing, so
        // there is nothing to undo.
        board.MoveLeft();
    } catch (const std::exception& e) {
        DebugLog::Error(std::string("Tetris move failed: ") + e.what());
    }
}

void TetrisMG::MoveRight() {
    try {
        board.MoveRight();
    } catch (const std::exception& e) {
        DebugLog::Error(std::string("Tetris move failed: ") + e.what());
    }
}

void TetrisMG::Rotate() {
    try {
        board.Rotate();
    } catch (const std::exception& e) {
        DebugLog::Error(std::string("Tetris rotation failed: ") + e.what());
    }
}

void TetrisMG::SpeedButton(bool isPressed) { board.speedPressed = isPressed; }

void TetrisMG::PauseButton() {
    if (board.Ended()) return;
    board.m_Pause = true;
    PauseScreen->SetVisible(true);
}

void TetrisMG::ContinueGame() {
    // The end keeps the board stopped: only a pause can be continued.
    if (board.Ended()) return;
    board.m_Pause = false;
    PauseScreen->SetVisible(false);
}

// Leaving goes through the board, whose onGameEnd leads back to GameEnd here. A player who exits
// early therefore sees the same end panel and score as after a loss.
void TetrisMG::ExiToMenu() { board.GameEnd(); }

// [SECTION] the end

void TetrisMG::GameEnd() {
    EndScreen->SetVisible(true);
    PauseScreen->SetVisible(false);
    if (board.m_Score >= TetrisBoard::kWinScore) {
        endScreenText->SetText("YOU WIN!");
        AddAchivementProposed(kWinAchievement);
        try {
            // Without server data the achievement counts as not owned, and the text with the
            // reward is shown.
            const GameServerData* server = ServerData();
            bool owned = false;
            if (server) {
                for (int32_t id : server->achievements) owned = owned || id == kWinAchievement;
            }
            // An exception from the lookup or the message is swallowed, so that EndGameWithDelay
            // below still runs after a win.
            TryShowInfo(owned ? kRecordText : kRecordRewardText);
        } catch (const std::exception&) {}
    } else {
        endScreenText->SetText("GAME OVER.\nYOUR SCORE: " + std::to_string(board.m_Score));
    }
    EndGameWithDelay();
}

}  // namespace lumen
