/*
 * Builds a scene that shows the interface toolkit at work, with pictures computed pixel by pixel.
 * BuildUiDemo lays out the elements and hands the moving ones to two scene objects: Fit keeps the
 * scroll content as tall as its list, and DemoController turns a picture, fades the colour grade
 * and clears finished sparks. A button press changes the count and the fade's target and starts a
 * burst; later updates carry the fade on. Both objects hold plain references, so the elements must
 * live as long as they do.
 */
#include "ui_demo_scene.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/frame_time.h"
#include "platform/ui/image_element.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/particle_library.h"
#include "platform/ui/post_process_volume.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_registry.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_element.h"

namespace lumen {
namespace {

// --- [Pictures made in code] --------------------------------------------------------------

ImagePtr Gradient(int w, int h, Color top, Color bottom) {
    auto img = std::make_shared<Image>();
    img->width = w;
    img->height = h;
    img->pixels.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        // Runs from 0 in the top row to 1 in the bottom one, so h must be at least 2: a single row
        // would divide zero by zero. With 256 rows, row 255 gives exactly 1.
        const float t = float(y) / float(h - 1);
        const Color c = Color::Lerp(top, bottom, t);
        for (int x = 0; x < w; ++x) {
            // Rows follow each other without padding, four bytes to a pixel, so pixel (x, y)
            // starts at (y * w + x) * 4.
            uint8_t* p = img->pixels.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            p[0] = uint8_t(c.r * 255);
            p[1] = uint8_t(c.g * 255);
            p[2] = uint8_t(c.b * 255);
            p[3] = uint8_t(c.a * 255);
        }
    }
    return img;
}

/// White rounded rectangle, drawn sliced so its corners keep their shape at any size.
ImagePtr RoundedTile(int size, float radius) {
    auto img = std::make_shared<Image>();
    img->width = img->height = size;
    img->pixels.resize(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The pixel's centre is clamped to the inner rectangle that lies one radius in from
            // each side, which gives the nearest point of that rectangle. The radius may be at
            // most half the size, or the clamp's bounds would cross.
            const float cx = std::clamp(float(x) + 0.5f, radius, size - radius);
            const float cy = std::clamp(float(y) + 0.5f, radius, size - radius);
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            // Full inside, zero outside, with a ramp one pixel wide across the edge to smooth it.
            // For size 64 and radius 22, the corner pixel is about 30.4 from (22, 22) and gets 0,
            // while the middle of a side is 21.5 away and gets 1.
            const float a = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            uint8_t* p = img->pixels.data() + (size_t(y) * size_t(size) + size_t(x)) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(a * 255);
        }
    }
    return img;
}

/// A small landscape: sky, sun and hills, so tint and rotation are easy to see.
ImagePtr Landscape(int w, int h) {
    auto img = std::make_shared<Image>();
    img->width = w;
    img->height = h;
    img->pixels.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float u = float(x) / float(w), v = float(y) / float(h);
            Color c = Color::Lerp({0.55f, 0.78f, 0.98f}, {0.98f, 0.86f, 0.72f}, v);
            // The distance is taken in fractions of the picture, so the sun is round only in a
            // square one: at 160 by 120 it reaches 19.2 pixels sideways and 14.4 up and down.
            if (std::hypot(u - 0.7f, v - 0.3f) < 0.12f) c = {1.0f, 0.93f, 0.55f};
            const float hill1 = 0.68f + 0.08f * std::sin(u * 6.5f);
            const float hill2 = 0.78f + 0.06f * std::sin(u * 9.0f + 1.3f);
            // v grows downwards and later tests overwrite earlier ones, so the second, darker hill
            // covers the first wherever they overlap.
            if (v > hill1) c = {0.33f, 0.62f, 0.35f};
            if (v > hill2) c = {0.22f, 0.47f, 0.27f};
            uint8_t* p = img->pixels.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            p[0] = uint8_t(c.r * 255);
            p[1] = uint8_t(c.g * 255);
            p[2] = uint8_t(c.b * 255);
            p[3] = 255;
        }
    }
    return img;
}

ImageElement& Panel(Element& parent, const ImagePtr& tile, Color color) {
    auto& panel = parent.Add<ImageElement>(tile);
    // The slices are wider than the 22-pixel corner radius of the tile used here, so the curves
    // stay whole inside the unstretched corners.
    panel.SetSlices(24, 24, 24, 24);
    panel.SetColor(color);
    return panel;
}

TextElement& Label(Element& parent, const std::string& text, float size,
                   HorizontalAlignment h = HorizontalAlignment::Center) {
    auto& t = parent.Add<TextElement>(text, size);
    t.SetAlignment(h, VerticalAlignment::Middle);
    return t;
}

// --- [The scene] --------------------------------------------------------------------------

