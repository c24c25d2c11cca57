// The software renderer, sliced pictures, particle effects and the colour grade, seen in pixels.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/ui/canvas.h"
#include "platform/ui/image_element.h"
#include "platform/ui/particle_library.h"
#include "platform/ui/post_process_volume.h"
#include "platform/ui/software_renderer.h"

namespace lumen {
namespace {

struct Px {
    int r, g, b, a;
};

Px At(const Image& img, int x, int yFromTop) {
    const uint8_t* p = img.pixels.data() + (size_t(yFromTop) * size_t(img.width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

class Render : public ::testing::Test {
protected:
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>("c", Vec2{100, 100});
    void SetUp() override { canvas->SetScreenSize(100, 100); }
    Image Draw() {
        DrawList list;
        list.width = list.height = 100;
        canvas->BuildDrawList(list);
        SoftwareRenderer r;
        r.Render(list);
        return r.Target();
    }
    /// Left half red, right half blue, 2 x 1 pixels.
    static ImagePtr TwoColours() {
        auto img = std::make_shared<Image>();
        img->width = 2;
        img->height = 1;
        img->pixels = {255, 0, 0, 255, 0, 0, 255, 255};
        return img;
    }
};

TEST_F(Render, PlainQuadCoversExactlyItsPixels) {
    auto& q = canvas->Add<ImageElement>();
    q.Place({0, 0}, {10, 20}, {30, 40});  // lower-left (10, 20): rows 40..79 from the top
    const Image img = Draw();
    EXPECT_EQ(At(img, 10, 79).r, 255);
    EXPECT_EQ(At(img, 39, 40).r, 255);
    EXPECT_EQ(At(img, 9, 60).r, 0);
    EXPECT_EQ(At(img, 40, 60).r, 0);
    EXPECT_EQ(At(img, 20, 39).r, 0);
    EXPECT_EQ(At(img, 20, 80).r, 0);
}

TEST_F(Render, TintMultipliesAndAlphaBlends) {
    auto& q = canvas->Add<ImageElement>(TwoColours());
    q.Stretch();
    q.SetColor({1.0f, 1.0f, 1.0f, 0.5f});
    const Image img = Draw();
    EXPECT_NEAR(At(img, 10, 50).r, 128, 1);
    EXPECT_EQ(At(img, 10, 50).b, 0);
    EXPECT_NEAR(At(img, 90, 50).b, 128, 1);
    q.SetColor({0.0f, 1.0f, 1.0f, 1.0f});  // red filtered out
    EXPECT_EQ(At(Draw(), 10, 50).r, 0);
}

TEST_F(Render, RotationTurnsThePicture) {
    auto& q = canvas->Add<ImageElement>(TwoColours());
    q.Place({0.5f, 0.5f}, {0, 0}, {80, 80});
    q.SetPivot({0.5f, 0.5f});
    q.SetRotation(90.0f);  // counter-clockwise: the left (red) half goes to the bottom
    const Image img = Draw();
    EXPECT_GT(At(img, 50, 80).r, 200);
    EXPECT_GT(At(img, 50, 20).b, 200);
}

TEST_F(Render, AdditiveBlendAddsLight) {
    auto& base = canvas->Add<ImageElement>();
    base.Stretch();
    base.SetColor({0.5f, 0.0f, 0.0f, 1.0f});
    auto& glow = canvas->Add<ImageElement>();
    glow.Stretch();
    glow.SetColor({0.25f, 0.5f, 0.0f, 1.0f});
    glow.SetBlendMode(BlendMode::Additive);
    const Px p = At(Draw(), 50, 50);
    EXPECT_NEAR(p.r, 191, 1);
    EXPECT_NEAR(p.g, 128, 1);
}

TEST_F(Render, SlicedCornersKeepTheirSize) {
    // 4 x 4 picture: a red one-pixel border around a white middle.
    auto img = std::make_shared<Image>();
    img->width = img->height = 4;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool border = x == 0 || y == 0 || x == 3 || y == 3;
            img->pixels.insert(img->pixels.end(), {255, uint8_t(border ? 0 : 255), uint8_t(border ? 0 : 255), 255});
        }
    }
    auto& q = canvas->Add<ImageElement>(img);
    q.Stretch();
    q.SetSlices(1, 1, 1, 1);
    const Image out = Draw();
    EXPECT_EQ(At(out, 0, 50).g, 0);  // border stays one pixel wide
    EXPECT_EQ(At(out, 2, 50).g, 255);
    EXPECT_EQ(At(out, 50, 0).g, 0);
    EXPECT_EQ(At(out, 50, 50).g, 255);
}

// A picture with a clear margin (a character's layer): the renderer keeps only the part that
// is not clear, and reads clear outside it. Drawn one texel per pixel every texel must come out;
// drawn turned and magnified it must give what the same figure gives from a picture with a wider
// margin (where the kept part starts elsewhere).
TEST(ClearMargin, PictureDrawsAsIfItsMarginWereKept) {
    constexpr int kW = 9, kH = 7, kPad = 3;
    auto figure = [](int x, int y) -> Px {
        // The figure touches every side of its box, columns 2..6 and rows 1..5.
        const bool in = x >= 2 && x <= 6 && y >= 1 && y <= 5 && (x + y) % 3 != 0;
        if (!in) return {77, 11, 200, 0};  // clear, whatever its colour
        return {40 * x, 255 - 30 * y, 90, 40 + 18 * (x + y)};
    };
    auto make = [&](int pad) {
        auto img = std::make_shared<Image>();
        img->width = kW + 2 * pad;
        img->height = kH + 2 * pad;
        for (int y = 0; y < img->height; ++y) {
            for (int x = 0; x < img->width; ++x) {
                const Px p = figure(x - pad, y - pad);
                img->pixels.insert(img->pixels.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), uint8_t(p.a)});
            }
        }
        return img;
    };
    auto draw = [](const ImagePtr& img, const AffineTransform& toScreen) {
        DrawList list;
        list.width = list.height = 64;
        DrawCommand c;
        c.quad.texture = img;
        c.quad.source = Rect{0, 0, float(img->width), float(img->height)};
        c.quad.toScreen = toScreen;
        c.quad.color = Color::White();
        list.commands.push_back(c);
        SoftwareRenderer r;
        r.Render(list);
        return r.Target();
    };

