// Options of choice frames in the story scene: which view offers them, arrows, timers, stat,
// once and labelled options, coins, and a paid option bought through the real game server.
#include <gtest/gtest.h>

#include "gameplay/views/choice_view.h"
#include "gameplay/views/hero_view.h"
#include "gameplay/views/popup_panel_view.h"
#include "gameplay/views/timer_view.h"
#include "loopback_game_server.h"
#include "state/game_state_model.h"
#include "story_harness.h"

namespace lumen::test {
namespace {

// Story scripts run in a StoryHarness, and the tests read the outcome from the choice view's
// elements, the game state and the log requests recorded by the harness's transport. Load writes
// the heroes, art and script before it loads the scene; a test then acts through h.Choose, the
// view's own buttons or the view model's MakeChoice. The paid tests add a loopback server,
// connected before Load and fetched from after it, since prices and the coin balance come from
// there. This script jumps back to its start after every option, so a single test can choose again
// and again and see what earlier choices left behind.
constexpr const char* kLoop = R"(=== start
Alex: Choose.
* (took_a) [Take A]
  Alex: A taken.
  -> start
+ [Once only]
  Alex: Once.
  -> start
* [Strong;Strength+3]
  Alex: Strong.
  -> start
)";

class ChoicesTest : public ::testing::Test {
protected:
    void Load(const std::string& script) {
        // With typing off a line does not have to be typed out first, so ShownLine can be compared
        // right after a choice. The files have to be on disk before h.Load().
        h.settings.textTyping = false;
        h.WriteDefaultHeroes();
        h.WriteDefaultArt();
        h.WriteScript("S1E1", script);
        ASSERT_TRUE(h.Load());
    }
    // Looked up through the controller at each call, so the reference belongs to the hero who is
    // current at that moment.
    ChoiceView& view() { return *h.controller().currentHero().choiceView; }
    ChoiceViewModel& logic() { return *h.controller().currentHero().choiceViewModel; }
    bool IsChoice() { return h.scene().gameState->GetCurrentFrame()->type == FrameType::CHOICE; }
    int32_t Variable(const std::string& name) {
        for (const auto& v : h.scene().gameState->gameVaribles) {
            if (v->name == name) return v->value;
        }
        // Tells a variable that was never set from one that holds 0 or 1.
        return -999;
    }