/// Counts the button's presses and flips the colour grade; turns the rotated picture.
class DemoController : public SceneObject {
public:
    DemoController(ImageElement& spinner, TextElement& counter, PostProcessVolume& volume, Element& button)
        : spinner_(spinner), counter_(counter), volume_(volume), button_(button) {}

    void Pressed() {
        ++presses_;
        counter_.SetText("Нажатий: <b>" + std::to_string(presses_) + "</b>");
        // The target flips between 0 and 1; Update moves the weight towards it, so a press in the
        // middle of a fade turns it round from where it is.
        gradeTarget_ = gradeTarget_ > 0.5f ? 0.0f : 1.0f;
        // A burst of sparks from the button, gone once its particles are.
        if (const auto* d = ParticleLibrary::BuiltIn().Find("sparks")) {
            // A copy is changed, so the library's own looping description stays as it was.
            ParticleEffectDescription burst = *d;
            burst.looping = false;
            burst.duration = 0.1f;
            burst.burst = 40;
            auto fx = std::make_shared<ParticleEffect>(burst);
            // Seeding with the press count makes successive bursts differ while the same press
            // gets the same seed in every run.
            fx->SetSeed(uint32_t(presses_));
            fx->Place({0.5f, 0.5f}, {0, 0}, {40, 40});
            button_.Adopt(fx);
            // Kept here as well as under the button, so that Update can tell when the burst is
            // over.
            bursts_.push_back(fx);
        }
    }

    void Update(const FrameTime& time) override {
        // Swings between 5 and 25 around the starting angle of 15, one full swing in about 4.2
        // seconds.
        spinner_.SetRotation(15.0f + 10.0f * float(std::sin(time.time * 1.5)));
        const float w = volume_.Weight();
        const float step = time.deltaTime * 2.0f;
        // The weight changes by 2 per second, so a full fade takes half a second. The min and max
        // stop it on the target instead of letting a long frame overshoot.
        volume_.SetWeight(w < gradeTarget_ ? std::min(gradeTarget_, w + step) : std::max(gradeTarget_, w - step));
        // The predicate also cleans up: a burst without live particles is destroyed first and then
        // dropped from the list.
        std::erase_if(bursts_, [](const std::shared_ptr<ParticleEffect>& fx) {
            if (fx->IsAlive()) return false;
            fx->Destroy();
            return true;
        });
    }

private:
    ImageElement& spinner_;
    TextElement& counter_;
    PostProcessVolume& volume_;
    Element& button_;
    std::vector<std::shared_ptr<ParticleEffect>> bursts_;
    int presses_ = 0;
    float gradeTarget_ = 0.0f;
};