    const ImagePtr tight = make(0), wide = make(kPad);
    const Image exact = draw(tight, AffineTransform::Translate({5, 6}) * AffineTransform::Scale({kW, kH}));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Px want = figure(x, y), got = At(exact, 5 + x, 6 + y);
            auto over = [&](int v) { return int(std::lround(v * want.a / 255.0)); };  // over black
            EXPECT_EQ(got.r, over(want.r)) << x << "," << y;
            EXPECT_EQ(got.g, over(want.g)) << x << "," << y;
            EXPECT_EQ(got.b, over(want.b)) << x << "," << y;
        }
    }

    const AffineTransform place = AffineTransform::Translate({32, 30}) * AffineTransform::Rotate(27.0f) *
                                  AffineTransform::Scale({3.5f, 3.5f}) * AffineTransform::Translate({-4.5f, -3.5f});
    const Image turned = draw(tight, place * AffineTransform::Scale({kW, kH}));
    const Image fromWide = draw(wide, place * AffineTransform::Translate({-kPad, -kPad}) *
                                          AffineTransform::Scale({kW + 2 * kPad, kH + 2 * kPad}));
    int lit = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Px a = At(turned, x, y), b = At(fromWide, x, y);
            // Both map texels to the same places; the two maps' rounding may move a weight by one.
            EXPECT_NEAR(a.r, b.r, 1) << x << "," << y;
            EXPECT_NEAR(a.g, b.g, 1) << x << "," << y;
            EXPECT_NEAR(a.b, b.b, 1) << x << "," << y;
            lit += a.g > 0;
        }
    }
    EXPECT_GT(lit, 100);  // the figure was drawn at all
}

TEST_F(Render, GradeAppliesOnlyBelowTheVolume) {
    auto& stage = canvas->Add<ImageElement>();
    stage.Place({0, 0}, {0, 0}, {50, 100});
    stage.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
    auto& volume = canvas->Add<PostProcessVolume>();
    PostProcessProfile grey;
    grey.saturation = -1.0f;
    volume.SetProfile(grey);
    auto& ui = canvas->Add<ImageElement>();
    ui.Place({0, 0}, {50, 0}, {50, 100});
    ui.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
    volume.SetWeight(1.0f);
    Image img = Draw();
    EXPECT_EQ(At(img, 20, 50).r, At(img, 20, 50).g);  // graded: grey
    EXPECT_EQ(At(img, 70, 50).r, 255);                // drawn after the volume: untouched
    EXPECT_EQ(At(img, 70, 50).g, 0);
    volume.SetWeight(0.5f);
    img = Draw();
    EXPECT_GT(At(img, 20, 50).r, At(img, 20, 50).g);
    EXPECT_GT(At(img, 20, 50).g, 0);
}

