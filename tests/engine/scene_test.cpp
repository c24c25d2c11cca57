// Scenes: loading in place destroys the old objects and their routines, on-top scenes come
// and go by name, persistent objects stay, and objects run in the main loop's order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "platform/headless/headless_app.h"
#include "platform/ui/frame_time.h"
#include "platform/ui/scene_registry.h"

namespace lumen {
namespace {

// Keeps one ordered list of text lines that objects and routines write to as they live and die, so
// a test can read off what ran, how often and in what order. A scene factory adds a Probe, which
// logs its callbacks, and starts a routine that logs a tick per frame. Tests load scenes through
// the app, step frames by hand and compare the lines. Because probes and guards write on
// destruction too, the journal has to outlive the app, which is why each test declares it first.
struct Journal {
    std::vector<std::string> lines;
    void Add(std::string s) { lines.push_back(std::move(s)); }
    bool Has(const std::string& s) const { return std::find(lines.begin(), lines.end(), s) != lines.end(); }
    size_t Count(const std::string& s) const { return size_t(std::count(lines.begin(), lines.end(), s)); }
};

// OnDestroy and the destructor write different lines, so a test can tell the engine's farewell
// call from the moment the memory goes. Fixed ticks are counted instead of logged, which keeps
// them out of the exact line lists compared below.
class Probe : public SceneObject {
public:
    Probe(Journal& j, std::string name) : j_(j), name_(std::move(name)) {}
    ~Probe() override { j_.Add(name_ + ".freed"); }
    void Start() override { j_.Add(name_ + ".start"); }
    void Update(const FrameTime&) override { j_.Add(name_ + ".update"); }
    void FixedUpdate() override { ++fixedTicks; }
    void OnDestroy() override { j_.Add(name_ + ".destroy"); }
    int fixedTicks = 0;

private:
    Journal& j_;
    std::string name_;
};

/// Notes when its routine resumes and when the routine's frame is destroyed.
struct Guard {
    Journal* j;
    std::string name;
    ~Guard() { j->Add(name + ".routineGone"); }
};

// The name is captured by copy because the parameter is gone once this function returns, while the
// factory may run much later. The journal is captured by reference and must still exist whenever
// the factory or its scene runs.
SceneFactory ProbeScene(Journal& j, std::string name) {
    return [&j, name](Scene& s) {
        s.Add<Probe>(j, name);
        s.Routines().Start([&j, name]() -> Routine {
            // The loop below never ends, so this local is destroyed when the routine's frame
            // itself is destroyed. That makes its line a sign that the routine was really torn
            // down, not merely left unresumed.
            Guard g{&j, name};
            for (;;) {
                // Waiting comes before the first tick, so the tick count equals the number of
                // frames in which the routine was resumed.
                co_await WaitNextFrame();
                j.Add(name + ".tick");
            }
        });
    };
}

TEST(Scenes, LoadingInPlaceDestroysTheOldObjectsAndRoutines) {
    Journal j;
    HeadlessApp app;
    RegisterScene("test-a", ProbeScene(j, "a"));
    RegisterScene("test-b", ProbeScene(j, "b"));
    app.LoadScene("test-a");
    app.StepFrames(2);
    EXPECT_EQ(j.Count("a.start"), 1u);
    EXPECT_EQ(j.Count("a.update"), 2u);
    EXPECT_EQ(j.Count("a.tick"), 2u);

    app.Scenes().LoadScene("test-b");  // asked for during a frame: carried out at the next
    EXPECT_EQ(app.ActiveScene()->Name(), "test-a");
    // Cleared after the request and before the step, so the list holds just the frame in which the
    // scenes change over.
    j.lines.clear();
    app.Step();
    EXPECT_EQ(app.ActiveScene()->Name(), "test-b");
    // The old scene's routine and object went before the new scene's began.
    const auto at = [&](const std::string& s) {
        return std::find(j.lines.begin(), j.lines.end(), s) - j.lines.begin();
    };
    // A line that is missing gets the index lines.size(), which is not less than any other index,
    // so these checks also fail if one of the old scene's three lines was never written.
    EXPECT_LT(at("a.routineGone"), at("a.destroy"));
    EXPECT_LT(at("a.destroy"), at("a.freed"));
    EXPECT_LT(at("a.freed"), at("b.start"));
    EXPECT_FALSE(j.Has("a.update"));
    app.StepFrames(3);
    EXPECT_FALSE(j.Has("a.tick"));
    EXPECT_EQ(j.Count("b.tick"), 4u);  // from the frame it was loaded in
    // Registration is by free function and not tied to the app, and the registered factories hold
    // a reference to this test's journal. Removing them here keeps them from outliving it.
    UnregisterScene("test-a");
    UnregisterScene("test-b");
}

TEST(Scenes, OnTopScenesLoadAndUnloadByName) {
    Journal j;
    HeadlessApp app;
    app.LoadScene(ProbeScene(j, "story"), "story");
    // The scene is called minigame but its probe is called game: lookups and unloading use the
    // first name, journal lines the second.
    app.Scenes().LoadSceneOnTop(ProbeScene(j, "game"), "minigame");
    app.StepFrames(2);
    ASSERT_EQ(app.Scenes().LoadedScenes().size(), 2u);
    EXPECT_EQ(app.Scenes().Find("minigame")->Name(), "minigame");
    // The mini-game's canvas draws (and takes input) above the story's.
    const auto canvases = app.GetEngine().Canvases();
    EXPECT_EQ(canvases[0], &app.Scenes().Find("story")->Root());
    EXPECT_EQ(canvases[1], &app.Scenes().Find("minigame")->Root());

    app.Scenes().UnloadScene("minigame");
    // The request has already been made here, yet game.destroy is expected afterwards: unloading
    // happens in the next frame, before the scene's objects would get another update.
    j.lines.clear();
    app.StepFrames(2);
    EXPECT_EQ(app.Scenes().Find("minigame"), nullptr);
    EXPECT_TRUE(j.Has("game.destroy"));
    EXPECT_TRUE(j.Has("game.routineGone"));
    EXPECT_FALSE(j.Has("game.update"));
    EXPECT_EQ(j.Count("story.update"), 2u);
    EXPECT_EQ(j.Count("story.tick"), 2u);

    LogCapture log;
    // The scene is already gone, so this second request ends in a warning. The unknown name below
    // is logged as an error, one level higher.
    app.Scenes().UnloadScene("minigame");
    app.Scenes().LoadScene("no-such-scene");
    app.Step();
    EXPECT_TRUE(log.Has(LogLevel::Warning, "scenes: cannot unload minigame: not loaded"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "scenes: no scene named no-such-scene"));
    EXPECT_EQ(app.ActiveScene()->Name(), "story");  // an unknown scene replaces nothing
}

TEST(Scenes, PersistentObjectsSurviveAndEveryoneRunsInCreationOrder) {
    Journal j;
    HeadlessApp app;
    app.LoadScene(
        [&](Scene& s) {
            s.Add<Probe>(j, "first");
            auto& keeper = s.Add<Probe>(j, "keeper");
            s.Add<Probe>(j, "third");
            // Moving the object to the persistent scene changes its owner but not its turn: the
            // expected list still has keeper between first and third.
            s.MoveTo(keeper, s.GetEngine().Persistent());
        },
        "start", {{"storyTAG", "forest"}});
    // Read before any step, so app.LoadScene has made the scene active by the time it returns,
    // unlike the request through Scenes() in the first test.
    EXPECT_EQ(app.ActiveScene()->Parameter("storyTAG"), "forest");
    app.Step();
    EXPECT_EQ(j.lines, (std::vector<std::string>{"first.start", "first.update", "keeper.start", "keeper.update",
                                                 "third.start", "third.update"}));
    app.LoadScene([&](Scene& s) { s.Add<Probe>(j, "menu"); }, "menu");
    j.lines.clear();
    app.Step();
    // An update after the change of scene shows that keeper is still alive and still being run.
    EXPECT_TRUE(j.Has("keeper.update"));
    EXPECT_FALSE(j.Has("first.update"));
    EXPECT_EQ(j.Count("keeper.destroy"), 0u);
}

TEST(Scenes, FixedTicksRunFiftyTimesASecondOfGameTime) {
    Journal j;
    HeadlessApp app;
    Probe* probe = nullptr;
    app.LoadScene([&](Scene& s) { probe = &s.Add<Probe>(j, "p"); }, "fixed");
    // 100 frames of 0.01 s make 1 s of game time, or 50 ticks of 0.02 s. The tolerance of 1 allows
    // for rounding where a tick falls right at a frame's edge.
    app.StepFrames(100, 0.01);
    EXPECT_NEAR(probe->fixedTicks, 50, 1);
    app.GetEngine().Clock().SetTimeScale(0);  // paused game time holds the ticks
    app.StepFrames(100, 0.01);
    EXPECT_NEAR(probe->fixedTicks, 50, 1);
}

TEST(Scenes, AnObjectCanAskForItsOwnSceneToGo) {
    Journal j;
    HeadlessApp app;
    struct Leaver : SceneObject {
        void Update(const FrameTime&) override {
            GetEngine().Scenes().LoadScene([](Scene&) {}, "next");
        }
    };
    app.LoadScene(
        [&](Scene& s) {
            // Added first so that it runs first: its request is already pending when later gets
            // its update in the same frame. In the second frame the change comes before any
            // update, so later.update stays at 1.
            s.Add<Leaver>();
            s.Add<Probe>(j, "later");
        },
        "leaving");
    app.StepFrames(2);
    EXPECT_EQ(app.ActiveScene()->Name(), "next");
    EXPECT_EQ(j.Count("later.update"), 1u);  // the rest of the frame still ran
    EXPECT_TRUE(j.Has("later.freed"));
}

}  // namespace
}  // namespace lumen
