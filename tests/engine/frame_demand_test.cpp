// Frames on demand: after each frame the engine says whether the next one is wanted at the
// display's pace or only by some time (a still screen waits for input), and a frame that would
// draw the picture already shown draws nothing. The software renderer then draws only what
// changed, and that must give the same pixels as drawing everything.
#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "platform/headless/headless_app.h"
#include "platform/ui/image_element.h"
#include "platform/ui/particle_library.h"
#include "platform/ui/post_process_volume.h"
#include "platform/ui/scene.h"
#include "platform/ui/software_renderer.h"
#include "platform/ui/text_element.h"

namespace lumen {
namespace {

constexpr double kDt = 1.0 / 60.0;

class CountingRenderer : public Renderer {
public:
    std::string Name() const override { return "counting"; }
    void Render(const DrawList&) override { ++renders; }
    Result<Image> ReadPixels() override { return Image{}; }
    int renders = 0;
};

/// A scene with a picture on it and a flag that a tap on the picture sets.
struct StillScene {
    StillScene() {
        app.GetEngine().SetRenderer(&renderer);
        scene = app.LoadScene(
            [this](Scene& s) {
                picture = &s.Root().Add<ImageElement>();
                picture->Place({0.5f, 0.5f}, {0, 0}, {400, 400});
                picture->SetColor({0.8f, 0.2f, 0.2f, 1.0f});
            },
            "still");
        Settle();
    }
    ~StillScene() { app.GetEngine().SetRenderer(nullptr); }
    void Settle() {
        for (int i = 0; i < 5; ++i) app.Step(kDt);
    }
    FrameDemand Demand() { return app.GetEngine().NextFrameDemand(); }
    double Now() { return app.GetEngine().Clock().unscaledTime(); }

