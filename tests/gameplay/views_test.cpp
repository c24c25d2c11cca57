// The stage and overlay views on the manual clock: fades, banners, the title card, the timer,
// music fades, character movements and shifts, background slides, particles, post-processing
// and the cross-fading picture.
#include <gtest/gtest.h>

#include "gameplay/views/achievement_notification_view.h"
#include "gameplay/views/add_info_view.h"
#include "gameplay/views/audio_view.h"
#include "gameplay/views/background_view.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/crossfade_image.h"
#include "gameplay/views/hero_view.h"
#include "gameplay/views/particle_view.h"
#include "gameplay/views/pp_view.h"
#include "gameplay/views/timer_view.h"
#include "gameplay/views/title_view.h"
#include "platform/debug_log.h"
#include "platform/frame_loop.h"
#include "platform/ui/canvas.h"
#include "platform/ui/frame_time.h"
#include "platform/ui/post_process_volume.h"

namespace lumen {
namespace {

// One simulated frame is a tenth of a second, so ten steps make a second. The frame counts
// expected below (11, 70, 80 and so on) are worked out from this value or measured with it, so
// changing it means working them out again.
constexpr double kDt = 0.1;

// Gives each test its own loop, scheduler and canvas, and advances time by hand, so no test waits
// for real time. The context gets the addresses of the fixture's members; the views under test are
// locals of the test bodies and so are destroyed before what it points to.
class ViewsTest : public ::testing::Test {
protected:
    ViewsTest() : scheduler(loop) {
        context.scheduler = &scheduler;
        context.clock = &loop.clock();
        context.texts = &texts;
        context.settings = &settings;
    }
    // Advances the loop first and then the canvas tree by the same time step, so the tree's tick
    // sees what the routines changed in that frame. A test that calls loop.Step alone moves the
    // routines but leaves the canvas unticked.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            loop.Step(kDt);
            FrameTime time;
            time.deltaTime = float(kDt);
            canvas->TickTree(time);
        }
    }

    // Declared before the scheduler, which is constructed from it; members are built in this order
    // and destroyed in reverse.
    FrameLoop loop;
    Scheduler scheduler;
    IdentityTexts texts;
    FixedSceneSettings settings;
    ViewContext context;
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>();
};

// The routine writes down the loop counter when it gets to the action and to the end, so the
// timing is checked as step numbers. Start has to run the routine up to its first wait, since
// isFading is expected before any step.
TEST_F(ViewsTest, FadeDarkensRunsTheActionWaitsAndClears) {
    BlackFadeView fade(context, *canvas);
    int actionFrame = -1, endFrame = -1;
    int frame = 0;
    RoutineHandle run = scheduler.Start([&]() -> Routine {
        co_await fade.ActionThroughFade([&] { actionFrame = frame; }, 0.3);
        endFrame = frame;
    });
    EXPECT_TRUE(fade.isFading);
    for (frame = 1; frame <= 40 && run.IsRunning(); ++frame) {
        Step();
        if (frame < 10) {
            EXPECT_LT(fade.blackFade->GetColor().a, 1.0f);
        }
    }
    // One second to dark (ten frames after the end of the first), 0.3 s dark, one second back.
    EXPECT_EQ(actionFrame, 11);
    // Action at step 11, plus 3 steps dark (0.3 s), plus 10 steps back gives 24; two more steps
    // are allowed for the frames lost between the stages.
    EXPECT_GE(endFrame, 24);
    EXPECT_LE(endFrame, 26);
    EXPECT_FALSE(fade.isFading);
    EXPECT_EQ(fade.blackFade->GetColor(), fade.seethrough);
}

// The exception has to be caught between the darkening and the clearing: if it ended the routine,
// the screen would stay black. Thirty steps are ample for one second down, no hold and one second
// back.
TEST_F(ViewsTest, AFailingFadeActionIsLoggedAndTheFadeStillClears) {
    BlackFadeView fade(context, *canvas);
    LogCapture log;
    RoutineHandle run = scheduler.Start(fade.ActionThroughFade([] { throw std::runtime_error("no picture"); }, 0.0));
    Step(30);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_TRUE(log.Has(LogLevel::Error, "no picture"));
    EXPECT_EQ(fade.blackFade->GetColor(), fade.seethrough);
}

