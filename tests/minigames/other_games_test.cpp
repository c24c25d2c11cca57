// The seven other mini-games over a real story scene with the real lumen-backend: for each its
// win and its other outcomes, the exact texts shown, the variables changed and the achievement
// requests sent (once); scripted drags and taps on the headless engine, fixed random draws.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mini_game_fixture.h"
#include "minigames/drag_games.h"
#include "minigames/shooting_games.h"
#include "minigames/touch_games.h"
#include "platform/audio_clip.h"
#include "platform/ui/audio_mixer.h"

namespace lumen {
namespace {

using namespace minigames_test;
using Sent = std::vector<std::string>;

// Each test gets a live game from Play, drives it through its own members or through scripted
// touches, and then calls StoryGoesOn before comparing the requests in server.sent. Play has to
// come first in every round: it resets the server's record and the client data, and sets the mark
// that StoryGoesOn relies on.
class OtherGamesTest : public MiniGameServerTest {
protected:
    /// Loads a story whose second line opens the game, and steps until the game is in play.
    template <class Game>
    Game* Play(const std::string& name, const std::string& variables = "") {
        // Cleared for each round, so a table-driven test can compare the whole list with what this
        // one play sent. A request sent twice would fail that comparison as well.
        server.sent.clear();
        h.WriteScript("S1E1", variables + "Alex: Before.\n#G, " + name + "\nAlex: After.\n");
        // Each case starts the episode afresh, not from the frame the last one saved.
        h.data.clientData = GameClientData{};
        // Null covers both a failed load and a wrong opening line, so callers must ASSERT on the
        // result before touching the game.
        if (!h.Load() || h.ShownLine() != "Before.") return nullptr;
        // Taken before the tap, so that StoryGoesOn waits from the count at "Before." and not from
        // one reached while the game was running.
        mark = h.readyCount;
        TapOn();
        return WaitForGame<Game>();
    }
    /// The game ended and the story went on to the line after it.
    bool StoryGoesOn() { return h.StepUntilReady(20.0, mark) && h.ShownLine() == "After."; }
    /// A press on `from`, moves to `to` one per frame, a release (canvas units).
    void Drag(Vec2 from, Vec2 to) { h.app.Drag(from, to, 6); }
    // Both positions are read before the press, so the path stays fixed even though the dragged
    // element moves along with it.
    void Drag(const Element& what, const Element& onto) { Drag(what.WorldPosition(), onto.WorldPosition()); }
    int Count(const std::string& text) {
        const auto shown = Shown();
        return int(std::count(shown.begin(), shown.end(), text));
    }

