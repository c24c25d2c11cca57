// [SECTION] bag  [SECTION] fossils  [SECTION] digging
#include "minigames/touch_games.h"

#include <algorithm>

#include "minigames/mini_game_ui.h"
#include "platform/debug_log.h"
#include "platform/random.h"
#include "platform/ui/engine.h"
#include "platform/ui/particle_effect.h"
#include "platform/ui/particle_library.h"
#include "platform/ui/scene.h"

namespace lumen {

// [SECTION] bag

MiniGameShakingBag::MiniGameShakingBag(Scene& scene) : MiniGameBase(scene.GetEngine()) {
    Element& root = scene.Root();
    MiniGameUi::Backdrop(root);
    auto& purseImage = root.Add<ImageElement>();
    purseImage.SetName("purse");
    purseImage.Place({0.5f, 0.5f}, {0.0f, -520.0f}, {220.0f, 180.0f});
    purseImage.SetColor(Color::FromRgba8(210, 170, 60));
    purseImage.SetInputTarget(false);
    // The purse stays hidden until OpenBag places it by the bag.
    purseImage.SetVisible(false);
    purse = &purseImage;
    auto& bagImage = root.Add<ImageElement>();
    bagImage.SetName("bag");
    bagImage.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {340.0f, 400.0f});
    bagImage.SetColor(Color::FromRgba8(150, 90, 160));
    bagImage.SetInputTarget(false);
    bag = &bagImage;
    pictures.Request("bag", [this](ImagePtr image) {
        // A closed-bag picture that arrives late must not replace the look of the opened bag.
        if (bagOpened) return;
        bag->SetImage(std::move(image));
        bag->SetColor(Color::White());
    });
    // This one is only stored. OpenBag uses it if it has arrived by then and otherwise falls back
    // to a lighter tint.
    pictures.Request("bag_open", [this](ImagePtr image) { bagOpenedTexture = std::move(image); });
    pictures.Request("purse", [this](ImagePtr image) {
        purse->SetImage(std::move(image));
        purse->SetColor(Color::White());
    });
}

void MiniGameShakingBag::Start() { TryToShowInfoWithDelay(kStartText); }

void MiniGameShakingBag::Update(const FrameTime&) {
    // Pictures are served before the early return, so those still loading can appear after the bag
    // has opened.
    pictures.Update();
    if (gameEnded || bagOpened) return;
    const TouchSample touch = touch_.Read(GetEngine().Input(), GetScene().Root());
    if (touch.phase != TouchSample::Phase::Moved) return;
    bag->SetWorldPosition(touch.position);
    // The distance is a straight line from the last counted point, not the length of the path, so
    // small trembling around one spot adds nothing. A single jump of 500 units still counts as one
    // shake.
    if ((bag->WorldPosition() - lastPos).Length() > distance) {
        lastPos = bag->WorldPosition();
        ++count;
    }
    // The comparison is strict: with maxCount at 12, the bag opens on the 13th shake.
    if (count > maxCount) OpenBag();
}

void MiniGameShakingBag::OpenBag() {
    // Set first, this flag stops Update from counting further and so from opening the bag twice.
    bagOpened = true;
    if (bagOpenedTexture) {
        bag->SetImage(bagOpenedTexture);
        bag->SetColor(Color::White());
    } else {
        bag->SetColor(Color::FromRgba8(190, 140, 200));
    }
    purse->SetWorldPosition(bag->WorldPosition() + Vec2{0.0f, -280.0f});
    purse->SetVisible(true);
    EndGameWithDelay();
}

// [SECTION] fossils

FossilType Fossil::TypeOf(int32_t chance) {
    // The limits are cumulative, so the smaller one has to be tested first. 0 to 19 gives Quartz,
    // 20 to 34 Gold and the rest Ammonit; a chance of 27 fails the first test and passes the
    // second.
    if (chance < FossilData::QuartzChance) return FossilType::Quartz;
    if (chance < FossilData::GoldChance) return FossilType::Gold;
    return FossilType::Ammonit;
}

void Fossil::Initialize(const FossilData* data, int32_t chance, float digTimeRequired, float angle) {
    _data = data;
    // The speed is the share uncovered per second: 2 seconds give 0.5. A zero or negative time
    // would break the division and is treated as one second.
    _diggingSpeed = digTimeRequired > 0.0f ? 1.0f / digTimeRequired : 1.0f;
    _percentCompleted = 0.0f;
    _dissolveAmount = 1.0f;
    UpdateDissolve();
    _type = TypeOf(chance);
    // The kind must be set before this call, because the picture is chosen by it.
    ShowPicture();
    if (_image) _image->SetRotation(angle);
}

void Fossil::Digging(float deltaTime) {
    // Completion is noticed on the call after the share reaches 1, so a fossil needs one more
    // frame of rubbing before it can be collected.
    if (_percentCompleted >= 1.0f) {
        _completed = true;
        return;
    }
    // The two values move in opposite directions by the same amount. At speed 0.5 a frame of 0.02
    // seconds shifts each by 0.01.
    _dissolveAmount -= deltaTime * _diggingSpeed;
    _percentCompleted += deltaTime * _diggingSpeed;
    UpdateDissolve();
}