    HeadlessApp app;
    CountingRenderer renderer;
    Scene* scene = nullptr;
    ImageElement* picture = nullptr;
};

TEST(FrameDemand, AStillScreenAsksForNoFrameAndDrawsNothing) {
    StillScene s;
    EXPECT_FALSE(s.Demand().now);
    EXPECT_NEAR(s.Demand().wakeAt, s.Now() + Engine::kIdleFrameInterval, 1e-9);
    const int renders = s.renderer.renders;
    s.app.StepFrames(10, kDt);
    EXPECT_EQ(s.renderer.renders, renders);
    EXPECT_FALSE(s.app.GetEngine().LastFrameDrawn());

    // A change is drawn once, and the frame after it is wanted (an animation may go on).
    s.picture->SetColor({0.2f, 0.8f, 0.2f, 1.0f});
    s.app.Step(kDt);
    EXPECT_EQ(s.renderer.renders, renders + 1);
    EXPECT_TRUE(s.Demand().now);
    s.app.Step(kDt);
    EXPECT_EQ(s.renderer.renders, renders + 1);
    EXPECT_FALSE(s.Demand().now);

    // Asked to, the same picture is handed to the renderer again.
    s.app.GetEngine().RedrawNextFrame();
    s.app.Step(kDt);
    EXPECT_EQ(s.renderer.renders, renders + 2);
}

TEST(FrameDemand, WhatRoutinesWaitForDecidesTheNextFrame) {
    struct Case {
        const char* name;
        std::function<Routine(bool&)> routine;
        bool now;
        double wakeIn;  // from the frame's time, when not now
    };
    const Case cases[] = {
        {"next frame",
         [](bool&) -> Routine {
             while (true) co_await WaitNextFrame();
         },
         true, 0},
        {"end of frame",
         [](bool&) -> Routine {
             while (true) co_await WaitEndOfFrame();
         },
         true, 0},
        {"a short game-time wait is the wake-up time",
         [](bool&) -> Routine {
             while (true) co_await WaitSeconds(0.1);
         },
         false, 0.1},
        {"a long wait wakes after the idle interval",
         [](bool&) -> Routine {
             while (true) co_await WaitSeconds(30.0);
         },
         false, Engine::kIdleFrameInterval},
        {"a real-time wait",
         [](bool&) -> Routine {
             while (true) co_await WaitRealSeconds(0.05);
         },
         false, 0.05},
        {"a condition asks for nothing",
         [](bool& flag) -> Routine {
             auto set = [&flag] { return flag; };
             co_await WaitUntil(set);
         },
         false, Engine::kIdleFrameInterval},
        {"any frame asks for nothing",
         [](bool&) -> Routine {
             while (true) co_await WaitAnyFrame();
         },
         false, Engine::kIdleFrameInterval},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StillScene s;
        bool flag = false;
        s.scene->Routines().Start([&c, &flag]() -> Routine { return c.routine(flag); });
        s.Settle();
        EXPECT_EQ(s.Demand().now, c.now);
        if (!c.now && c.wakeIn == Engine::kIdleFrameInterval) {
            EXPECT_NEAR(s.Demand().wakeAt, s.Now() + c.wakeIn, 1e-9);
        } else if (!c.now) {
            // A timed wait begun in an earlier frame is due at most that long from now.
            EXPECT_LE(s.Demand().wakeAt, s.Now() + c.wakeIn + 1e-9);
            EXPECT_GT(s.Demand().wakeAt, s.Now() - 1e-9);
        }
    }
}

TEST(FrameDemand, ATimedWaitIsWokenForOnTheGameClock) {
    StillScene s;
    s.app.GetEngine().Clock().SetTimeScale(2.0);
    double ended = -1.0;
    const double started = s.app.GetEngine().Clock().time();
    s.scene->Routines().Start([&]() -> Routine {
        co_await WaitSeconds(0.3);
        ended = s.app.GetEngine().Clock().time();
    });
    s.app.Step(kDt);
    ASSERT_FALSE(s.Demand().now);
    // What is left of 0.3 s of game time, at twice the speed: half of it in real time.
    const double left = 0.3 - (s.app.GetEngine().Clock().time() - started);
    const double wait = s.Demand().wakeAt - s.Now();
    EXPECT_NEAR(wait, left / 2.0, 1e-9);
    s.app.Step(wait);
    EXPECT_GE(ended, 0.0);
    EXPECT_TRUE(s.Demand().now);  // it went on: whatever follows it gets its frame
}

TEST(FrameDemand, InputWorkAndRequestsBringTheNextFrame) {
    StillScene s;
    bool tapped = false;
    s.scene->Routines().Start([&]() -> Routine {
        auto wasTapped = [&tapped] { return tapped; };
        co_await WaitUntil(wasTapped);
    });
    s.Settle();
    ASSERT_FALSE(s.Demand().now);

    s.app.PressAt({540, 960});
    s.app.Step(kDt);
    EXPECT_TRUE(s.Demand().now);  // a press held
    s.app.ReleaseAt({540, 960});
    s.app.Step(kDt);
    EXPECT_TRUE(s.Demand().now);  // the release came in this frame
    s.Settle();
    EXPECT_FALSE(s.Demand().now);

    // Work posted from another thread wakes the loop and is run in the next frame.
    int wakeUps = 0;
    s.app.GetEngine().Queue().SetWakeUp([&wakeUps] { ++wakeUps; });
    s.app.GetEngine().Queue().Post([&tapped] { tapped = true; });
    EXPECT_EQ(wakeUps, 1);
    s.app.Step(kDt);
    EXPECT_TRUE(s.Demand().now);
    s.app.GetEngine().Queue().SetWakeUp(nullptr);
    s.Settle();
    EXPECT_FALSE(s.Demand().now);

    // Between frames a request shapes the wait before the next one; an element's request
    // made while it ticks, the one after its frame.
    s.app.GetEngine().RequestFrameAt(s.Now() + 0.1);
    EXPECT_NEAR(s.Demand().wakeAt, s.Now() + 0.1, 1e-9);
    s.app.GetEngine().RequestFrame();
    EXPECT_TRUE(s.Demand().now);
    s.Settle();
    s.picture->RequestFrame();
    s.app.Step(kDt);
    EXPECT_TRUE(s.Demand().now);
    s.app.Step(kDt);
    EXPECT_FALSE(s.Demand().now);
}

TEST(FrameDemand, ParticlesAskForFramesUntilTheyAreGone) {
    StillScene s;
    auto effect = ParticleLibrary::BuiltIn().Create("snow");
    ASSERT_TRUE(effect);
    ParticleEffect& snow = *effect;
    s.scene->Root().Adopt(effect);
    snow.Stretch();
    snow.Play();
    s.Settle();
    EXPECT_TRUE(s.Demand().now);
    snow.Stop(ParticleEffect::StopMode::Clear);
    s.Settle();
    EXPECT_FALSE(s.Demand().now);
}

TEST(ChangedPixels, OnlyWhatDiffersBetweenTwoListsIsDrawnAgain) {
    auto quad = [](float x, float y, float w, float h, Color c) {
        DrawCommand cmd;
        cmd.quad.toScreen = {w, 0, 0, h, x, y};
        cmd.quad.color = c;
        return cmd;
    };
    DrawList a;
    a.width = 200;
    a.height = 100;
    a.commands = {quad(0, 0, 200, 100, Color::White()), quad(10, 10, 20, 20, Color::Black()),
                  quad(150, 50, 10, 10, Color::Black())};
    EXPECT_TRUE(ChangedPixels(a, a).empty());

    // One quad moved: where it was and where it is (with a pixel of margin); the rest stays.
    DrawList b = a;
    b.commands[1] = quad(40, 10, 20, 20, Color::Black());
    const auto moved = ChangedPixels(a, b);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], (PixelBox{9, 9, 31, 31}));
    EXPECT_EQ(moved[1], (PixelBox{39, 9, 61, 31}));