// All three requests are made before the first step, so the second and third have to queue
// although each kind has its own window. The loop runs 260 frames, enough for three banners of 70
// frames and some slack.
TEST_F(ViewsTest, BannersPlayOneAfterAnotherSevenSecondsEach) {
    AddInfoView view(context, *canvas);
    view.ShowExtraInfo("first");
    view.ShowExtraInfo("-1 Strength", "Strength");
    view.ShowAchivement("Hero");
    std::vector<std::pair<int, std::string>> starts;
    // Returns the text of the first visible window in the order info, stat, achievement. If two
    // windows were up together, the later one would be hidden from the test and its start recorded
    // late, which the spacing check below would catch.
    auto visibleText = [&]() -> std::string {
        for (Banner* b : {&view._extraInfoWindow, &view._statInfoWindow, &view._achivWindow}) {
            if (b->Transform->Visible()) return b->_text->Text();
        }
        return "";
    };
    std::string last;
    for (int frame = 0; frame < 260; ++frame) {
        const std::string now = visibleText();
        // A start is a change to a text that is not empty. Remembering the empty gaps as well lets
        // the same text count again if it came back.
        if (now != last && !now.empty()) starts.emplace_back(frame, now);
        last = now;
        Step();
    }
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].second, "first");
    EXPECT_EQ(starts[1].second, "<sprite name=Strength> -1 Strength");
    EXPECT_EQ(starts[2].second, "Hero");
    for (size_t i = 1; i < starts.size(); ++i) {
        EXPECT_NEAR(starts[i].first - starts[i - 1].first, 70, 2) << i;
    }
    // The queue routine ends by itself once nothing is waiting, and the last window is back at its
    // hiding place.
    EXPECT_FALSE(view._queueResolverCoroutine.IsRunning());
    EXPECT_EQ(view._achivWindow.Transform->WorldPosition(), view.topHidePlace->WorldPosition());
}

// Taps made while allowClick is off are dropped, not saved up: after two early ones the count is
// still 0, and three more are needed to end the card.
TEST_F(ViewsTest, TitleCountsTapsOnlyWhileAllowedAndEndsOnTheThird) {
    TitleView title(context, *canvas);
    title.Show("castle", "Chapter one");
    EXPECT_TRUE(title.root->Visible());
    EXPECT_EQ(title.titleText->Text(), "Chapter one");
    title.Skip();
    title.Skip();
    EXPECT_EQ(title.m_clickCount, 0);
    title.allowClick = true;
    title.Skip();
    title.Skip();
    EXPECT_FALSE(title.ended);
    title.Skip();
    EXPECT_TRUE(title.ended);
    title.TurnOff();
    EXPECT_FALSE(title.root->Visible());
}

// The hand makes one full negative turn over the whole duration: 10 steps are 1 s of 2 s, hence
// -180 degrees. Nothing has expired after 19 steps, and the 20th raises Expired once and hides the
// timer.
TEST_F(ViewsTest, TimerTurnsOnceAndExpiresOrStopsSilently) {
    TimerView timer(context, *canvas);
    int expired = 0;
    timer.Expired.Subscribe([&] { ++expired; });
    timer.StartTimer(2.0f);
    EXPECT_TRUE(timer.timerPrefab->Visible());
    Step(10);
    EXPECT_NEAR(timer.timerHand->Rotation(), -180.0f, 1.0f);
    Step(9);
    EXPECT_EQ(expired, 0);
    Step(1);
    EXPECT_EQ(expired, 1);
    EXPECT_FALSE(timer.timerPrefab->Visible());

    // Stopped halfway, at 0.5 s of 1 s. The 20 steps that follow go well past the old deadline, so
    // a countdown still running would raise the count to 2.
    timer.StartTimer(1.0f);
    Step(5);
    timer.StopTimerRoutine();
    Step(20);
    EXPECT_EQ(expired, 1);
    EXPECT_FALSE(timer.timerPrefab->Visible());
}

TEST_F(ViewsTest, MusicFadesAreCountedInFramesEvenToTheSameClip) {
    AudioMixer mixer;
    AudioView audio(context, mixer.Sound(), mixer.Music());
    auto clip = std::make_shared<AudioClip>();
    clip->name = "theme";
    clip->lengthSamples = 48000;
    clip->channels = 1;
    clip->frequency = 48000;
    clip->samples.assign(48000, 0.0f);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        audio.PlayMusic(clip);  // the second time the same clip plays already
        // Both loops rely on the flags: PlayMusic must set isFadingDown before it returns, and
        // isFadingUp must be on by the time the downward fade clears its own flag, or a count
        // would come out as 0. The limit of 200 turns a fade that never ends into a failed check
        // instead of a hang.
        int down = 0, up = 0;
        while (audio.isFadingDown && down < 200) {
            loop.Step(kDt);
            ++down;
        }
        while (audio.isFadingUp && up < 200) {
            loop.Step(kDt);
            ++up;
        }
        EXPECT_EQ(down, 80);
        EXPECT_EQ(up, 80);
        EXPECT_FLOAT_EQ(mixer.Music().Volume(), audio.MaxVolume);
        EXPECT_EQ(mixer.Music().Clip(), clip);
        EXPECT_TRUE(mixer.Music().IsPlaying());
    }
}

