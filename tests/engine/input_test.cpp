// Pointer input through a headless app: buttons and their listeners, scroll views with drags
// and inertia, the touch query and tap subscribers.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/headless/headless_app.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"

namespace lumen {
namespace {

class ButtonInput : public ::testing::Test {
protected:
    HeadlessApp app;
    Button* button = nullptr;
    void SetUp() override {
        app.LoadScene(
            [this](Scene& s) {
                button = &s.Root().Add<Button>();
                button->Place({0.5f, 0.5f}, {0, 0}, {400, 200});
            },
            "buttons");
    }
};

TEST_F(ButtonInput, ListenersAreAddedAndRemoved) {
    int a = 0, b = 0;
    const SubscriptionId ida = button->AddListener([&] { ++a; });
    // The id is dropped here, so only RemoveAllListeners can take this listener off; that is why b
    // still rises to 2 after the first removal.
    button->AddListener([&] { ++b; });
    app.Tap({540, 960});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    button->RemoveListener(ida);
    app.Tap({540, 960});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    button->RemoveAllListeners();
    app.Tap({540, 960});
    EXPECT_EQ(b, 2);
}

TEST_F(ButtonInput, ClicksNeedAnInteractiveButtonAndARelease) {
    int clicks = 0;
    button->AddListener([&] { ++clicks; });
    // Three taps that must not click, each for one reason alone: outside the button, not
    // interactable, not visible. Each setting is put back before the next is changed, so no case
    // hides behind another.
    app.Tap({100, 100});  // beside it
    button->SetInteractable(false);
    app.Tap({540, 960});
    button->SetInteractable(true);
    button->SetVisible(false);
    app.Tap({540, 960});
    button->SetVisible(true);
    EXPECT_EQ(clicks, 0);
    // Pressed on it, released away from it: no click.
    app.PressAt({540, 960});
    // The step between press and release lets the pressed state be seen; the release then has to
    // clear it although the pointer is no longer over the button.
    app.Step();
    EXPECT_TRUE(button->IsPressed());
    app.ReleaseAt({540, 100});
    app.Step();
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(clicks, 0);
    // Off centre but inside the button. It shows that the zero counts above came from their
    // conditions and not from a button that had stopped working.
    app.Tap({600, 1000});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonInput, AHandlerMayDestroyItsOwnButton) {
    int clicks = 0;
    button->AddListener([&] {
        ++clicks;
        // Destroys the button while its own listener is still running, so the click code must cope
        // with the element going away under it. The second tap then finds nothing at that place,
        // and the test no longer reads the pointer.
        button->Destroy();
    });
    app.Tap({540, 960});
    app.Tap({540, 960});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonInput, TouchQueryAndTapSubscribers) {
    int taps = 0;
    Element* tappedOn = nullptr;
    app.Input().Tapped.Subscribe([&](const PointerEventData& e) {
        ++taps;
        tappedOn = e.hit;
    });
    EXPECT_FALSE(app.Input().IsTouching());
    app.PressAt({10, 10}, 3);  // a finger
    app.Step();
    EXPECT_TRUE(app.Input().IsTouching());
    EXPECT_EQ(app.Input().TouchCount(), 1);
    app.ReleaseAt({10, 10}, 3);
    app.Step();
    EXPECT_FALSE(app.Input().IsTouching());
    // Goes to the input system directly, and the state is read with no step between: a held mouse
    // button counts as touching at once.
    app.Input().PointerDown(InputSystem::kMousePointer, {5, 5}, 1);  // right button held
    EXPECT_TRUE(app.Input().IsTouching());
    app.Input().PointerUp(InputSystem::kMousePointer, {5, 5}, 1);
    app.Tap({540, 960});
    // Three presses were released but two count as taps: the finger's at (10, 10) and the last
    // one. The right button's press and release adds none.
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(tappedOn, button);
}

// Shows a window 1000 high, y 460..1460, onto content 4000 high, which leaves 3000 units to
// scroll. Content position y is 0 at the top of the list and grows as the content moves up.
class ScrollInput : public ::testing::Test {
protected:
    HeadlessApp app;
    ScrollView* view = nullptr;
    Button* row = nullptr;
    void SetUp() override {
        app.LoadScene(
            [this](Scene& s) {
                view = &s.Root().Add<ScrollView>();
                view->Place({0.5f, 0.5f}, {0, 0}, {800, 1000});
                view->Content().SetSizeDelta({0, 4000});
                row = &view->Content().Add<Button>();
                row->Place({0.5f, 1.0f}, {0, -400}, {800, 200});  // 860..1060 on the canvas
            },
            "scroll");
    }
};

TEST_F(ScrollInput, DragMovesTheContentAndCancelsThePressBelow) {
    int clicks = 0;
    row->AddListener([&] { ++clicks; });
    // Without inertia the content stops where the drag leaves it, so the position can be compared
    // with the drag's length: 1160 - 960 = 200.
    view->SetInertia(false);
    app.Drag({540, 960}, {540, 1160}, 10, 1.0 / 60);  // starts on the row
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(row->IsPressed());
    EXPECT_NEAR(view->ContentPosition().y, 200.0f, 0.01f);
    EXPECT_FALSE(view->IsDragging());
    // After the drag the row covers 1060..1260. A tap at 1150 would have missed it at its old
    // place, so this click also proves that hit testing follows the content.
    app.Tap({540, 1150});  // the row moved up with the content
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollInput, GlidesAfterAFastDragAndSlowsDown) {
    // That is 300 units in 5/60 s, about 3600 units per second on average; the check below asks
    // only for more than 1000, leaving room for how the velocity is measured.
    app.Drag({540, 1000}, {540, 1300}, 5, 1.0 / 60);  // 300 units in 5 frames
    const float v0 = view->Velocity().y;
    const float y0 = view->ContentPosition().y;
    EXPECT_GT(v0, 1000.0f);
    app.StepSeconds(0.5, 0.01);
    const float y1 = view->ContentPosition().y;
    EXPECT_GT(y1, y0 + 100.0f);
    // The velocity keeps DecelerationRate per second of what it had.
    EXPECT_NEAR(view->Velocity().y / v0, std::pow(0.135f, 0.5f), 0.05f);
    // Decay alone would still leave 0.135^6, about 0.000006 of the velocity, after six seconds.
    // The exact zero expected here means the glide has to be ended outright, and the position must
    // then hold still.
    app.StepSeconds(6.0, 0.05);
    EXPECT_EQ(view->Velocity().y, 0.0f);
    const float rest = view->ContentPosition().y;
    app.StepSeconds(1.0);
    EXPECT_EQ(view->ContentPosition().y, rest);
}

TEST_F(ScrollInput, ElasticEdgeSpringsBackClampedEdgeHolds) {
    app.Drag({540, 1200}, {540, 900}, 20, 1.0 / 60);  // pulls the top of the list down
    EXPECT_LT(view->ContentPosition().y, 0.0f);
    EXPECT_GT(view->ContentPosition().y, -300.0f);  // resisted
    app.StepSeconds(2.0);
    EXPECT_NEAR(view->ContentPosition().y, 0.0f, 1.0f);
    EXPECT_NEAR(view->NormalizedPosition().y, 1.0f, 0.01f);  // at the top

    view->SetMovement(ScrollMovement::Clamped);
    // The same drag as before, but the clamped edge gives no way at all, so the position is
    // compared exactly.
    app.Drag({540, 1200}, {540, 900}, 20, 1.0 / 60);
    EXPECT_EQ(view->ContentPosition().y, 0.0f);
    // Normalized y runs from 1 at the top to 0 at the bottom, so 0 gives the full range: 4000 -
    // 1000 = 3000.
    view->SetNormalizedPosition({0, 0});
    EXPECT_NEAR(view->ContentPosition().y, 3000.0f, 0.5f);
}

}  // namespace
}  // namespace lumen