// Between bars only the stage is graded (a grade that lifts black leaves the bars black), and
// its vignette is the stage's own.
TEST(Grade, BetweenBarsOnlyTheStageIsGraded) {
    auto canvas = std::make_shared<Canvas>("c", Vec2{100, 100}, StageFit::KeepAspect);
    canvas->SetScreenSize(200, 100);
    auto& stage = canvas->Add<ImageElement>();
    stage.Stretch();
    auto& volume = canvas->Add<PostProcessVolume>();
    PostProcessProfile flat;
    flat.contrast = -1.0f;
    flat.vignette = 1.0f;
    volume.SetProfile(flat);
    volume.SetWeight(1.0f);
    DrawList list;
    list.width = 200;
    list.height = 100;
    canvas->BuildDrawList(list);
    SoftwareRenderer r;
    r.Render(list);
    const Image& img = r.Target();
    EXPECT_EQ(At(img, 10, 50).r, 0);
    EXPECT_EQ(At(img, 190, 50).r, 0);
    EXPECT_GT(At(img, 100, 50).r, 0);
    // The middle of the stage's left edge and of its top edge lie as far from its middle.
    EXPECT_EQ(At(img, 51, 50).r, At(img, 100, 1).r);
    EXPECT_LT(At(img, 51, 50).r, At(img, 100, 50).r);
}

// A frame is graded with the profile's steps folded into one transform; it must grade like
// the steps taken one by one, for every step and their mixes.
TEST(Grade, FoldedTransformGradesLikeTheStepsOneByOne) {
    auto profile = [](float exposure, float contrast, float saturation, float temperature, float fr, float fb,
                      float vignette) {
        PostProcessProfile p;
        p.exposure = exposure;
        p.contrast = contrast;
        p.saturation = saturation;
        p.temperature = temperature;
        p.filterR = fr;
        p.filterB = fb;
        p.vignette = vignette;
        return p;
    };
    const PostProcessProfile profiles[] = {
        profile(0, 0, 0, 0, 1, 1, 0),
        profile(1.0f, 0, 0, 0, 1, 1, 0),
        profile(0, 0.4f, 0, 0, 1, 1, 0),
        profile(0, 0, -1.0f, 0, 1, 1, 0),
        profile(0, 0, 0.7f, 0, 1, 1, 0),
        profile(0, 0, 0, 0.8f, 1, 1, 0),
        profile(0, 0, 0, 0, 0.8f, 1.2f, 0),
        profile(0, 0, 0, 0, 1, 1, 0.9f),
        profile(-0.5f, 0.3f, -0.4f, -0.6f, 0.9f, 1.1f, 0.5f),
    };
    const float colours[][3] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0.2f, 0.6f, 0.9f}, {0.5f, 0.5f, 0.5f}};
    const float places[][2] = {{0.5f, 0.5f}, {0.02f, 0.03f}, {0.9f, 0.4f}};
    for (const PostProcessProfile& p : profiles) {
        const PostProcessProfile::ColorTransform t = p.Folded();
        for (const auto& c : colours) {
            for (const auto& at : places) {
                float r = c[0], g = c[1], b = c[2];
                p.Apply(r, g, b, at[0], at[1]);
                const float k = p.VignetteFactor(at[0], at[1]);
                const float folded[3] = {
                    std::clamp((t.m[0][0] * c[0] + t.m[0][1] * c[1] + t.m[0][2] * c[2] + t.m[0][3]) * k, 0.0f, 1.0f),
                    std::clamp((t.m[1][0] * c[0] + t.m[1][1] * c[1] + t.m[1][2] * c[2] + t.m[1][3]) * k, 0.0f, 1.0f),
                    std::clamp((t.m[2][0] * c[0] + t.m[2][1] * c[1] + t.m[2][2] * c[2] + t.m[2][3]) * k, 0.0f, 1.0f)};
                SCOPED_TRACE(testing::Message()
                             << "exposure " << p.exposure << " contrast " << p.contrast << " saturation "
                             << p.saturation << " temperature " << p.temperature << " vignette " << p.vignette
                             << " colour " << c[0] << "," << c[1] << "," << c[2] << " at " << at[0] << "," << at[1]);
                EXPECT_NEAR(folded[0], r, 1e-5f);
                EXPECT_NEAR(folded[1], g, 1e-5f);
                EXPECT_NEAR(folded[2], b, 1e-5f);
            }
        }
    }
}