TEST_F(ViewsTest, SoundsFollowTheSettingButMissingOnesAlwaysWarn) {
    AudioMixer mixer;
    // The order of construction matters: this view is made before hasPlayerData is set and the
    // sound setting turned off, the silent one after. Each keeps what it found when it was made,
    // so the same clip plays through one and not through the other.
    AudioView audio(context, mixer.Sound(), mixer.Music());
    context.hasPlayerData = [] { return true; };
    settings.sound = false;
    AudioView silent(context, mixer.Sound(), mixer.Music());
    LogCapture log;
    silent.TryPlaySound("door");
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Sound door not found in the dictionary."));
    auto clip = std::make_shared<AudioClip>();
    clip->lengthSamples = 10;
    clip->channels = 1;
    clip->frequency = 100;
    clip->samples.assign(10, 0.0f);
    silent.PlaySound(clip);
    EXPECT_EQ(mixer.Sound().OneShotCount(), 0u);
    audio.PlaySound(clip);  // made before player data existed: plays
    EXPECT_EQ(mixer.Sound().OneShotCount(), 1u);
}

// With a speed of 1 the way in takes one second, and position and opacity follow the same curve.
// At step 6, for example, t = (6 - 1) * 0.1 = 0.5, so x is 50 and the alpha 0.5.
TEST_F(ViewsTest, EnteringFollowsSmoothstepAndShiftsEndWhereTheLastOneAimed) {
    HeroView hero(context, *canvas, "hero");
    hero.outPoint = {0.0f, 0.0f};
    hero.inPoint = {100.0f, 0.0f};
    hero.charMoveSpeed = 1.0f;
    hero.PlaceOut();
    // Started before the first frame, whose time is zero: the curve lags one frame behind.
    RoutineHandle move = scheduler.Start(hero.MoveCharIn());
    for (int i = 1; i <= 9; ++i) {
        Step();
        const float t = float(i - 1) * 0.1f;
        EXPECT_NEAR(hero.cLayersRoot->WorldPosition().x, 100.0f * Smoothstep(t), 0.5f) << i;
        EXPECT_NEAR(hero.Body->GetColor().a, Smoothstep(t), 0.01f) << i;
    }
    // Because of the one-frame lag, step 10 is at t = 0.9 and only step 11 gets to 1.
    Step(2);
    EXPECT_FALSE(move.IsRunning());
    EXPECT_EQ(hero.cLayersRoot->WorldPosition(), hero.inPoint);
    EXPECT_EQ(hero.Body->GetColor(), Color::White());

    // A movement asked for while one runs is dropped, but the leave still ends transparent.
    RoutineHandle out1 = scheduler.Start(hero.MoveCharOut());
    RoutineHandle out2 = scheduler.Start(hero.MoveCharOut());
    Step(12);
    EXPECT_EQ(hero.cLayersRoot->WorldPosition(), hero.outPoint);
    EXPECT_EQ(hero.Body->GetColor(), Color::Clear());

    // The second shift is asked for while the first is still on its way from 0 to 200. The layer
    // must turn round and settle at exactly 0, not stop partway or finish the first shift.
    hero.MiddleAnchorPosition = {200.0f, 0.0f};
    hero.SetLayerShift(true);
    Step(1);
    const float partway = hero.graphicsRoot->AnchoredPosition().x;
    EXPECT_GT(partway, 0.0f);
    hero.SetLayerShift(false);
    Step(5);
    EXPECT_EQ(hero.graphicsRoot->AnchoredPosition(), Vec2(0.0f, 0.0f));
}

TEST_F(ViewsTest, ALookWithoutAFaceShowsNoFaceAndNoCharacterLogsAnError) {
    HeroView hero(context, *canvas, "hero");
    Character c;
    c.path = "main";
    c.BodyType = "slim";
    hero.UpdateChar(&c);
    EXPECT_FALSE(hero.Face->Visible());  // no picture either way without assets
    EXPECT_FALSE(hero.Body->Visible());
    LogCapture log;
    hero.UpdateChar(nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Error, "Tried Updating empty character"));
}

// The offset is 20 per step, camera and speaker summed: 4 gives 80, and speaker step 1 makes it
// 100. Both values are absolute, not added to the previous ones: -4 with speaker step 0 gives -80,
// even though the two calls come in the same frame.
TEST_F(ViewsTest, CameraAndSpeakerStepsAddUp) {
    BackgroundView background(context, *canvas);
    background.SetBackgroundPosition(4);
    Step(12);
    EXPECT_FLOAT_EQ(background.Offset().x, 80.0f);
    background.MoveBackground(1);
    Step(5);
    EXPECT_FLOAT_EQ(background.Offset().x, 100.0f);
    background.SetBackgroundPosition(-4);
    background.MoveBackground(0);
    Step(5);
    EXPECT_FLOAT_EQ(background.Offset().x, -80.0f);
}