void Fossil::Collect(std::map<FossilType, int32_t>& collectedCounter) {
    ++collectedCounter[_type];
    // The flag is set before CreateHole, since ShowPicture looks at it to choose the hole instead
    // of the fossil.
    _collected = true;
    CreateHole();
}

void Fossil::CreateHole() { ShowPicture(); }

void Fossil::UpdateDissolve() {
    // The last step can carry the amount a little below 0, so it is clamped before it becomes an
    // opacity.
    if (_cover) _cover->SetOpacity(std::clamp(_dissolveAmount, 0.0f, 1.0f));
}

void Fossil::ShowPicture() {
    // Pictures may arrive before Initialize has set the data; the call then does nothing, and
    // Initialize shows the picture itself.
    if (!_data || !_image) return;
    ImagePtr picture;
    switch (_type) {
        case FossilType::Gold: picture = _collected ? _data->_goldHoleSprite : _data->_goldSprite; break;
        case FossilType::Quartz: picture = _collected ? _data->_quartzHoleSprite : _data->_quartzSprite; break;
        case FossilType::Ammonit: picture = _collected ? _data->_ammonitHoleSprite : _data->_ammonitSprite; break;
    }
    if (picture) {
        _image->SetImage(picture);
        _image->SetColor(Color::White());
        return;
    }
    // Plain: a colour by kind, darker once dug out.
    const Color plain = _type == FossilType::Gold     ? Color::FromRgba8(230, 190, 60)
                        : _type == FossilType::Quartz ? Color::FromRgba8(200, 210, 240)
                                                      : Color::FromRgba8(170, 130, 100);
    _image->SetColor(_collected ? plain * Color{0.4f, 0.4f, 0.4f, 1.0f} : plain);
}

// [SECTION] digging

DiggingMiniGame::DiggingMiniGame(Scene& scene, MiniGameRandom random)
    : MiniGameBase(scene.GetEngine()), random_(std::move(random)) {
    // The same convention holds for both sources: the upper bound is not drawn, so (0, 101) yields
    // 0 to 100.
    if (!random_) random_ = [](int32_t lo, int32_t hi) { return Random::Range(lo, hi); };
    Element& root = scene.Root();
    MiniGameUi::Backdrop(root);
    auto& ground = root.Add<ImageElement>();
    ground.SetName("ground");
    ground.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {1000.0f, 1300.0f});
    ground.SetColor(Color::FromRgba8(120, 90, 60));
    ground.SetInputTarget(false);
    pictures.Request("ground", [&ground](ImagePtr image) {
        ground.SetImage(std::move(image));
        ground.SetColor(Color::White());
    });
    for (Vec2 at : {Vec2{-260.0f, 360.0f}, Vec2{250.0f, 40.0f}, Vec2{-180.0f, -380.0f}}) {
        auto fossil = std::make_unique<Fossil>();
        auto& image = ground.Add<ImageElement>();
        image.SetName("fossil" + std::to_string(_fossils.size()));
        image.Place({0.5f, 0.5f}, at, {220.0f, 220.0f});
        image.SetInputTarget(false);
        auto& cover = image.Add<ImageElement>();
        cover.SetName("cover");
        cover.Stretch(-30.0f);
        cover.SetColor(Color::FromRgba8(96, 70, 46));
        cover.SetInputTarget(false);
        // The fossil only borrows these two elements, which belong to the scene's tree.
        fossil->_image = &image;
        fossil->_cover = &cover;
        _fossils.push_back(std::move(fossil));
    }
    // Builds the callback for one picture slot, named by a pointer to member. Every fossil is
    // refreshed on each arrival, as any of them may be showing a plain colour in place of that
    // picture.
    auto setPicture = [this](ImagePtr FossilData::*slot) {
        return [this, slot](ImagePtr image) {
            _fossilData.*slot = std::move(image);
            for (auto& fossil : _fossils) fossil->ShowPicture();
        };
    };
    pictures.Request("gold", setPicture(&FossilData::_goldSprite));
    pictures.Request("quartz", setPicture(&FossilData::_quartzSprite));
    pictures.Request("ammonit", setPicture(&FossilData::_ammonitSprite));
    pictures.Request("gold_hole", setPicture(&FossilData::_goldHoleSprite));
    pictures.Request("quartz_hole", setPicture(&FossilData::_quartzHoleSprite));
    pictures.Request("ammonit_hole", setPicture(&FossilData::_ammonitHoleSprite));
    pictures.Request("dirt", [this](ImagePtr image) {
        for (auto& fossil : _fossils) {
            fossil->_cover->SetImage(image);
            // The current opacity is carried over, so a dirt picture that loads in the middle of
            // digging does not cover the fossil again.
            fossil->_cover->SetColor(Color{1.0f, 1.0f, 1.0f, fossil->_cover->Opacity()});
        }
    });
    _diggingSoundSource = &scene.GetEngine().Audio().Output("minigame-dig");
    AudioOutput* dig = _diggingSoundSource;
    pictures.RequestSound("dig", [dig](AudioClipPtr clip) { dig->SetClip(std::move(clip)); });

    _particles = ParticleLibrary::BuiltIn().Create("dust");
    if (_particles) {
        _particles->Place({0.5f, 0.5f}, {0.0f, 0.0f}, {80.0f, 80.0f});
        root.Adopt(_particles);
        _particles->Stop();
    }
    // This comes after the fossils have their elements, because Initialize sets the cover's
    // opacity and the image's rotation.
    CreateRandomFossils();
}