// The grade of a whole picture (the SDL back end's path), split in bands of rows: every row,
// band edges included, lands within one step of the profile's own result.
TEST(Grade, WholePictureIsGradedInEveryBand) {
    Image img;
    img.width = 7;
    img.height = 1000;
    img.pixels.resize(size_t(img.width) * size_t(img.height) * 4);
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint8_t((i * 37) % 256);
    const Image before = img;
    DrawGrade grade;
    grade.profile.saturation = -0.5f;
    grade.profile.contrast = 0.3f;
    grade.profile.vignette = 0.8f;
    grade.weight = 0.75f;
    SoftwareRenderer::ApplyGrade(img, grade);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const Px o = At(before, x, y), n = At(img, x, y);
            float r = o.r / 255.0f, g = o.g / 255.0f, b = o.b / 255.0f;
            grade.profile.Apply(r, g, b, (x + 0.5f) / img.width, (y + 0.5f) / img.height);
            const float w = grade.weight;
            ASSERT_NEAR(n.r, (o.r / 255.0f + (r - o.r / 255.0f) * w) * 255.0f, 1.0f) << x << "," << y;
            ASSERT_NEAR(n.g, (o.g / 255.0f + (g - o.g / 255.0f) * w) * 255.0f, 1.0f) << x << "," << y;
            ASSERT_NEAR(n.b, (o.b / 255.0f + (b - o.b / 255.0f) * w) * 255.0f, 1.0f) << x << "," << y;
            ASSERT_EQ(n.a, o.a);
        }
    }
}

TEST(Particles, BuiltInEffectsLoadAndRunTheSameWithTheSameSeed) {
    const ParticleLibrary& lib = ParticleLibrary::BuiltIn();
    for (const char* name : {"snow", "rain", "sparks", "petals"}) EXPECT_NE(lib.Find(name), nullptr) << name;
    auto a = lib.Create("sparks");
    auto b = lib.Create("sparks");
    ASSERT_TRUE(a && b);
    a->SetSeed(7);
    b->SetSeed(7);
    a->Simulate(1.0f);
    b->Simulate(1.0f);
    EXPECT_GT(a->ParticleCount(), 20u);
    EXPECT_EQ(a->ParticleCount(), b->ParticleCount());
    auto ca = std::make_shared<Canvas>(), cb = std::make_shared<Canvas>();
    ca->Adopt(a);
    cb->Adopt(b);
    DrawList la, lb;
    ca->BuildDrawList(la);
    cb->BuildDrawList(lb);
    ASSERT_EQ(la.commands.size(), lb.commands.size());
    for (size_t i = 0; i < la.commands.size(); ++i) {
        EXPECT_FLOAT_EQ(la.commands[i].quad.toScreen.tx, lb.commands[i].quad.toScreen.tx);
    }
}

TEST(Particles, StoppedEffectEmitsNoMoreAndDiesOut) {
    ParticleEffectDescription d;
    d.name = "test";
    d.emissionRate = 100;
    d.lifetimeMin = d.lifetimeMax = 0.5f;
    ParticleEffect fx(d);
    fx.Simulate(0.25f);
    const size_t alive = fx.ParticleCount();
    EXPECT_NEAR(double(alive), 25.0, 2.0);
    fx.Stop();
    fx.Simulate(0.1f);
    EXPECT_LE(fx.ParticleCount(), alive);
    EXPECT_TRUE(fx.IsAlive());
    fx.Simulate(0.5f);
    EXPECT_EQ(fx.ParticleCount(), 0u);
    EXPECT_FALSE(fx.IsAlive());
    fx.Play();
    fx.Simulate(0.1f);
    EXPECT_GT(fx.ParticleCount(), 0u);
    fx.Stop(ParticleEffect::StopMode::Clear);
    EXPECT_EQ(fx.ParticleCount(), 0u);
}

}  // namespace
}  // namespace lumen