#include "platform/ui/touch_area.h"

namespace lumen {
namespace {

TEST(TouchAreas, ReportTapsAndSwipes) {
    HeadlessApp app;
    TouchArea* area = nullptr;
    app.LoadScene(
        [&](Scene& s) {
            area = &s.Root().Add<TouchArea>();
            area->Stretch();
        },
        "board");
    std::vector<std::string> seen;
    Vec2 swipe;
    area->Clicked.Subscribe([&](const PointerEventData&) { seen.push_back("click"); });
    area->DragBegan.Subscribe([&](const PointerEventData&) { seen.push_back("begin"); });
    area->DragEnded.Subscribe([&](const PointerEventData& e) {
        seen.push_back("end");
        // Taken from the end event alone: the press position is still that of the drag's start, so
        // the difference is the whole swipe, (800, 800) - (500, 800) = (300, 0).
        swipe = e.position - e.pressPosition;
    });
    app.Tap({300, 300});
    app.Drag({500, 800}, {800, 800}, 6);
    // The one click belongs to the tap. The drag adds begin and end but no click, though it was
    // pressed and released on the same area.
    EXPECT_EQ(seen, (std::vector<std::string>{"click", "begin", "end"}));
    EXPECT_NEAR(swipe.x, 300.0f, 0.01f);
    EXPECT_NEAR(swipe.y, 0.0f, 0.01f);
    area->SetEnabled(false);
    app.Tap({300, 300});
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace lumen

#include "platform/ui/dropdown.h"
#include "platform/ui/text_input_field.h"

namespace lumen {
namespace {

TEST(TextEntry, TypingBackspaceSubmitAndFocus) {
    HeadlessApp app;
    TextInputField* field = nullptr;
    app.LoadScene(
        [&](Scene& s) {
            field = &s.Root().Add<TextInputField>(44);
            field->Place({0.5f, 0.5f}, {0, 0}, {600, 90});
            field->SetPlaceholder("Промокод");
            // The limit counts characters, not bytes: the text typed below is 8 characters but 12
            // bytes in UTF-8, and it must fit whole.
            field->SetMaxLength(8);
        },
        "settings");
    std::vector<std::string> changes, submitted;
    std::vector<bool> entry;
    field->ValueChanged.Subscribe([&](const std::string& t) { changes.push_back(t); });
    field->Submitted.Subscribe([&](const std::string& t) { submitted.push_back(t); });
    app.Input().TextEntryWanted.Subscribe([&](bool on) { entry.push_back(on); });

    app.TypeText("ignored");  // nothing has the focus yet
    app.Step();
    EXPECT_TRUE(field->Text().empty());
    app.Tap({540, 960});
    EXPECT_TRUE(field->IsFocused());
    app.TypeText("Лето2024");
    app.TypeText("xyz");  // past the limit of eight characters
    app.PressKey(Key::Backspace);
    app.PressKey(Key::Enter);
    app.StepFrames(4);
    EXPECT_EQ(field->Text(), "Лето202");
    // The rejected "xyz" raises no change, nor does the text typed without focus; backspace takes
    // off the final 4, and Enter submits what is left.
    EXPECT_EQ(changes, (std::vector<std::string>{"Лето2024", "Лето202"}));
    EXPECT_EQ(submitted, std::vector<std::string>{"Лето202"});
    EXPECT_FALSE(field->Placeholder().Visible());
    app.Tap({100, 100});  // elsewhere: the focus goes
    EXPECT_FALSE(field->IsFocused());
    // One notice when the field gains the focus and one when it loses it; typing and submitting
    // add none.
    EXPECT_EQ(entry, (std::vector<bool>{true, false}));
}

TEST(KeyInput, EveryKeyReachesItsSubscribersAndAKeyHeldWhenTheFocusGoesIsLetGo) {
    HeadlessApp app;
    std::vector<std::string> seen;
    auto name = [](const KeyEventData& k) { return std::to_string(int(k.key)) + (k.repeat ? "r" : ""); };
    app.Input().KeyPressed.Subscribe([&](const KeyEventData& k) { seen.push_back("+" + name(k)); });
    app.Input().KeyReleased.Subscribe([&](const KeyEventData& k) { seen.push_back("-" + name(k)); });
    // The expected names are built from the enum as the recorded ones are, so the test does not
    // depend on the keys' numeric values.
    const std::string up = std::to_string(int(Key::Up)), down = std::to_string(int(Key::Down));

    app.PressKey(Key::Up);  // nothing has the focus: the subscribers hear it all the same
    app.KeyDown(Key::Down);
    app.KeyDown(Key::Down, true);
    app.StepFrames(3);
    EXPECT_FALSE(app.Input().KeyHeld(Key::Up));
    EXPECT_TRUE(app.Input().KeyHeld(Key::Down));
    app.Input().KeyUp(Key::Space);  // never pressed: no release
    app.Input().CancelAll();        // the window lost the focus
    EXPECT_FALSE(app.Input().KeyHeld(Key::Down));
    // PressKey gives a press and a release. The repeat is reported as a further press marked "r",
    // yet CancelAll sends just one release for the held key.
    EXPECT_EQ(seen, (std::vector<std::string>{"+" + up, "-" + up, "+" + down, "+" + down + "r", "-" + down}));
}

TEST(DropdownList, OpensChoosesAndClosesOnATapOutside) {
    HeadlessApp app;
    Dropdown* dropdown = nullptr;
    app.LoadScene(
        [&](Scene& s) {
            dropdown = &s.Root().Add<Dropdown>(40);
            dropdown->Place({0.5f, 0.5f}, {0, 300}, {500, 80});
            dropdown->SetOptions({"Русский", "English", "Deutsch"});
        },
        "languages");
    std::vector<int> chosen;
    // Subscribed after the options are set, so only choices made by the taps below are recorded.
    dropdown->ValueChanged.Subscribe([&](int i) { chosen.push_back(i); });
    EXPECT_EQ(dropdown->Caption().Text(), "Русский");
    const Vec2 at = dropdown->WorldBounds().Center();
    app.Tap(at);
    ASSERT_TRUE(dropdown->IsOpen());
    ASSERT_EQ(dropdown->OptionButtons().size(), 3u);
    // The option buttons are looked up while the list is open, and the tap point comes from their
    // own bounds, so the test does not rely on the list's layout.
    app.Tap(dropdown->OptionButtons()[2]->WorldBounds().Center());
    EXPECT_FALSE(dropdown->IsOpen());
    EXPECT_EQ(dropdown->Value(), 2);
    EXPECT_EQ(dropdown->Caption().Text(), "Deutsch");
    app.Tap(at);
    ASSERT_TRUE(dropdown->IsOpen());
    app.Tap({50, 50});
    EXPECT_FALSE(dropdown->IsOpen());
    // Opening the list and closing it from outside report nothing; only the choice of index 2
    // does.
    EXPECT_EQ(chosen, std::vector<int>{2});
}

}  // namespace
}  // namespace lumen

namespace lumen {
namespace {

TEST(MultiTouch, TwoFingersPressTwoButtonsAtOnce) {
    HeadlessApp app;
    Button* left = nullptr;
    Button* right = nullptr;
    app.LoadScene(
        [&](Scene& s) {
            left = &s.Root().Add<Button>();
            left->Place({0, 0.5f}, {100, 0}, {300, 300});
            right = &s.Root().Add<Button>();
            right->Place({1, 0.5f}, {-100, 0}, {300, 300});
        },
        "two");
    int l = 0, r = 0;
    left->AddListener([&] { ++l; });
    right->AddListener([&] { ++r; });
    // Each finger has its own pointer id and lands on a button's centre: the left button spans x
    // 100..400, the right one 680..980.
    app.PressAt({250, 960}, 0);
    app.PressAt({830, 960}, 1);
    app.StepFrames(2);
    EXPECT_EQ(app.Input().TouchCount(), 2);
    EXPECT_TRUE(left->IsPressed() && right->IsPressed());
    // Released in the reverse order of the presses, so each click must be matched by pointer id
    // and not by which finger came first.
    app.ReleaseAt({830, 960}, 1);
    app.ReleaseAt({250, 960}, 0);
    app.StepFrames(2);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(r, 1);
    EXPECT_FALSE(app.Input().IsTouching());
}

}  // namespace
}  // namespace lumen