    int mark = 0;
};

// A hit is judged by straight distance, with the limit between 49 (hit) and 50 (miss). The shot at
// {40, 40} is under 50 on each axis but about 56.6 from the centre, so it misses. Two hits are
// enough to raise dominance, while the proposal needs all three.
TEST_F(OtherGamesTest, TargetShotsCountByTheirDistanceFromTheCentre) {
    const struct {
        const char* name;
        std::vector<Vec2> shots;
        int32_t dominance;
        Sent sent;
        const char* text;
    } cases[] = {
        {"three hits", {{0, 0}, {30, -20}, {-49, 0}}, 1, {"propose 420"}, POShootMG::kBestText},
        {"two hits, the third 50 off", {{0, 10}, {0, -49}, {50, 0}}, 1, {}, POShootMG::kGoodText},
        {"no hit", {{60, 0}, {0, -70}, {40, 40}}, 0, {}, POShootMG::kMissText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        POShootMG* game = Play<POShootMG>("target", "VAR dominance = 0\n");
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(WasShown(POShootMG::kStartText)) << "shown at once";
        for (Vec2 at : c.shots) {
            // No frame runs between placing the crosshair and shooting, so the sway cannot shift
            // the shot off its listed point.
            game->pricel->SetAnchoredPosition(at);
            game->Shoot();
        }
        // The fourth call must be ignored: shootPoints stays at 3 and the result is still that of
        // the first three shots.
        game->Shoot();  // no shots left
        EXPECT_EQ(game->shootPoints.size(), 3u);
        // Misses leave a mark too, so all the decals are expected whatever the case.
        for (ImageElement* decal : game->decals) EXPECT_TRUE(decal->Visible());
        EXPECT_EQ(game->decals[2]->AnchoredPosition().x, c.shots[2].x);
        EXPECT_TRUE(WasShown(c.text));
        EXPECT_EQ(Variable("dominance"), c.dominance);
        ASSERT_TRUE(StoryGoesOn());
        EXPECT_EQ(server.sent, c.sent);
    }
}

TEST_F(OtherGamesTest, TheCrosshairSwaysOnTheFixedTick) {
    POShootMG* target = Play<POShootMG>("target");
    ASSERT_NE(target, nullptr);
    // The tick adds its 0.02 before placing the crosshair. From zero the angle is therefore 2π *
    // 0.02, about 0.126 rad, which gives offsets of about 6.3 in x and 49.6 in y. Placing it first
    // would leave x at the start.
    target->elapsedTime = 0.0f;
    target->FixedUpdate();
    const float turn = 2.0f * std::numbers::pi_v<float> * 0.02f;
    EXPECT_NEAR(target->pricel->AnchoredPosition().x, target->startPosition.x + 50.0f * std::sin(turn), 1e-3f);
    EXPECT_NEAR(target->pricel->AnchoredPosition().y, target->startPosition.y + 50.0f * std::cos(turn), 1e-3f);

    CMShootMG* cans = Play<CMShootMG>("cans");
    ASSERT_NE(cans, nullptr);
    // 0.23 plus one tick of 0.02 is 0.25, a quarter turn, where the sine is 1 and x peaks at 50.
    // Unlike the target's circle this sway is horizontal only, so y must equal the start exactly.
    cans->elapsedTime = 0.23f;
    cans->FixedUpdate();
    EXPECT_NEAR(cans->pricel->AnchoredPosition().x, 50.0f * std::sin(2.0f * std::numbers::pi_v<float> * 0.25f), 1e-3f);
    EXPECT_EQ(cans->pricel->AnchoredPosition().y, cans->startPosition.y);
}

TEST_F(OtherGamesTest, CansFallWhenHitAndAllThreeEarnTheAchievement) {
    const struct {
        const char* name;
        std::vector<float> shots;  // the crosshair's x at each shot
        int shotsTaken;
        Sent sent;
    } cases[] = {
        // Where two cans overlap one shot takes both: the game ends after the second shot.
        {"all three with two shots", {-18, 36, 0}, 2, {"earn 30"}},
        {"the middle can three times", {0, 0, 0}, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMShootMG* game = Play<CMShootMG>("cans");
        ASSERT_NE(game, nullptr);
        int taken = 0;
        for (float x : c.shots) {
            // patrony also drops to 0 when the last can is hit. In the first case this stops the
            // loop after two shots, and the third listed x is never used.
            if (game->patrony == 0) break;
            game->pricel->SetAnchoredPosition({x, game->startPosition.y});
            game->Shoot();
            ++taken;
        }
        EXPECT_EQ(taken, c.shotsTaken);
        EXPECT_EQ(game->patrony, 0);
        // A hit can fades over time, so its alpha is read only after this wait. Cans that were not
        // hit are left out of the check.
        h.StepSeconds(1.6);
        for (size_t i = 0; i < game->bankas.size(); ++i) {
            if (game->hit[i]) {
                EXPECT_LT(game->bankas[i]->GroupAlpha(), 0.05f) << "can " << i << " has fallen";
            }
        }
        ASSERT_TRUE(StoryGoesOn());
        EXPECT_EQ(server.sent, c.sent);
        // The notice follows the server's answer.
        if (!c.sent.empty()) {
            ASSERT_TRUE(h.StepUntil([&] { return WasShown(CMShootMG::kAchievementText); }, 10.0, 0.05));
        } else {
            EXPECT_FALSE(WasShown(CMShootMG::kAchievementText));
        }
    }
}

TEST_F(OtherGamesTest, TheTalismanNeedsAProtectiveItemAndEarnsItsAchievement) {
    // Items: 0 sun, 1 moon, 2 protective, 3 plain, 4 sun, 5 protective.
    {
        SCOPED_TRACE("sun and moon first");
        MiniGameGriGri* game = Play<MiniGameGriGri>("talisman", "VAR sun = 0\nVAR moon = 0\n");
        ASSERT_NE(game, nullptr);
        // The pointers are copied up front because game->items shrinks as items go into the
        // bucket. Indexing that list later would pick a different item, while item[3] here stays
        // the plain one.
        std::vector<ImageElement*> item;
        for (const auto& i : game->items) item.push_back(i.item);
        Drag(*item[0], *game->bucket);
        Drag(*item[1], *game->bucket);
        EXPECT_TRUE(WasShown(MiniGameGriGri::kProtectText));
        ASSERT_EQ(game->items.size(), 4u);
        // With two items inside and neither protective, the last place is reserved: only
        // protective items stay movable, and only they show their second child.
        for (const auto& rest : game->items) {
            const bool protective = rest.type == MiniGameGriGri::kProtective;
            EXPECT_EQ(rest.canBeMoved, protective) << rest.item->Name();
            EXPECT_EQ(rest.item->Children()[1]->Visible(), protective) << rest.item->Name();
        }
        // A greyed item stays where it is; a protective one completes the talisman.
        const Vec2 plainAt = item[3]->WorldPosition();
        Drag(*item[3], *game->bucket);
        // The refused drag must change neither the item's position nor the count inside, which is
        // still 2.
        EXPECT_EQ(item[3]->WorldPosition().x, plainAt.x);
        EXPECT_EQ(game->itemsInside.size(), 2u);
        Drag(*item[2], *game->bucket);
        EXPECT_EQ(game->itemsInside.size(), 3u);
        ASSERT_TRUE(StoryGoesOn());
        EXPECT_EQ(Variable("sun"), 1);
        EXPECT_EQ(Variable("moon"), 1);
        EXPECT_EQ(server.sent, Sent{"earn 42"});
        ASSERT_TRUE(h.StepUntil([&] { return WasShown(MiniGameGriGri::kAchievementText); }, 10.0, 0.05));
    }
    {
        SCOPED_TRACE("a protective item among the first two");
        MiniGameGriGri* game = Play<MiniGameGriGri>("talisman", "VAR sun = 0\nVAR moon = 0\n");
        ASSERT_NE(game, nullptr);
        std::vector<ImageElement*> item;
        for (const auto& i : game->items) item.push_back(i.item);
        // Let go away from the cloth: the item stays there.
        Drag(item[5]->WorldPosition(), {540.0f, 1820.0f});
        EXPECT_EQ(item[5]->WorldPosition().y, 1820.0f);
        EXPECT_TRUE(game->itemsInside.empty());
        // Item 5 goes in first, so the need for protection is met at once and the plain item 3 may
        // complete the talisman. Only the sun item 4 is used, hence sun is 1 and moon stays 0. The
        // drag starts from wherever item 5 was dropped above.
        for (int i : {5, 4, 3}) Drag(*item[size_t(i)], *game->bucket);
        ASSERT_TRUE(StoryGoesOn());
        EXPECT_FALSE(WasShown(MiniGameGriGri::kProtectText));
        EXPECT_EQ(Variable("sun"), 1);
        EXPECT_EQ(Variable("moon"), 0);
        EXPECT_EQ(server.sent, Sent{"earn 42"});
    }
}

TEST_F(OtherGamesTest, PopcornFillsTheBucketAndProposesWithoutACard) {
    MiniGamePopCorn* game = Play<MiniGamePopCorn>("popcorn");
    ASSERT_NE(game, nullptr);
    // A drag that starts away from every piece moves nothing.
    Drag({540.0f, 1850.0f}, game->bucket->WorldPosition());
    EXPECT_EQ(game->popcorns.size(), 6u);
    // A second finger is not followed while the first touch is down.
    const Vec2 piece = game->popcorns[0]->WorldPosition();
    // This press lands on no piece but still counts as the first touch, so finger 1 is ignored
    // although it starts right on a piece.
    h.app.PressAt({100.0f, 1850.0f});
    h.app.PressAt(piece, 1);
    h.app.MoveTo(game->bucket->WorldPosition(), 1);
    h.app.ReleaseAt(game->bucket->WorldPosition(), 1);
    h.app.ReleaseAt({100.0f, 1850.0f});
    h.app.StepFrames(6);
    EXPECT_EQ(game->popcorns.size(), 6u);
    EXPECT_EQ(game->popcorns[0]->WorldPosition().x, piece.x);
    while (!game->popcorns.empty()) {
        const size_t before = game->popcorns.size();
        Drag(*game->popcorns.back(), *game->bucket);
        // An ASSERT, because a piece that failed to go in would keep this loop running for ever.
        ASSERT_EQ(game->popcorns.size(), before - 1);
    }
    ASSERT_TRUE(StoryGoesOn());
    EXPECT_EQ(server.sent, Sent{"propose 17"});
    EXPECT_EQ(Shown(), std::vector<std::string>{}) << "no start text, no notice";
    ASSERT_TRUE(h.StepUntil(
        [&] {
            return std::count(h.data.serverData.proposedAchievements.begin(),
                              h.data.serverData.proposedAchievements.end(), 17) == 1;
        },
        10.0, 0.05));
}

// One bad ingredient spoils the tea even between two good ones: no point, no proposal, and the bad
// ending's text.
TEST_F(OtherGamesTest, TeaIsGoodOnlyWithoutABadIngredient) {
    const struct {
        const char* name;
        std::vector<const char*> ingredients;
        int32_t uvazhenie;
        Sent sent;
        bool badText;
    } cases[] = {
        {"three good", {"mint", "lemon", "honey"}, 1, {"propose 16"}, false},
        {"one bad", {"mint", "pepper", "honey"}, 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TeaMiniGame* game = Play<TeaMiniGame>("tea", "VAR uvazhenie = 0\n");
        ASSERT_NE(game, nullptr);
        // Searches the ingredients still outside the pot, so null after a drag means the
        // ingredient was taken in.
        auto find = [&](const std::string& name) -> Element* {
            for (const auto& i : game->_ingredients) {
                if (i.element->Name() == "ingredient_" + name) return i.element;
            }
            return nullptr;
        };
        // Salt is in neither recipe, so it is still outside when the tea is done and can be used
        // to try a fourth drag.
        Element* spare = find("salt");
        for (const char* name : c.ingredients) {
            Element* ingredient = find(name);
            ASSERT_NE(ingredient, nullptr) << name;
            Drag(*ingredient, *game->_potTransform);
            EXPECT_EQ(find(name), nullptr) << name << " went into the pot";
        }
        EXPECT_EQ(Count(game->_tutorialText), 1) << "on the first pick-up only";
        EXPECT_EQ(game->_particlesSpawnPosition->Children().size(), 3u);
        EXPECT_FALSE(game->_canDragIngredients);
        const Vec2 spareAt = spare->WorldPosition();
        Drag(*spare, *game->_potTransform);  // the tea is made: nothing more goes in
        EXPECT_EQ(spare->WorldPosition().x, spareAt.x);
        EXPECT_EQ(Variable("uvazhenie"), c.uvazhenie);
        EXPECT_EQ(WasShown(game->_badEndText), c.badText);
        h.StepSeconds(TeaMiniGame::DestroyTime);
        EXPECT_TRUE(game->_particlesSpawnPosition->Children().empty()) << "the steam goes after 4 s";
        ASSERT_TRUE(StoryGoesOn());
        EXPECT_EQ(server.sent, c.sent);
    }
}

TEST_F(OtherGamesTest, TheBagOpensAfterEnoughShakes) {
    MiniGameShakingBag* game = Play<MiniGameShakingBag>("bag");
    ASSERT_NE(game, nullptr);
    const Vec2 a{300.0f, 900.0f}, b{780.0f, 1000.0f};
    h.app.PressAt(a);
    for (int i = 0; i < 12; ++i) h.app.MoveTo(i % 2 ? a : b);
    // One press and twelve moves make 13 events, played one per frame. Every move swings to the
    // opposite point and counts as a shake, so count is 12, one short of opening the bag.
    h.app.StepFrames(13);
    EXPECT_FALSE(game->bagOpened) << game->count;
    EXPECT_EQ(game->count, 12);
    // The last move above ended at a, so going to b is a full swing again, the thirteenth.
    h.app.MoveTo(b);
    h.app.ReleaseAt(b);
    h.app.StepFrames(3);
    EXPECT_TRUE(game->bagOpened);
    EXPECT_TRUE(game->purse->Visible());
    ASSERT_TRUE(StoryGoesOn());
    EXPECT_TRUE(server.sent.empty());
}

TEST_F(OtherGamesTest, DiggingUncoversCollectsAndJudgesTheFinds) {
    // Chances below 20 give quartz, below 35 gold, the rest ammonites.
    for (const auto& [chance, type] : {std::pair{0, FossilType::Quartz},
                                       {19, FossilType::Quartz},
                                       {20, FossilType::Gold},
                                       {34, FossilType::Gold},
                                       {35, FossilType::Ammonit},
                                       {100, FossilType::Ammonit}}) {
        // The pairs sit on both sides of each limit: 19 and 20, 34 and 35.
        EXPECT_EQ(Fossil::TypeOf(chance), type) << chance;
    }
    const struct {
        const char* name;
        // Two ammonites or two quartz are enough for their achievement whatever the third find is:
        // 5, 19, 34 gives quartz, quartz, gold. One of each earns nothing.
        std::vector<int32_t> chances;
        Sent sent;
        const char* notice;
    } cases[] = {
        {"three gold", {25, 30, 20}, {"earn 31"}, DiggingMiniGame::kGoldText},
        {"two ammonites", {50, 80, 10}, {"earn 32"}, DiggingMiniGame::kAmmonitText},
        {"two quartz", {5, 19, 34}, {"earn 33"}, DiggingMiniGame::kQuartzText},
        {"one of each", {25, 50, 5}, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled before Play, since the game takes its draws in order, two per fossil. Chances 25,
        // 30, 20 become 25, 0, 30, 0, 20, 0, and a leftover from the previous case would shift
        // every pair.
        draws.clear();
        for (int32_t chance : c.chances) draws.insert(draws.end(), {chance, 0});  // a chance, an angle
        DiggingMiniGame* game = Play<DiggingMiniGame>("digging", "VAR uvazhenie = 0\n");
        ASSERT_NE(game, nullptr);
        // Half a second of mono sound (24000 samples at 48000 Hz), built here so that the digging
        // source has something to play.
        auto dig = std::make_shared<AudioClip>();
        dig->name = "dig";
        dig->channels = 1;
        dig->frequency = 48000;
        dig->lengthSamples = 24000;
        dig->samples.assign(24000, 0.1f);
        game->_diggingSoundSource->SetClip(dig);
        for (size_t i = 0; i < game->_fossils.size(); ++i) {
            Fossil& fossil = *game->_fossils[i];
            const Vec2 at = fossil._image->WorldPosition();
            // Rubbing for a little over two seconds uncovers it.
            h.app.PressAt(at);
            for (int frame = 0; frame < 140; ++frame) h.app.MoveTo(at + Vec2{frame % 2 ? 12.0f : -12.0f, 0.0f});
            h.app.ReleaseAt(at);
            // One frame for each queued event: the press, 140 moves and the release.
            h.app.StepFrames(142);
            EXPECT_TRUE(fossil._completed) << i;
            EXPECT_LE(fossil._cover->Opacity(), 0.01f) << "the cover is gone";
            const float pitch = game->_diggingSoundSource->Pitch();
            EXPECT_TRUE(pitch >= 1.1f && pitch <= 1.3f) << pitch;
            h.app.Tap(at);
            h.app.Tap(at);  // twice: collected once
            EXPECT_TRUE(fossil._collected);
            // The running count is compared after every find but the last, which completes the set
            // and leads to the judging.
            if (i + 1 < game->_fossils.size()) {
                EXPECT_EQ(game->_collectedItems, int32_t(i + 1));
            }
        }
        // The point is given for finishing the dig, even when the finds earn no achievement.
        EXPECT_EQ(Variable("uvazhenie"), 1);
        ASSERT_TRUE(StoryGoesOn());
        EXPECT_EQ(server.sent, c.sent);
        if (c.notice) {
            ASSERT_TRUE(h.StepUntil([&] { return WasShown(c.notice); }, 10.0, 0.05));
        }
    }
    EXPECT_FALSE(h.app.AudioPlays().empty());
}

}  // namespace
}  // namespace lumen