void DiggingMiniGame::CreateRandomFossils() {
    for (auto& fossil : _fossils) {
        const int32_t chance = random_(0, 101);
        DebugLog::Info("fossil chance " + std::to_string(chance));
        // Fossils keep a pointer to _fossilData, so pictures stored there later are seen without
        // initializing again. The angle is drawn from -30 to 30.
        fossil->Initialize(&_fossilData, chance, _digTimeRequired, float(random_(-30, 31)));
    }
}

void DiggingMiniGame::Start() { TryToShowInfoWithDelay(kStartText); }

float DiggingMiniGame::ScreenDistance(const Fossil& fossil, Vec2 touchCanvas) const {
    const Canvas& canvas = GetScene().Root();
    // Both points are converted to the screen before subtracting, so the limits of 150 and 100
    // stay in pixels whatever the canvas scale.
    return (canvas.CanvasToScreen(fossil._image->WorldPosition()) - canvas.CanvasToScreen(touchCanvas)).Length();
}

void DiggingMiniGame::Update(const FrameTime& time) {
    pictures.Update();
    if (gameEnded) return;
    const TouchSample touch = touch_.Read(GetEngine().Input(), GetScene().Root());
    switch (touch.phase) {
        case TouchSample::Phase::Began:
            if (_diggingSoundSource) _diggingSoundSource->SetPitch(1.0f);
            for (auto& fossil : _fossils) {
                // Collecting takes a new touch on a finished fossil, so after digging the finger
                // has to be lifted and put down again.
                if (!fossil->_completed || fossil->_collected) continue;
                if (ScreenDistance(*fossil, touch.position) > _collectingDistance) continue;
                fossil->Collect(_collectedDic);
                // One touch may collect several fossils within reach. The one that brings the
                // count to the number of fossils, 3, ends the game at once.
                if (++_collectedItems == int32_t(_fossils.size())) {
                    Result();
                    return;
                }
            }
            return;
        case TouchSample::Phase::Moved:
            for (auto& fossil : _fossils) {
                // Only a moving touch gets here, so resting a finger does not dig. Each fossil
                // within reach receives the full frame time.
                if (ScreenDistance(*fossil, touch.position) > _diggingDistance) continue;
                if (fossil->_completed) {
                    ShowParticles(false, touch.position);
                    continue;
                }
                fossil->Digging(time.deltaTime);
                PlayDiggingSounds(true);
                ShowParticles(true, touch.position);
            }
            return;
        case TouchSample::Phase::Ended: ShowParticles(false, touch.position); return;
        case TouchSample::Phase::None:
        case TouchSample::Phase::Stationary: return;
    }
}

void DiggingMiniGame::PlayDiggingSounds(bool value) {
    // A clip that is still playing is left alone, since this is called on every frame of digging
    // and would otherwise restart it. Passing false does not stop the sound.
    if (!value || !_diggingSoundSource || _diggingSoundSource->IsPlaying()) return;
    // SetRandomPitch: 1.1 to 1.3.
    _diggingSoundSource->SetPitch(float(random_(110, 131)) / 100.0f);
    _diggingSoundSource->Play();
}

void DiggingMiniGame::ShowParticles(bool active, Vec2 position) {
    if (!_particles) return;
    if (!active) {
        _particles->Stop();
        return;
    }
    _particles->SetWorldPosition(position);
    // Play is called only when the effect is idle, while the position follows the finger each
    // frame.
    if (!_particles->IsEmitting()) _particles->Play();
}

void DiggingMiniGame::Result() {
    // With three fossils at most one branch can match. Two Gold and one Quartz, or one of each
    // kind, earn no achievement.
    if (_collectedDic[FossilType::Gold] == 3) {
        AddAchivement(31, kGoldText);
    } else if (_collectedDic[FossilType::Ammonit] > 1) {
        AddAchivement(32, kAmmonitText);
    } else if (_collectedDic[FossilType::Quartz] > 1) {
        AddAchivement(33, kQuartzText);
    }
    // This is granted whatever was found, even when no achievement was earned.
    ChangeVariable("uvazhenie", 1);
    EndGameWithDelay();
}

}  // namespace lumen