    // A quad added on top, and overlapping boxes merged into one.
    DrawList c = a;
    c.commands.push_back(quad(20, 20, 20, 20, Color::Black()));
    const auto added = ChangedPixels(a, c);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], (PixelBox{19, 19, 41, 41}));

    // Another size or clear colour: everything.
    DrawList d = a;
    d.clearColor = Color::White();
    EXPECT_EQ(ChangedPixels(a, d), (std::vector<PixelBox>{{0, 0, 200, 100}}));

    // Same picture object at a new revision counts as changed.
    auto picture = std::make_shared<Image>();
    picture->width = picture->height = 2;
    picture->pixels.assign(16, 255);
    DrawList e = a;
    e.commands[2].quad.texture = picture;
    DrawList f = e;
    EXPECT_TRUE(ChangedPixels(e, f).empty());
    f.commands[2].quad.textureRevision = 1;
    EXPECT_EQ(ChangedPixels(e, f), (std::vector<PixelBox>{{149, 49, 161, 61}}));
}

/// A picture with a pattern of its own in every texel and a soft transparent edge.
ImagePtr Pattern(int w, int h) {
    auto img = std::make_shared<Image>();
    img->width = w;
    img->height = h;
    img->pixels.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img->pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(x * 37 + y * 11);
            p[1] = uint8_t(x * 5 + y * 23);
            p[2] = uint8_t((x ^ y) * 9);
            const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
            p[3] = uint8_t(std::min(255, 60 + edge * 40));
        }
    }
    return img;
}

// Every frame drawn from what changed must equal the frame drawn whole: a background under a
// grade, a picture that turns and moves by parts of a pixel, a line typed letter by letter on a
// sliced panel, a list that scrolls inside its clip and a glow that fades over everything.
TEST(ChangedPixels, DrawingWhatChangedGivesTheWholeFramesPixels) {
    HeadlessOptions o;
    o.width = 270;
    o.height = 480;
    HeadlessApp app(o);
    ImageElement* turning = nullptr;
    ImageElement* glow = nullptr;
    TextElement* line = nullptr;
    Element* list = nullptr;
    app.LoadScene(
        [&](Scene& s) {
            Canvas& root = s.Root();
            root.Add<ImageElement>(Pattern(40, 70)).Stretch();
            auto& grade = root.Add<PostProcessVolume>();
            grade.SetProfile(PostProcessVolume::BuiltInProfiles().begin()->second);
            grade.SetWeight(0.6f);
            turning = &root.Add<ImageElement>(Pattern(33, 21));
            turning->Place({0.3f, 0.7f}, {0, 0}, {300, 200});
            auto& panel = root.Add<ImageElement>(Pattern(24, 24));
            panel.Place({0.5f, 0.0f}, {0, 40}, {1000, 400});
            panel.SetSlices(8, 8, 8, 8);
            line = &panel.Add<TextElement>("Вера шла по улице к старой башне, и ветер гнал листья.", 48);
            line->Stretch(30);
            auto& window = root.Add<Element>("window");
            window.Place({0.75f, 0.6f}, {0, 0}, {400, 500});
            window.SetClipsChildren(true);
            list = &window.Add<Element>("list");
            list->Place({0.5f, 0.5f}, {0, 0}, {400, 1200});
            for (int i = 0; i < 4; ++i) {
                auto& row = list->Add<ImageElement>(Pattern(16 + i, 9));
                row.Place({0.5f, 1.0f}, {0, -150.0f - 300.0f * float(i)}, {380, 260});
            }
            glow = &root.Add<ImageElement>(Pattern(12, 12));
            glow->Place({0.5f, 0.5f}, {0, 0}, {700, 700});
            glow->SetBlendMode(BlendMode::Additive);
        },
        "moving");
    SoftwareRenderer partial;
    int partialFrames = 0;
    for (int frame = 0; frame < 48; ++frame) {
        turning->SetRotation(float(frame) * 7.3f);
        turning->SetAnchoredPosition({float(frame) * 3.37f, float(frame) * -1.9f});
        line->SetMaxVisibleCharacters(frame);
        if (frame % 3 == 0) list->SetAnchoredPosition({0, float(frame) * 11.5f});
        glow->SetOpacity(frame < 24 ? 0.0f : float(frame - 24) / 24.0f);
        app.Step(kDt);
        const DrawList& drawn = app.GetEngine().LastDrawList();
        partial.Render(drawn);
        const auto& boxes = partial.LastChangedBoxes();
        if (!(boxes.size() == 1 && boxes[0] == PixelBox{0, 0, o.width, o.height})) ++partialFrames;
        SoftwareRenderer whole;
        whole.Render(drawn);
        ASSERT_EQ(partial.Target().pixels, whole.Target().pixels) << "frame " << frame;
    }
    EXPECT_GT(partialFrames, 20);  // the frames before the glow drew only a part
}

}  // namespace
}  // namespace lumen