TEST_F(ViewsTest, ParticlesAreFoundIgnoringCaseAndMissingOnesWarn) {
    ParticleView particles(*canvas);
    ASSERT_FALSE(particles._particleGroup.empty()) << "the built-in effects should be there";
    const std::string name = particles._particleGroup.front().ParticleType;
    std::string upper = name;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    particles.SetParticles(upper);
    ASSERT_NE(particles.Playing(), nullptr);
    EXPECT_EQ(particles.Playing()->ParticleType, name);
    LogCapture log;
    // An unknown name also stops the effect that was playing, instead of leaving it on.
    particles.SetParticles("Fireflies of doom");
    EXPECT_EQ(particles.Playing(), nullptr);
    // The escaped letter is two code points, a base letter and a combining breve. It looks the
    // same as the single-character form but differs in bytes, so retyping the text can break the
    // match.
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Эффект Fireflies of doom не на\u0438\u0306ден"));
}

TEST_F(ViewsTest, ALookStaysUntilTurnedOff) {
    auto volume = std::make_shared<PostProcessVolume>();
    canvas->Adopt(volume);
    PPView pp(context, *volume);
    pp.FadeSpeed = 0.25f;
    pp.profiles = {{"night", PostProcessProfile{}}, {"sepia", PostProcessProfile{}}};
    // The assertions read the name inside the profile, not the key it is listed under, so both are
    // filled in.
    pp.profiles[0].profile.name = "night";
    pp.profiles[1].profile.name = "sepia";
    pp.ApplyLayer("night");
    Step(5);
    EXPECT_FLOAT_EQ(volume->Weight(), 1.0f);
    // While one look is on, a request for another is ignored; it is accepted only after the first
    // has been turned off.
    pp.ApplyLayer("sepia");
    EXPECT_EQ(volume->Profile().name, "night");
    pp.ApplyLayer("");
    Step(5);
    EXPECT_FLOAT_EQ(volume->Weight(), 0.0f);
    pp.ApplyLayer("sepia");
    EXPECT_EQ(volume->Profile().name, "sepia");
}

// The third picture is asked for while the second is still pending, so it has to wait its turn.
// The loop records each change of the active picture, comparing pointers, and expects all three in
// order, with the idle image fully transparent at the end.
TEST_F(ViewsTest, CrossfadeGoesToTheNewestPendingPicture) {
    auto image = std::make_shared<CrossfadeImage>();
    canvas->Adopt(image);
    auto pic = [](int w) {
        auto p = std::make_shared<Image>();
        p->width = w;
        p->height = 1;
        p->pixels.assign(size_t(w) * 4, 255);
        return ImagePtr(p);
    };
    ImagePtr a = pic(1), b = pic(2), c = pic(3);
    image->ApplyImmediate(a);
    image->SwapTexture2D(b);
    image->SwapTexture2D(c);
    std::vector<ImagePtr> shown;
    for (int i = 0; i < 12; ++i) {
        Step();
        ImagePtr active = image->_activeImage->GetImage();
        if (shown.empty() || shown.back() != active) shown.push_back(active);
    }
    EXPECT_EQ(shown, (std::vector<ImagePtr>{a, b, c}));
    EXPECT_FLOAT_EQ(image->_activeImage->Opacity(), 1.0f);
    EXPECT_FLOAT_EQ(image->_idleImage->Opacity(), 0.0f);
}

TEST_F(ViewsTest, AProposalWithoutARecordLeavesNoCardBehind) {
    AchievementNotificationView card(context, *canvas);
    card.Play(AchievementCard{12, "Explorer", "explorer"});
    Step(10);
    ASSERT_TRUE(card._root->VisibleInHierarchy());
    ASSERT_TRUE(card._backgroundButton->Interactable());
    // The running card is stopped; nothing takes its place, so nothing may stay up to catch
    // the taps meant for the story.
    card.Play(std::nullopt);
    Step();
    EXPECT_FALSE(card.IsShowing());
    EXPECT_FALSE(card._root->VisibleInHierarchy());
    EXPECT_FALSE(card._backgroundButton->Interactable());
    // Shows that stopping the earlier card left the view usable: a new card comes up with its own
    // name.
    card.Play(AchievementCard{13, "Climber", "climber"});
    Step(10);
    EXPECT_TRUE(card._root->VisibleInHierarchy());
    EXPECT_FLOAT_EQ(card._root->Opacity(), 0.6f);
    EXPECT_EQ(card._nameText->Text(), "Climber");
}

}  // namespace
}  // namespace lumen
