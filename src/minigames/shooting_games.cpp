// [SECTION] the crosshair  [SECTION] cans  [SECTION] target
#include "minigames/shooting_games.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "minigames/mini_game_ui.h"
#include "platform/fixed_ticker.h"
#include "platform/random.h"
#include "platform/ui/engine.h"
#include "platform/ui/scene.h"

namespace lumen {
namespace {

// The stages are drawn this much larger than their own units (the sway's 50 units are the
// stage's), so the sway crosses a good part of a phone screen.
constexpr float kStageScale = 4.0f;

// Children are placed in stage units: a 220 unit stage covers 880 units of its parent, and a sway
// of 50 moves the crosshair 200.
Element& Stage(Element& root, Vec2 size) {
    auto& stage = root.Add<Element>("stage");
    stage.Place({0.5f, 0.5f}, {0.0f, 120.0f}, size);
    stage.SetScale(kStageScale);
    return stage;
}

ImageElement& Picture(Element& parent, const char* name, Vec2 position, Vec2 size, Color plain) {
    auto& image = parent.Add<ImageElement>();
    image.SetName(name);
    image.Place({0.5f, 0.5f}, position, size);
    image.SetColor(plain);
    image.SetInputTarget(false);
    return image;
}

// One request serves all the images. The callback keeps raw pointers and runs only while the
// MiniGamePictures object exists, so the images must live at least as long as that object.
void Show(MiniGamePictures& pictures, const std::string& name, std::vector<ImageElement*> images) {
    pictures.Request(name, [images](ImagePtr picture) {
        for (ImageElement* image : images) {
            image->SetImage(picture);
            image->SetColor(Color::White());
        }
    });
}

}  // namespace

// [SECTION] the crosshair

ShootingGame::ShootingGame(Scene& scene, MiniGameRandom random)
    : MiniGameBase(scene.GetEngine()), random_(std::move(random)) {
    // An empty source is replaced here, so the games can call random_ without checking it.
    if (!random_) random_ = [](int32_t lo, int32_t hi) { return Random::Range(lo, hi); };
    Element& root = scene.Root();
    MiniGameUi::Backdrop(root);
    // The derived constructors add their pictures to this stage, so it has to exist before they
    // run.
    stage = &Stage(root, {220.0f, 220.0f});
    shootButton = &MiniGameUi::LabelButton(root, "shootButton", Text(kShootLabel), {0.5f, 0.0f}, {0.0f, 160.0f},
                                           {520.0f, 170.0f}, 64.0f);
    shootButton->AddListener([this] { Shoot(); });
}

void ShootingGame::Start() {
    // The derived constructor must have set pricel by now. The sway is computed from this fixed
    // point, not added tick by tick, so rounding errors don't pile up.
    startPosition = pricel->AnchoredPosition();
    StartText();
}

void ShootingGame::FixedUpdate() {
    if (gameEnded) return;
    // Time advances by the fixed tick, so the sway keeps the same speed at any frame rate.
    elapsedTime += float(FixedTicker::kTickSeconds);
    pricel->SetAnchoredPosition(SwayPosition());
}

// [SECTION] cans

CMShootMG::CMShootMG(Scene& scene, MiniGameRandom random) : ShootingGame(scene, std::move(random)) {
    // Three cans side by side; the sway (50 units either way) passes over all of them, and
    // where two overlap one shot can take both.
    for (float x : {-36.0f, 0.0f, 36.0f}) {
        // At 38 units wide and 36 apart, neighbouring cans overlap by 2 units, between 17 and 19
        // from the centre.
        ImageElement& can = Picture(*stage, "banka", {x, -10.0f}, {38.0f, 52.0f}, Color::FromRgba8(200, 60, 60));
        can.SetName("banka" + std::to_string(bankas.size()));
        bankas.push_back(&can);
    }
    pricel = &Picture(*stage, "pricel", {0.0f, -10.0f}, {18.0f, 18.0f}, Color::FromRgba8(240, 240, 240, 200));
    Show(pictures, "can", bankas);
    Show(pictures, "crosshair", {pricel});
}

void CMShootMG::StartText() { TryShowInfo(kStartText); }

void CMShootMG::Update(const FrameTime&) { pictures.Update(); }

Vec2 CMShootMG::SwayPosition() const {
    const float e = elapsedTime;
    // At the default frequency a full sway takes one second: the crosshair is 50 units to the
    // right at 0.25 s and 50 to the left at 0.75 s.
    return {startPosition.x + amplitude * std::sin(2.0f * std::numbers::pi_v<float> * frequency * e), startPosition.y};
}

void CMShootMG::Shoot() {
    if (gameEnded || patrony <= 0) return;
    --patrony;
    // Only the crosshair's centre point counts, not its size; both sides of the test are in world
    // coordinates.
    const Vec2 aim = pricel->WorldPosition();
    for (size_t i = 0; i < bankas.size() && i < hit.size(); ++i) {
        // A can already hit is skipped, so its fall is never started twice.
        if (hit[i] || !bankas[i]->WorldBounds().Contains(aim)) continue;
        hit[i] = true;
        Routines().Start(CrumbleAndFall(bankas[i]));
    }
    const bool allHit = std::all_of(hit.begin(), hit.end(), [](bool h) { return h; });
    // The game ends early once every can is hit, even with shots left.
    if (patrony > 0 && !allHit) return;
    // Drops any leftover shots, so the check at the top refuses further taps while the delayed end
    // is pending.
    patrony = 0;
    GameFinish();
}

Routine CMShootMG::CrumbleAndFall(ImageElement* banka) {
    const Vec2 scale = banka->Scale();
    // One sideways speed for the whole fall, from -20 to 20 units per second.
    const float drift = float(random_(-2000, 2001)) / 100.0f;
    for (double elapsed = 0.0; elapsed < kFallSeconds;) {
        const FrameTime time = GetEngine().CurrentFrameTime();
        elapsed += time.deltaTime;
        // Capped at 1 so a long last frame cannot shrink the can below a fifth of its size or push
        // alpha below zero. Halfway, at 0.75 s, the scale is 0.6 and the alpha 0.5.
        const float t = float(std::min(elapsed / kFallSeconds, 1.0));
        banka->SetScale(scale * (1.0f - 0.8f * t));
        // Rotation and position build up from frame to frame, while scale and alpha are computed
        // afresh from t.
        banka->SetRotation(banka->Rotation() + float(random_(-500, 501)) / 100.0f);
        banka->SetWorldPosition(banka->WorldPosition() + Vec2{drift, -200.0f} * time.deltaTime);
        banka->SetGroupAlpha(1.0f - t);
        co_await WaitNextFrame();
    }
}

void CMShootMG::GameFinish() {
    if (std::all_of(hit.begin(), hit.end(), [](bool h) { return h; })) AddAchivement(kAchievement, kAchievementText);
    EndGameWithDelay();
}

// [SECTION] target

POShootMG::POShootMG(Scene& scene, MiniGameRandom random) : ShootingGame(scene, std::move(random)) {
    // Marks and crosshair are children of the target, so their anchored positions are offsets from
    // its centre. That lets Shoot copy the crosshair's position to a mark and GameFinish use its
    // length as the distance.
    ImageElement& target = Picture(*stage, "target", {0.0f, 0.0f}, {150.0f, 150.0f}, Color::FromRgba8(230, 220, 200));
    for (int i = 0; i < 3; ++i) {
        ImageElement& decal = Picture(target, "decal", {0.0f, 0.0f}, {10.0f, 10.0f}, Color::FromRgba8(30, 30, 30));
        decal.SetVisible(false);
        decals.push_back(&decal);
    }
    // The sway circles 50 units around its start; 20 units below the centre, the crosshair is
    // within 50 of the centre for a good part of each turn.
    pricel = &Picture(target, "pricel", {0.0f, -20.0f}, {18.0f, 18.0f}, Color::FromRgba8(240, 60, 60, 220));
    soundPlay = &scene.GetEngine().Audio().Output("minigame-shot");
    Show(pictures, "target", {&target});
    Show(pictures, "decal", decals);
    Show(pictures, "crosshair", {pricel});
    AudioOutput* output = soundPlay;
    pictures.RequestSound("shot", [output](AudioClipPtr clip) { output->SetClip(std::move(clip)); });
}

void POShootMG::StartText() { TryShowInfo(kStartText); }

void POShootMG::Update(const FrameTime&) { pictures.Update(); }

Vec2 POShootMG::SwayPosition() const {
    const float e = elapsedTime;
    const float turn = 2.0f * std::numbers::pi_v<float>;
    // Sine and cosine with equal amplitudes and frequencies make a circle. From the start at (0,
    // -20) the crosshair is at (0, 30) at 0 s, (50, -20) at 0.25 s and (0, -70) at 0.5 s.
    return {startPosition.x + amplitudeX * std::sin(turn * frequencyX * e),
            startPosition.y + amplitudeY * std::cos(turn * frequencyY * e)};
}

void POShootMG::Shoot() {
    if (gameEnded || patrony <= 0) return;
    shootPoints.push_back(pricel->AnchoredPosition());
    if (soundPlay) soundPlay->Play();
    // A scene with fewer marks than shots leaves the later shots unmarked.
    const size_t n = shootPoints.size();
    if (n - 1 < decals.size()) {
        decals[n - 1]->SetAnchoredPosition(pricel->AnchoredPosition());
        decals[n - 1]->SetVisible(true);
    }
    // Counted down last, so the final shot is already in shootPoints when GameFinish judges them.
    if (--patrony <= 0) GameFinish();
}

void POShootMG::GameFinish() {
    // The limit itself is a miss: (0, 30) is a hit, while (50, -20), about 53.9 from the centre,
    // is not.
    const int32_t hits = int32_t(
        std::count_if(shootPoints.begin(), shootPoints.end(), [](Vec2 p) { return p.Length() < kHitDistance; }));
    // A single hit gets the same text as none and leaves the variable unchanged.
    if (hits >= 3) {
        ChangeVariable("dominance", 1);
        AddAchivementProposed(kProposal);
        TryShowInfo(kBestText);
    } else if (hits == 2) {
        ChangeVariable("dominance", 1);
        TryShowInfo(kGoodText);
    } else {
        TryShowInfo(kMissText);
    }
    EndGameWithDelay();
}

}  // namespace lumen