void BuildUiDemo(Scene& scene) {
    Canvas& root = scene.Root();
    // One white tile serves the panels, the rows and the button; each gives it a colour of its
    // own.
    const ImagePtr tile = RoundedTile(64, 22.0f);

    // Stage: sky, snow, then the colour grade (the interface below it stays ungraded).
    auto& sky = root.Add<ImageElement>(Gradient(8, 256, {0.13f, 0.16f, 0.33f}, {0.45f, 0.33f, 0.52f}));
    // The gradient is only 8 pixels wide because its columns are all alike; stretching fills the
    // screen.
    sky.Stretch();
    sky.SetName("Sky");
    if (auto snow = ParticleLibrary::BuiltIn().Create("snow")) {
        snow->Stretch();
        root.Adopt(snow);
    }
    auto& volume = root.Add<PostProcessVolume>();
    if (auto it = PostProcessVolume::BuiltInProfiles().find("night");
        it != PostProcessVolume::BuiltInProfiles().end()) {
        volume.SetProfile(it->second);
    }

    // Title.
    auto& title = Label(root, "<b>Люмен</b> · интерфейс", 76);
    title.Place({0.5f, 1.0f}, {0, -70}, {1000, 110});

    // Pictures: tinted, half transparent, rotated.
    const ImagePtr picture = Landscape(160, 120);
    const char* captions[] = {"оттенок", "прозрачность", "поворот"};
    ImageElement* spinner = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto& frame = Panel(root, tile, {1, 1, 1, 0.16f});
        // The columns stand at -330, 0 and 330; with frames 300 wide this leaves gaps of 30.
        frame.Place({0.5f, 1.0f}, {float(i - 1) * 330.0f, -260}, {300, 300});
        frame.SetPivot({0.5f, 1.0f});
        auto& img = frame.Add<ImageElement>(picture);
        img.Place({0.5f, 1.0f}, {0, -24}, {252, 189});
        img.SetPivot({0.5f, 0.5f});
        // The pivot is now the picture's centre, so that it turns about its middle. Moving it down
        // by half the height, 189 / 2 = 94.5, keeps the top edge 24 below the frame's.
        img.SetAnchoredPosition({0, -24 - 94.5f});
        if (i == 0) img.SetColor({1.0f, 0.55f, 0.55f, 1.0f});
        if (i == 1) img.SetOpacity(0.45f);
        if (i == 2) {
            img.SetRotation(15.0f);
            // The last pass always sets this, so the pointer can be dereferenced when the
            // controller is made.
            spinner = &img;
        }
        auto& cap = Label(frame, captions[i], 34);
        cap.Place({0.5f, 0.0f}, {0, 18}, {280, 50});
        cap.SetColor({0.92f, 0.92f, 1.0f, 1.0f});
    }

    // Rich text with inline sprites, wrapped in its box.
    auto& textPanel = Panel(root, tile, {0.05f, 0.06f, 0.12f, 0.72f});
    textPanel.Place({0.5f, 1.0f}, {0, -610}, {980, 330});
    textPanel.SetPivot({0.5f, 1.0f});
    auto& rich = textPanel.Add<TextElement>(
        "Добро пожаловать в <b>Люмен</b>! У вас <color=#FFD54A>250</color> <sprite name=\"coins\"> монет и "
        "<color=#FF8A80>3</color> <sprite name=ticket> билета. Длинная строка переносится по словам, чтобы "
        "поместиться в рамку, а <i>курсив</i> и <color=#80D8FF>цвет</color> задаются тегами.",
        44);
    rich.Stretch(36);
    rich.SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    rich.SetLineSpacing(1.1f);

    // A button and its counter.
    auto& button = root.Add<Button>();
    button.SetImage(tile);
    button.SetSlices(24, 24, 24, 24);
    button.SetColor({0.98f, 0.55f, 0.25f, 1.0f});
    button.Place({0.5f, 1.0f}, {-230, -1000}, {440, 130});
    button.SetPivot({0.5f, 1.0f});
    button.SetName("PressButton");
    auto& buttonLabel = Label(button, "Нажми меня", 48);
    buttonLabel.Stretch();
    auto& counter = Label(root, "Нажатий: <b>0</b>", 44, HorizontalAlignment::Left);
    counter.Place({0.5f, 1.0f}, {60, -1000}, {440, 130});
    // With the pivot on the left edge the counter's box starts at 60, clear of the button to its
    // left.
    counter.SetPivot({0.0f, 1.0f});
    counter.SetName("Counter");

    // A scroll view with a list of episodes.
    auto& listFrame = Panel(root, tile, {0.05f, 0.06f, 0.12f, 0.72f});
    listFrame.Place({0.5f, 0.0f}, {0, 90}, {980, 640});
    listFrame.SetPivot({0.5f, 0.0f});
    auto& scroll = listFrame.Add<ScrollView>();
    scroll.Stretch(20);
    scroll.SetName("List");
    auto& list = scroll.Content().Add<LayoutGroup>(LayoutAxis::Vertical);
    // Anchored along the top edge, the list takes the content's width and grows downwards from
    // there.
    list.SetAnchors({0, 1}, {1, 1});
    list.SetPivot({0.5f, 1.0f});
    list.SetOffsets({0, 0}, {0, 0});
    list.SetSpacing(14);
    list.SetFitContent(true);
    list.SetPadding({10, 10, 10, 10});
    // Fourteen rows of 110, thirteen gaps of 14 and 20 of padding come to 1742, far more than the
    // frame's 640, so there is something to scroll.
    for (int i = 1; i <= 14; ++i) {
        auto& row = Panel(list, tile, i % 2 ? Color{0.35f, 0.42f, 0.85f, 0.85f} : Color{0.55f, 0.36f, 0.78f, 0.85f});
        row.SetSizeDelta({100, 110});
        auto& name = Label(row, "Эпизод " + std::to_string(i), 42, HorizontalAlignment::Left);
        name.Stretch(30);
        auto& price = Label(row, std::to_string(i * 5) + " <sprite name=\"coins\">", 40, HorizontalAlignment::Right);
        price.Stretch(30);
    }
    // The list's content follows the layout's height.
    struct Fit : SceneObject {
        ScrollView& view;
        LayoutGroup& group;
        Fit(ScrollView& v, LayoutGroup& g) : view(v), group(g) {}
        void Update(const FrameTime&) override {
            // The layout is rebuilt before its size is read, or the content would take over a
            // height from before the latest change.
            LayoutRebuild(group);
            Vec2 s = view.Content().Size();
            s.y = group.Size().y;
            view.Content().SetSize(s);
        }
    };
    scene.Add<Fit>(scroll, list);

    auto& controller = scene.Add<DemoController>(*spinner, counter, volume, button);
    // The listener holds a reference to the controller, which must therefore still exist whenever
    // the button can be pressed.
    button.AddListener([&controller] { controller.Pressed(); });
}

}  // namespace

void RegisterUiDemoScene() { RegisterScene("ui-demo", BuildUiDemo); }

}  // namespace lumen
