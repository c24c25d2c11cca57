// Element transforms, anchors, opacity groups, visibility and clipping.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image_element.h"
#include "platform/ui/software_renderer.h"

namespace lumen {
namespace {

// Checks the element tree by its geometry, its hit tests and the pixels it draws. Tests build a
// small canvas, place elements in it and compare world positions with values worked out by hand;
// where drawing matters, Draw turns the tree into a draw list, renders it in software and Red
// reads single pixels back. Canvas units have y pointing up while pictures and screen pixels count
// rows from the top. Later parts cover sprites, layout groups, animator clips and how a canvas
// fits screens of other shapes. This tolerance is for the vector comparisons in ExpectNear.
constexpr float kEps = 1e-3f;

void ExpectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
}

// One way of anchoring a child. Its size is the parent's size times (anchorMax - anchorMin), plus
// sizeDelta; its pivot then lies at anchoredPosition from the matching point between the anchors.
struct AnchorCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vec2 expectedSize;
    Vec2 expectedLowerLeft;  // world, parent 1000 x 500 with its lower-left corner at (100, 200)
};

class Anchors : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(Anchors, PlaceTheRectangleInItsParent) {
    const AnchorCase& c = GetParam();
    auto canvas = std::make_shared<Canvas>();
    auto& parent = canvas->Add<Element>();
    // Anchored at the lower-left corner of the canvas, so the parent spans (100, 200) to (1100,
    // 700) in the world; the expected corners in the table count on these numbers.
    parent.Place({0, 0}, {100, 200}, {1000, 500});
    auto& child = parent.Add<Element>();
    child.SetAnchors(c.anchorMin, c.anchorMax);
    child.SetPivot(c.pivot);
    child.SetAnchoredPosition(c.anchoredPosition);
    child.SetSizeDelta(c.sizeDelta);
    ExpectNear(child.Size(), c.expectedSize);
    ExpectNear(child.WorldCorners()[0], c.expectedLowerLeft);
    // Corner 0 is the lower left and corner 2 the one opposite, so the two together pin down both
    // position and extent of an unrotated rectangle.
    ExpectNear(child.WorldCorners()[2], c.expectedLowerLeft + c.expectedSize);
}