    StoryHarness h;
};

// Three plain options fit the list, so the one-at-a-time panel stays hidden and the fourth slot of
// the list, which exists but has no option, is hidden too. The question remains in the dialogue
// box.
TEST_F(ChoicesTest, ListForFewOptionsOneAtATimeForManyOrForLooks) {
    Load("Alex: Three?\n* [One]\n  Alex: 1.\n* [Two]\n  Alex: 2.\n* [Three]\n  Alex: 3.\n");
    ASSERT_TRUE(IsChoice());
    EXPECT_FALSE(view().multipleChoice->Visible());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(view().singleChoicesObjects[size_t(i)].instance->Visible());
    EXPECT_FALSE(view().singleChoicesObjects[3].instance->Visible());
    EXPECT_EQ(view().singleChoicesObjects[1].text->Text(), "Two");
    EXPECT_TRUE(h.controller().currentHero().dialogPanelView->TextBlob->Visible());
    EXPECT_EQ(h.ShownLine(), "Three?");
}

// The shown index goes 0, then 4 on the left arrow (A wraps to E), 0 on the right arrow, and 2
// after two more, which is C. In this view the question stands on the card's button instead of in
// the dialogue box.
TEST_F(ChoicesTest, FiveOptionsWrapAroundWithTheArrows) {
    Load(
        "Alex: Pick.\n* [A]\n  Alex: a.\n* [B]\n  Alex: b.\n* [C]\n  Alex: c.\n* [D]\n  Alex: d.\n* [E]\n  Alex: e.\n");
    ASSERT_TRUE(view().multipleChoice->Visible());
    EXPECT_TRUE(view().multipleArrowLeft->Visible());
    EXPECT_EQ(view().multipleChoiceText->Text(), "A");
    EXPECT_EQ(view().multipleChoiceButton->text->Text(), "Pick.");
    view().multipleArrowLeft->Click();
    EXPECT_EQ(logic().multipleChoiceCurrent, 4);
    EXPECT_EQ(view().multipleChoiceText->Text(), "E");
    view().multipleArrowRight->Click();
    EXPECT_EQ(view().multipleChoiceText->Text(), "A");
    view().multipleArrowRight->Click();
    view().multipleArrowRight->Click();
    h.Choose(-1);  // the shown one
    EXPECT_EQ(h.ShownLine(), "c.");
}

// A look option uses the one-at-a-time view even when it is alone, because the hero has to model
// it; with nothing to switch to, both arrows are hidden.
TEST_F(ChoicesTest, ASingleLookOptionPreviewsTheLookWithoutArrows) {
    Load("Alex: What to wear?\n* [!Alex!clothes!dress_red!The red dress]\n  Alex: Red it is.\n");
    ASSERT_TRUE(view().multipleChoice->Visible());
    EXPECT_FALSE(view().multipleArrowLeft->Visible());
    EXPECT_FALSE(view().multipleArrowRight->Visible());
    HeroView& hero = *h.scene().leftHeroView;
    ASSERT_TRUE(hero.Clothing->HasPicture());
    EXPECT_EQ(hero.Clothing->GetImage(), h.scene().assets->GetCharacterClothing("main", "dress_red"));
    EXPECT_EQ(h.scene().gameState->GetCharacterByName("Alex")->Clothes, "shirt");  // only a preview
    h.StepSeconds(0.5);
    // While the look is previewed the hero stands in the middle of the screen; after the choice it
    // slides back to its own place at (0, 0). Half a second is enough for either slide.
    EXPECT_EQ(hero.graphicsRoot->AnchoredPosition(), hero.MiddleAnchorPosition);
    h.Choose(-1);
    EXPECT_EQ(h.ShownLine(), "Red it is.");
    h.StepSeconds(0.5);
    EXPECT_EQ(hero.graphicsRoot->AnchoredPosition(), Vec2(0.0f, 0.0f));
}

TEST_F(ChoicesTest, TheTimerTakesItsDefaultOrTheShownOption) {
    struct Case {
        const char* timer;
        int arrowPresses;
        const char* expected;
    };
    // The last number of the tag is the option taken at the end, counted from 1: with 2 the answer
    // is "2." although the first option is shown. With 0 the shown option is taken: two presses go
    // from index 0 to index 2, so "3.".
    for (const Case& c : {Case{"#T, 3, 2", 0, "2."}, Case{"#T, 3, 0", 2, "3."}}) {
        SCOPED_TRACE(c.timer);
        // Each case needs its own script and a timer that has not run yet, so the fixture's
        // harness stays unused here.
        StoryHarness local;
        local.settings.textTyping = false;
        local.WriteDefaultHeroes();
        // Five options: the one-at-a-time view, where the arrows choose what is shown.
        local.WriteScript("S1E1", std::string(c.timer) +
                                      "\nAlex: Quick!\n* [1]\n  Alex: 1.\n* [2]\n  Alex: 2.\n* [3]\n  Alex: 3.\n"
                                      "* [4]\n  Alex: 4.\n* [5]\n  Alex: 5.\n");
        ASSERT_TRUE(local.Load());
        TimerView& timer = *local.scene().timerView;
        EXPECT_TRUE(timer.timerPrefab->Visible());
        for (int i = 0; i < c.arrowPresses; ++i)
            local.controller().currentHero().choiceView->multipleArrowRight->Click();
        EXPECT_TRUE(timer.IsRunning());  // switching does not restart or stop it
        // The mark is taken before time passes: after 2.5 of the 3 seconds the count must be
        // unchanged, and the wait below then looks for a ready state newer than the mark.
        const int mark = local.readyCount;
        local.StepSeconds(2.5);
        EXPECT_EQ(local.readyCount, mark);
        ASSERT_TRUE(local.StepUntilReady(5.0, mark));
        EXPECT_EQ(local.ShownLine(), c.expected);
        EXPECT_FALSE(timer.timerPrefab->Visible());
    }
}

// A player tapping fast through the lines: taps 50 ms apart, all at the place where the
// options come up. Those that began within the settling time of the options take nothing;
// the first press after it takes the option under it.
TEST_F(ChoicesTest, FastTapsMeantForTheLinesTakeNoOption) {
    struct Case {
        const char* name;
        const char* options;
        const char* taken;
    };
    const Case cases[] = {
        {"list", "* [Take A]\n  Alex: A taken.\n* [Take B]\n  Alex: B taken.\n", "A taken."},
        // The one-at-a-time panel sits where the dialogue box is, so taps meant for the text
        // land on its card.
        {"one at a time",
         "* [A]\n  Alex: A taken.\n* [B]\n  Alex: b.\n* [C]\n  Alex: c.\n* [D]\n  Alex: d.\n"
         "* [E]\n  Alex: e.\n",
         "A taken."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoryHarness local;
        // Unlike in Load, the typing setting keeps its default, since taps that land while a line
        // is being typed are part of what is tested.
        local.WriteDefaultHeroes();
        local.WriteDefaultArt();
        local.WriteScript("S1E1", std::string("Alex: The first line, typed out letter by letter.\n"
                                              "Alex: The second line, also typed.\nAlex: Which one?\n") +
                                      c.options);
        ASSERT_TRUE(local.Load());
        ChoiceView& choices = *local.controller().currentHero().choiceView;
        const bool list = std::string(c.name) == "list";
        Element& target = list ? static_cast<Element&>(*choices.singleChoicesObjects[0].instance)
                               : static_cast<Element&>(*choices.multipleChoiceButton->instance);
        // The place of the first option, known before it is shown: its view is laid out.
        choices.SetPanel(true);
        const Rect bounds = target.WorldBounds();
        // The panel is hidden again so that the loop below sees the target become visible only
        // when the story itself brings up the options.
        choices.SetPanel(false);
        const Vec2 point{bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f};
        // One tap is 25 ms pressed and 25 ms released, which makes the 50 ms rhythm. The clock has
        // to move between press and release so that both are handled in frames of their own.
        auto tap = [&] {
            local.app.PressAt(point);
            local.Step(0.025);
            local.app.ReleaseAt(point);
            local.Step(0.025);
        };
        auto onChoice = [&] { return local.scene().gameState->GetCurrentFrame()->type == FrameType::CHOICE; };

        int taps = 0;
        // At most 40 taps, two seconds of story time. Both conditions are needed: the frame can
        // already be a choice while its options are not yet on screen.
        while (!(onChoice() && target.VisibleInHierarchy()) && taps < 40) {
            tap();
            ++taps;
        }
        ASSERT_TRUE(onChoice()) << "the taps did not reach the choice";
        // Four more taps, the last beginning 0.2 s after the options came up.
        for (int i = 0; i < 4; ++i) tap();
        EXPECT_TRUE(onChoice());
        EXPECT_TRUE(local.transport->Of(LogType::CHOICE_MADE).empty());
        EXPECT_NE(local.ShownLine(), c.taken);

        const int mark = local.readyCount;
        // With the four taps over, this pause puts the next press 0.3 s or slightly more after the
        // options appeared, past the settling time.
        local.StepSeconds(0.1, 0.05);
        tap();
        ASSERT_TRUE(local.StepUntilReady(5.0, mark));
        EXPECT_EQ(local.ShownLine(), c.taken);
        // Exactly one logged choice shows that none of the earlier taps was kept back and counted
        // later.
        EXPECT_EQ(local.transport->Of(LogType::CHOICE_MADE).size(), 1u);
    }
}

TEST_F(ChoicesTest, StatOnceAndLabelledOptions) {
    Load(kLoop);
    SingleChoiceView& takeA = view().singleChoicesObjects[0];
    SingleChoiceView& once = view().singleChoicesObjects[1];
    SingleChoiceView& strong = view().singleChoicesObjects[2];
    EXPECT_FALSE(strong.instance->Interactable());  // Strength is missing
    EXPECT_EQ(strong.stat->Text(), "<sprite name=\"Strength\"> 3");
    EXPECT_TRUE(once.instance->Interactable());

    h.Choose(1);
    EXPECT_EQ(h.ShownLine(), "Once.");
    EXPECT_EQ(h.scene().gameState->reChoicesMade, std::vector<std::string>{"Once only"});
    // The jump after the line leads back to the same choice, now with "Once only" used up. Its
    // button stays in the list but is disabled, and Click on it returns false.
    h.Advance();
    ASSERT_TRUE(IsChoice());
    EXPECT_FALSE(once.instance->Interactable());
    EXPECT_FALSE(once.instance->Click());

    h.Choose(0);
    // A label sets a variable of its own name to 1. Taking the option again leaves it at 1, so it
    // is a flag and not a counter, and the option itself stays available.
    EXPECT_EQ(Variable("took_a"), 1);
    h.Advance();
    h.Choose(0);
    EXPECT_EQ(Variable("took_a"), 1);
    h.Advance();
    EXPECT_TRUE(takeA.instance->Interactable());

    h.scene().gameState->SetGameVariable(std::make_shared<GameVariable>("Strength", 2));
    // The buttons are judged when the choices are shown, so a changed variable has no effect until
    // this call. Strength 2 is below the required 3; exactly 3 is enough.
    logic().ShowChoices();
    EXPECT_FALSE(strong.instance->Interactable());
    h.scene().gameState->SetGameVariable(std::make_shared<GameVariable>("Strength", 3));
    logic().ShowChoices();
    EXPECT_TRUE(strong.instance->Interactable());

    const auto made = h.transport->Of(LogType::CHOICE_MADE);
    // One entry for "Once only" and two for "Take A"; the refused click and the calls to
    // ShowChoices log nothing.
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(
        made[0],
        R"({"firstBuy":0,"storyTag":"tale","episodeTag":"S1E1","price":0,"question":"Choose.","choice":"Once only"})");
    EXPECT_EQ(h.CurrentSave()->reChoicesMade, std::vector<std::string>{"Once only"});
}

class PaidChoiceTest : public ChoicesTest {
protected:
    void SetUp() override { server.Connect(); }
    void Fetch() { server.Fetch(); }

    // Built on h, which as a member of the base class is constructed before it and destroyed after
    // it.
    LoopbackGameServer server{h};
    SceneOwner& owner = server.owner;
};

TEST_F(PaidChoiceTest, APaidOptionIsBoughtOnceAndFreeAfterwards) {
    Load("=== shop\nAlex: Buy?\n* [The dress;7]\n  Alex: Bought.\n  -> shop\n* [Nothing]\n  Alex: Fine.\n");
    Fetch();
    EXPECT_EQ(h.data.serverData.moneyOnAccount, 100);
    const auto option = h.scene().gameState->GetCurrentFrame()->choices[0];
    // The script gives only the id 7; the price of 30 arrives from the server later, in the same
    // option object. ShowChoices then has to run again for the button to show it.
    ASSERT_TRUE(h.StepUntil([&] { return option->price == 30; }, 10.0, 0.05));
    logic().ShowChoices();
    EXPECT_EQ(view().singleChoicesObjects[0].price->Text(), "<sprite name=coins>30");
    EXPECT_TRUE(view().coinsSingleChoice->Visible());

    logic().MakeChoice(0);
    // Were both calls to buy, the balance would be 40 instead of 100 - 30 = 70.
    logic().MakeChoice(0);  // a second tap while the purchase is on its way
    // Waiting for the second fetch as well makes sure the balance checked next has been read anew
    // after the purchase.
    ASSERT_TRUE(h.StepUntil([&] { return h.ShownLine() == "Bought." && owner.fetches >= 2; }, 10.0, 0.05));
    EXPECT_EQ(h.data.serverData.moneyOnAccount, 70);
    EXPECT_EQ(h.data.serverData.paidChoicesMade, std::vector<int32_t>{7});

    h.Advance();
    ASSERT_TRUE(IsChoice());
    EXPECT_EQ(view().singleChoicesObjects[0].price->Text(), "");  // paid before: no price
    h.Choose(0);
    EXPECT_EQ(h.ShownLine(), "Bought.");
    // A fresh fetch asks the server for the balance, so a charge made there for the repeated
    // choice would show.
    Fetch();
    EXPECT_EQ(h.data.serverData.moneyOnAccount, 70);

    const auto made = h.transport->Of(LogType::CHOICE_MADE);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NE(made[0].find(R"("firstBuy":1)"), std::string::npos);
    // The repeated choice is still logged with its price of 30, although no coins were taken;
    // firstBuy 0 is what marks it as already paid.
    EXPECT_NE(made[1].find(R"("firstBuy":0,"storyTag":"tale","episodeTag":"S1E1","price":30)"), std::string::npos);
}

TEST_F(PaidChoiceTest, TooFewCoinsShowsTheNoMoneyPanelAndStays) {
    Load("Alex: Buy?\n* [The castle;8]\n  Alex: Bought.\n* [Nothing]\n  Alex: Fine.\n");
    Fetch();
    const auto option = h.scene().gameState->GetCurrentFrame()->choices[0];
    ASSERT_TRUE(h.StepUntil([&] { return option->price == 500; }, 10.0, 0.05));
    logic().MakeChoice(0);
    EXPECT_TRUE(h.scene().noMoneyPopup->Shown());
    // Leaves time for a purchase or a step in the story to come through, had one been started by
    // mistake.
    h.StepSeconds(1.0);
    EXPECT_TRUE(IsChoice());
    EXPECT_TRUE(h.transport->Of(LogType::CHOICE_MADE).empty());
}

TEST_F(PaidChoiceTest, AfterTooFewCoinsTheOneAtATimeViewStillTakesTheOptionItShows) {
    Load(
        "Alex: Pick.\n* [A]\n  Alex: a.\n* [B]\n  Alex: b.\n* [The castle;8]\n  Alex: Bought.\n* [D]\n"
        "  Alex: d.\n* [E]\n  Alex: e.\n");
    Fetch();
    const auto option = h.scene().gameState->GetCurrentFrame()->choices[2];
    ASSERT_TRUE(h.StepUntil([&] { return option->price == 500; }, 10.0, 0.05));
    view().multipleArrowRight->Click();
    view().multipleArrowRight->Click();
    ASSERT_EQ(view().multipleChoiceText->Text(), "The castle");
    // The second press matters most: after the first refusal the view must still know that it
    // shows index 2, and not fall back to index 0, the free option A.
    for (int press = 0; press < 2; ++press) {
        h.Choose(-1);
        EXPECT_TRUE(h.scene().noMoneyPopup->Shown());
        EXPECT_TRUE(IsChoice()) << "press " << press << " must not take option A";
        EXPECT_EQ(logic().multipleChoiceCurrent, 2);
        EXPECT_EQ(view().multipleChoiceText->Text(), "The castle");
    }
    EXPECT_TRUE(h.transport->Of(LogType::CHOICE_MADE).empty());
}

}  // namespace
}  // namespace lumen::test