// Worked for stretchBoth: the size is 1000 - 40 by 500 - 20 = 960 x 480; the pivot sits at the
// parent's centre (600, 450), so the lower-left corner is (600 - 480, 450 - 240) = (120, 210). For
// topLeftPivot the anchor is (100, 700), the pivot (110, 680), and the lower edge 100 below it at
// 580.
INSTANTIATE_TEST_SUITE_P(
    Cases, Anchors,
    ::testing::Values(
        AnchorCase{"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {200, 100}, {500, 400}},
        AnchorCase{"topLeftPivot", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {200, 100}, {200, 100}, {110, 580}},
        AnchorCase{"stretchBoth", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {960, 480}, {120, 210}},
        AnchorCase{"stretchWidthAtBottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 80}, {1000, 80}, {100, 230}},
        AnchorCase{"rightEdgeOffset", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-50, 0}, {100, 100}, {100, 100}, {950, 400}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ElementTransforms, RotationAndScaleCompose) {
    auto canvas = std::make_shared<Canvas>();
    auto& parent = canvas->Add<Element>();
    parent.Place({0, 0}, {500, 500}, {200, 200});
    // With the pivot in the middle, the child's centre anchor coincides with the parent's world
    // position, so the child's distance from it comes from its own offset of (10, 0) alone.
    parent.SetPivot({0.5f, 0.5f});
    parent.SetRotation(90.0f);
    parent.SetScale(2.0f);
    auto& child = parent.Add<Element>();
    child.Place({0.5f, 0.5f}, {10, 0}, {20, 20});
    child.SetPivot({0.5f, 0.5f});
    // Ten units along the parent's x: twice as long, turned to point up.
    ExpectNear(child.WorldPosition(), parent.WorldPosition() + Vec2{0, 20});
    // World position round trip through a rotated, scaled parent.
    child.SetWorldPosition({300, 700});
    // Setting a world position has to undo the parent's turn and scale to find the anchored
    // position that leads back to this point.
    ExpectNear(child.WorldPosition(), {300, 700});
    ExpectNear(child.WorldToLocal(child.LocalToWorld(Vec2{3, 4})), {3, 4});
    // The child has no scale of its own; the 2 is the parent's, and the quarter turn leaves it
    // unchanged.
    ExpectNear(child.WorldScale(), {2, 2});
}

TEST(ElementTransforms, AdoptKeepsWorldPositionWhenAsked) {
    auto canvas = std::make_shared<Canvas>();
    auto& a = canvas->Add<Element>();
    a.Place({0, 0}, {100, 100}, {50, 50});
    auto& b = canvas->Add<Element>();
    b.Place({0, 0}, {600, 900}, {50, 50});
    b.SetScale(3.0f);
    auto& moving = a.Add<Element>();
    // Read before the move, because b has another place and three times the scale: the stored
    // local placement has to change for the world position to stay.
    const Vec2 before = moving.WorldPosition();
    // Adopt is given a shared pointer, which keeps the element alive while it passes from one
    // parent to the other.
    b.Adopt(moving.weak_from_this().lock(), -1, Element::Placement::KeepWorld);
    EXPECT_EQ(moving.Parent(), &b);
    ExpectNear(moving.WorldPosition(), before);
}

TEST(ElementTree, FindSiblingOrderAndDestroy) {
    auto canvas = std::make_shared<Canvas>();
    auto& panel = canvas->Add<Element>("Panel");
    auto& first = panel.Add<Element>("First");
    panel.Add<Element>("Second").Add<Element>("Deep");
    // Paths are names joined by slashes, followed one child level at a time from the canvas; a
    // step that finds no child yields null, as the next line shows.
    EXPECT_EQ(canvas->Find("Panel/Second/Deep")->Name(), "Deep");
    EXPECT_EQ(canvas->Find("Panel/Missing"), nullptr);
    first.SetAsLastSibling();
    EXPECT_EQ(panel.Children().back()->Name(), "First");
    EXPECT_EQ(first.GetCanvas(), canvas.get());
    // A weak pointer sees the element's end without prolonging it. After Destroy the reference
    // `first` dangles, so only `watch` may be asked.
    std::weak_ptr<Element> watch = first.weak_from_this();
    first.Destroy();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(panel.Children().size(), 1u);
}

// --- Opacity groups, visibility and clipping, seen in pixels and hit tests ---------------

Image Draw(Canvas& canvas) {
    DrawList list;
    list.width = canvas.ScreenWidth();
    list.height = canvas.ScreenHeight();
    canvas.BuildDrawList(list);
    SoftwareRenderer r;
    r.Render(list);
    return r.Target();
}

// Red byte of one pixel, with four bytes to a pixel and rows counted from the top. In a picture
// 100 wide, x = 20 and y = 50 give byte (50 * 100 + 20) * 4 = 20080. Coordinates aren't checked,
// so they must lie inside the picture.
int Red(const Image& img, int x, int yFromTop) {
    return img.pixels[(size_t(yFromTop) * size_t(img.width) + size_t(x)) * 4];
}

TEST(OpacityGroups, MultiplyDownTheTreeUnlessIgnored) {
    auto canvas = std::make_shared<Canvas>("c", Vec2{100, 100});
    canvas->SetScreenSize(100, 100);
    auto& outer = canvas->Add<Element>();
    outer.Stretch();
    outer.SetGroupAlpha(0.5f);
    auto& inner = outer.Add<Element>();
    inner.Stretch();
    inner.SetGroupAlpha(0.5f);
    auto& quarter = inner.Add<ImageElement>();
    quarter.Place({0, 0}, {0, 0}, {50, 100});
    auto& independent = inner.Add<ImageElement>();
    independent.Place({0, 0}, {50, 0}, {50, 100});
    // Cuts this element off from both groups above it, leaving only its own alpha of 1; `quarter`
    // gets 0.5 * 0.5 = 0.25, which is 63.75 of 255 in the picture.
    independent.Group().ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(quarter.EffectiveGroupAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(independent.EffectiveGroupAlpha(), 1.0f);
    const Image img = Draw(*canvas);
    EXPECT_NEAR(Red(img, 20, 50), 64, 1);   // white at a quarter over black
    EXPECT_NEAR(Red(img, 80, 50), 255, 1);  // its own group, whole
    outer.SetGroupAlpha(0.0f);              // nothing under a fully transparent group is drawn
    EXPECT_EQ(Red(Draw(*canvas), 20, 50), 0);
}

TEST(OpacityGroups, ControlInteractionAndInput) {
    auto canvas = std::make_shared<Canvas>("c", Vec2{100, 100});
    auto& group = canvas->Add<Element>();
    group.Stretch();
    auto& button = group.Add<Button>();
    button.Stretch();
    EXPECT_TRUE(button.IsInteractive());
    EXPECT_EQ(canvas->HitTest({50, 50}).get(), &button);
    // The flag is set on the group, not on the button: a control has to ask its ancestors too, and
    // Click reports the refusal by returning false.
    group.Group().interactable = false;
    EXPECT_FALSE(button.IsInteractive());
    EXPECT_FALSE(button.Click());
    // Restored before the next flag is switched off, so that the missing hit below can only come
    // from blocksInput.
    group.Group().interactable = true;
    group.Group().blocksInput = false;
    EXPECT_EQ(canvas->HitTest({50, 50}), nullptr);
}

TEST(Visibility, HiddenParentsHideAndUnhitTheirChildren) {
    auto canvas = std::make_shared<Canvas>("c", Vec2{100, 100});
    canvas->SetScreenSize(100, 100);
    auto& parent = canvas->Add<Element>();
    parent.Stretch();
    auto& image = parent.Add<ImageElement>();
    image.Stretch();
    // Drawn once while visible, so that the black pixel after hiding is known to come from the
    // hidden parent.
    EXPECT_EQ(Red(Draw(*canvas), 50, 50), 255);
    parent.SetVisible(false);
    EXPECT_FALSE(image.VisibleInHierarchy());
    EXPECT_EQ(Red(Draw(*canvas), 50, 50), 0);
    EXPECT_EQ(canvas->HitTest({50, 50}), nullptr);
}

TEST(Clipping, CutsChildrenToTheParentsRectangle) {
    auto canvas = std::make_shared<Canvas>("c", Vec2{100, 100});
    canvas->SetScreenSize(100, 100);
    auto& viewport = canvas->Add<Element>();
    viewport.Place({0, 0}, {0, 0}, {50, 100});
    viewport.SetClipsChildren(true);
    auto& wide = viewport.Add<ImageElement>();
    wide.Place({0, 0}, {0, 0}, {100, 100});
    const Image img = Draw(*canvas);
    // The clip edge is at x = 50: pixel 49 is the last one inside, pixel 50 the first one outside.
    EXPECT_EQ(Red(img, 49, 50), 255);
    EXPECT_EQ(Red(img, 50, 50), 0);
    EXPECT_EQ(canvas->HitTest({25, 50}).get(), &wide);
    // This point lies within the image's own rectangle, 100 wide, but outside the viewport: hit
    // tests obey the clip just as drawing does.
    EXPECT_EQ(canvas->HitTest({75, 50}), nullptr);
}

}  // namespace
}  // namespace lumen

#include "platform/ui/animator.h"
#include "platform/ui/frame_time.h"
#include "platform/ui/layout_group.h"

namespace lumen {
namespace {

TEST(Sprites, NativeSizeFollowsPixelsPerUnitAndPivotFollowsTheSprite) {
    auto picture = std::make_shared<Image>();
    picture->width = 200;
    picture->height = 100;
    picture->pixels.assign(200 * 100 * 4, 255);
    auto sprite = std::make_shared<Sprite>();
    sprite->image = picture;
    // The sprite is a 100 x 80 part of the 200 x 100 picture, so its native size must follow the
    // part and not the picture: 100 * 100 / 50 = 200 wide and 80 * 100 / 50 = 160 high.
    sprite->x = 50;
    sprite->width = 100;
    sprite->height = 80;
    sprite->pixelsPerUnit = 50.0f;  // every pixel twice as large as at 100
    sprite->pivotX = 0.5f;
    sprite->pivotY = 0.0f;  // feet on the ground
    ImageElement image(sprite);
    image.SetNativeSize();
    image.SetPivotFromSprite();
    EXPECT_EQ(image.Size(), (Vec2{200, 160}));
    EXPECT_EQ(image.Pivot(), (Vec2{0.5f, 0.0f}));
    // The image behind a sprite is still the whole picture, shared and not cut out.
    EXPECT_EQ(image.GetImage(), picture);
}

TEST(Layouts, StackChildrenWithPaddingAndSpacingAndFitTheirHeight) {
    auto canvas = std::make_shared<Canvas>();
    auto& list = canvas->Add<LayoutGroup>(LayoutAxis::Vertical);
    list.Place({0, 1}, {0, 0}, {500, 10});
    // The horizontal paddings come first, then top (20) and bottom (30), as the expected positions
    // below show.
    list.SetPadding({10, 10, 20, 30});
    list.SetSpacing(5);
    // Makes the list take its height from its children, replacing the 10 it was placed with.
    list.SetFitContent(true);
    auto& a = list.Add<Element>();
    a.SetSizeDelta({100, 50});
    auto& hidden = list.Add<Element>();
    hidden.SetSizeDelta({100, 999});
    // A hidden child must count neither with its height of 999 nor with a gap of its own: only one
    // spacing of 5 remains between a and b.
    hidden.SetVisible(false);
    auto& b = list.Add<Element>();
    b.SetSizeDelta({100, 70});
    // Runs the layout at once, so sizes and positions can be read without an engine frame.
    LayoutRebuild(*canvas);
    EXPECT_FLOAT_EQ(list.Size().y, 20 + 50 + 5 + 70 + 30);
    // The width of 100 the child asked for gives way to the list's 500 less 10 on either side.
    EXPECT_FLOAT_EQ(a.Size().x, 480);  // stretched inside the padding
    const Rect top = list.WorldBounds();
    EXPECT_NEAR(a.WorldBounds().YMax(), top.YMax() - 20, 1e-3);
    EXPECT_NEAR(b.WorldBounds().YMax(), top.YMax() - 20 - 50 - 5, 1e-3);
    EXPECT_NEAR(b.WorldBounds().x, top.x + 10, 1e-3);
}

TEST(AnimatorTriggers, PlayNamedClipsAndAlternateDirections) {
    auto canvas = std::make_shared<Canvas>();
    auto& panel = canvas->Add<Element>();
    auto& animator = panel.Add<Animator>();
    AnimationClip slide;
    slide.duration = 1.0f;
    // Every other trigger plays the clip the opposite way, so one clip both shows and hides the
    // panel.
    slide.alternate = true;
    slide.tracks.push_back({AnimatedProperty::OffsetX, {{0, 0}, {1, 300}}, false});
    slide.tracks.push_back({AnimatedProperty::GroupAlpha, {{0, 0}, {1, 1}}, false});
    animator.AddClip("switch", slide);
    std::vector<std::string> finished;
    animator.Finished.Subscribe([&](const std::string& name) { finished.push_back(name); });
    // A name without a clip is refused by the return value; nothing starts.
    EXPECT_FALSE(animator.SetTrigger("unknown"));

    FrameTime step;
    step.deltaTime = 0.25f;
    ASSERT_TRUE(animator.SetTrigger("switch"));
    canvas->TickTree(step);
    // Linear between the keys: a quarter of the 1 s clip moves 0.25 * 300 = 75.
    EXPECT_FLOAT_EQ(panel.AnchoredPosition().x, 75);
    EXPECT_FLOAT_EQ(panel.GroupAlpha(), 0.25f);
    // Three more quarters bring the clip to exactly 1 s, where it holds its last key, stops and
    // reports its name once.
    for (int i = 0; i < 3; ++i) canvas->TickTree(step);
    EXPECT_FLOAT_EQ(panel.AnchoredPosition().x, 300);
    EXPECT_FALSE(animator.IsPlaying());
    EXPECT_EQ(finished, std::vector<std::string>{"switch"});
    ASSERT_TRUE(animator.SetTrigger("switch"));  // the second time backwards: hides again
    canvas->TickTree(step);
    // A quarter of the way back from 300: 300 - 75 = 225.
    EXPECT_FLOAT_EQ(panel.AnchoredPosition().x, 225);
    // Jumps to the end of the direction being played; backwards, that is the first key, with alpha
    // 0.
    animator.Finish();
    EXPECT_FLOAT_EQ(panel.GroupAlpha(), 0.0f);
}

}  // namespace
}  // namespace lumen

namespace lumen {
namespace {

struct ScreenCase {
    const char* name;
    int32_t width, height;
    float scale;
    Vec2 canvasSize;
};

class CanvasFit : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(CanvasFit, KeepsTheReferenceAreaAndGrowsAlongTheLongerSide) {
    const ScreenCase& c = GetParam();
    Canvas canvas;
    canvas.SetScreenSize(c.width, c.height);
    // The scale is the smaller of width / 1080 and height / 1920, so the whole reference area
    // fits. In landscape that is min(1.78, 0.5625) = 0.5625, and the canvas grows to 1920 / 0.5625
    // = 3413.33 units wide by 1920.
    EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-4);
    EXPECT_NEAR(canvas.Size().x, c.canvasSize.x, 0.01);
    EXPECT_NEAR(canvas.Size().y, c.canvasSize.y, 0.01);
    // Screen pixels (y down) and canvas units (y up) map both ways.
    const Vec2 topLeftPx{0, 0};
    // The first row of pixels is the top of the canvas, where y equals the canvas height.
    ExpectNear(canvas.ScreenToCanvas(topLeftPx), {0, c.canvasSize.y});
    ExpectNear(canvas.CanvasToScreen(canvas.ScreenToCanvas({37, 81})), {37, 81});
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasFit,
                         ::testing::Values(ScreenCase{"reference", 1080, 1920, 1.0f, {1080, 1920}},
                                           ScreenCase{"smallPortrait", 720, 1280, 2.0f / 3.0f, {1080, 1920}},
                                           ScreenCase{"tallPhone", 1080, 2400, 1.0f, {1080, 2400}},
                                           ScreenCase{"landscape", 1920, 1080, 0.5625f, {3413.33f, 1920}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace lumen

namespace lumen {
namespace {

// A canvas that keeps its shape: centred between bars, both mappings agree, nothing is drawn or
// hit on the bars. Sizes in pixels; the stage rectangle from the top-left corner.
TEST(CanvasKeepAspect, TheStageIsCentredBetweenBarsThatTakeNeitherPicturesNorPresses) {
    struct Case {
        const char* name;
        int32_t width, height;
        Rect stage;
    };
    // The bars share the spare room equally: 320 - 90 = 230 leaves 115 on either side, and 200 -
    // 160 = 40 leaves 20 above and below. The portrait screen has the stage's own shape and no
    // bars.
    const Case cases[] = {
        {"portrait", 90, 160, {0, 0, 90, 160}},
        {"landscape", 320, 160, {115, 0, 90, 160}},
        {"tall", 90, 200, {0, 20, 90, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas("c", {90, 160}, StageFit::KeepAspect);
        canvas.SetScreenSize(c.width, c.height);
        EXPECT_EQ(canvas.StageRect(), c.stage);
        // Unlike the fitting above, the canvas size stays the same on every screen; only the stage
        // moves.
        ExpectNear(canvas.Size(), {90, 160});
        ExpectNear(canvas.ScreenToCanvas({c.stage.x, c.stage.y}), {0, 160});
        ExpectNear(canvas.CanvasToScreen(canvas.ScreenToCanvas({c.stage.x + 37, c.stage.y + 81})),
                   {c.stage.x + 37, c.stage.y + 81});

        // A picture that reaches far beside the stage, and a button over all of it.
        auto& wide = canvas.Add<ImageElement>();
        // Centred and 900 wide, it reaches 405 units past either side of the stage, more than the
        // 115 of the landscape bars; only the stage's limit can keep them black.
        wide.Place({0.5f, 0.5f}, {0, 0}, {900, 160});
        auto& button = canvas.Add<Button>();
        button.Stretch();
        const Image img = Draw(canvas);
        EXPECT_EQ(Red(img, int(c.stage.x) + 1, c.height / 2), 255);
        // The button was added after the picture and lies on top of it, so it is the one hit.
        EXPECT_EQ(canvas.HitTest(canvas.ScreenToCanvas({c.stage.x + 1, float(c.height) / 2})).get(), &button);
        // Tested one pixel beyond the stage's edge, and only where this case has bars at the
        // sides.
        if (c.stage.x > 0) {
            EXPECT_EQ(Red(img, int(c.stage.x) - 1, c.height / 2), 0);
            EXPECT_EQ(canvas.HitTest(canvas.ScreenToCanvas({c.stage.x - 1, float(c.height) / 2})), nullptr);
        }
        if (c.stage.y > 0) {
            EXPECT_EQ(Red(img, c.width / 2, int(c.stage.y) - 1), 0);
            EXPECT_EQ(canvas.HitTest(canvas.ScreenToCanvas({float(c.width) / 2, c.stage.y - 1})), nullptr);
        }
    }
}

}  // namespace
}  // namespace lumen
