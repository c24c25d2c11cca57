// Scripted input for a real window (end-to-end runs): steps that wait for what is on screen
// and then press the mouse through the window system's own event queue, so a scripted tap
// takes the same road as the player's. One step per line, "#" starts a comment:
//
//   timeout S            later waits fail after S seconds (default 60)
//   wait scene NAME      the scene NAME is the one open
//   wait menu            the menu is open and no loading screen covers it
//   wait dialogue        a line is on screen, typed out, open to taps
//   wait line TEXT       the same, for a line that contains TEXT
//   wait text TEXT       a text that contains TEXT is on screen (any text: a banner, a label)
//   wait choice          a choice frame's options are on screen
//   wait end-panel       the end-of-episode panel is up
//   wait title           a title card is up and open to taps
//   wait video           a story video is playing
//   wait cutscene        a cut-scene is up and open to taps
//   wait wardrobe        the wardrobe is open, loaded and its controls shown
//   wait look NAME LAYER VALUE   the character NAME stands on stage (or in the wardrobe) with
//                        that layer ("clothes") at VALUE
//   wait settled         the frame on screen is typed out and no black fade runs
//   wait calm            settled, and no notice slides in or out
//   wait carousel TAG    the menu's carousel rests on the card of the story TAG
//   wait covers          every card of the menu shows its cover, and the carousel its picture
//   wait coins N         the player has at least N coins (as the game server last said)
//   wait chosen PATH     the player wears that profile icon, border or ticket
//   wait connection      the connection screen is up
//   wait uid N           the program speaks for the account number N
//   wait seconds S       S seconds pass
//   tap [X Y]            press and release at a point of the canvas (1080 x 1920 reference
//                        units, y up); the middle of the screen without a point
//   tap-button NAME      press and release on the visible button named NAME, or found by a
//                        path of names ("episodeEndWindow/menuButton"), once it takes
//                        presses; scenes on top (mini-games) are searched first
//   key NAME [N]         press and release a key N times (1): left, right, up, down, space,
//                        escape, enter, backspace
//   type TEXT            type the text into what has the keyboard focus
//   tap-at NAME          press and release in the middle of the visible element NAME (or a
//                        path of names), scenes on top first
//   drag NAME to NAME    press on the first element, move to the second over a quarter of a
//                        second, release there
//   drag X1 Y1 X2 Y2     the same between two points of the canvas, held still half a second
//                        before the release (a list or carousel does not glide on)
//   rub NAME S [REACH]   press on the element, move to and fro REACH canvas units (20) either
//                        side of it every frame for S seconds, release
//   next [N]             N times (1): wait for a line, tap away its typing, tap on; a
//                        cut-scene on the way is tapped away
//   next until COND      the same until COND holds (choice, end-panel, title, menu, cutscene,
//                        line TEXT)
//   taps until choice [X Y]
//                        a player tapping fast through the lines: a tap every 0.05 s at the
//                        point (the middle without one) until options are up, then up to two
//                        more at once while they settle, which the options must not take
//   play until COND      as next until, also tapping titles away and taking the first open
//                        option of every choice
//   choose N             take option N (from 1) of the choice on screen: its list slot, or the
//                        arrows of the one-at-a-time panel up to it and then the panel
//   shot NAME            save the next frame as NAME.png in the screenshot folder
//   quit                 end the program
//
// Each step and each choice offered is reported on standard output ("input: ..."), and every
// story video played: "input: video NAME: F stream frames in S s of game time".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/result.h"
#include "platform/ui/input_system.h"
#include "platform/ui/vec2.h"

namespace lumen {

class Engine;
class MenuScene;
class Scene;
class StoryScene;
class StoryFrame;
class ChoiceView;
class Element;

/// What the script acts through.
class InputScriptHost {
public:
    virtual ~InputScriptHost() = default;
    virtual Engine& GetEngine() = 0;
    /// A left mouse button press or release at screen pixels (y down).
    virtual void PushMouseButton(Vec2 screenPixels, bool down) = 0;
    /// A key press or release.
    virtual void PushKey(Key key, bool down) = 0;
    /// Typed text for what has the keyboard focus.
    virtual void PushText(const std::string& utf8) = 0;
    /// The mouse moved to screen pixels (y down), the left button as it is.
    virtual void PushMouseMove(Vec2 screenPixels) = 0;
    /// The next frame drawn is saved as {name}.png.
    virtual void RequestScreenshot(const std::string& name) = 0;
    virtual bool ScreenshotPending() const = 0;
    virtual bool LoadingScreenShown() const = 0;
    /// Ends the program with that exit code.
    virtual void Finish(int exitCode) = 0;
};

class InputScript {
public:
    struct Step {
        enum class Kind {
            Timeout,
            Wait,
            Tap,
            TapButton,
            Key,
            Type,
            TapAt,
            Drag,
            Rub,
            Next,
            Play,
            FastTaps,
            Choose,
            Shot,
            Quit
        };
        Kind kind = Kind::Wait;
        /// For waits: scene, menu, dialogue, line, choice, end-panel, seconds.
        std::string what;
        std::string text;
        /// For drags: the element the pointer is taken to.
        std::string target;
        double number = 0.0;
        bool hasPoint = false;
        Key key = Key::Other;
        Vec2 point;
        /// Where a drag between points ends.
        Vec2 to;
        int32_t line = 0;
    };

    /// Reads a script; the error names the line ("script.txt:4: ...").
    static Result<std::vector<Step>> Parse(const std::string& text, const std::string& fileName);

    InputScript(std::vector<Step> steps, InputScriptHost& host);
    ~InputScript();
    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;

    /// After every frame: goes on with the script as far as it can in this frame.
    void AfterFrame();
    bool Done() const { return next_ >= steps_.size(); }

private:
    enum class TapPhase { None, Press, Release, KeyPress, KeyRelease };
    struct StoryWatch;

    bool WaitHolds(const Step& step);
    /// Whether `element` or one below it is a visible text that contains `text`.
    static bool TextShown(const Element& element, const std::string& text);
    /// The options on screen, or none; `viewIndex` tells which stage place shows them.
    bool OptionsShown(int& viewIndex) const;
    bool LineReady() const;
    bool Typing() const;
    StoryScene* Story() const;
    Scene* ActiveScene() const;
    /// Starts a tap at screen pixels: pressed after this frame, released after the next.
    void BeginTap(Vec2 screenPixels);
    Vec2 ToScreen(const Element& element) const;
    Vec2 CanvasToScreen(Vec2 canvasPoint) const;
    /// True when this frame's part of the step is over and the next step may begin.
    bool RunStep(const Step& step);
    bool RunChoose(const Step& step);
    /// tap-at, drag and rub: a press, moves frame by frame, a release.
    bool RunPointer(const Step& step);
    /// The visible element of that name or path, in the scenes on top first.
    Element* FindElement(const std::string& path) const;
    /// For "play": taps a title away or takes the first open option; false when neither is up.
    bool PlayOtherScreen();
    bool RunNext(const Step& step);
    bool RunFastTaps(const Step& step);
    /// The menu scene open now, if any.
    MenuScene* Menu() const;
    void ReportChoice();
    void RunAfterFrame();
    /// Tells the engine when the script wants its next frame: at once while it presses or
    /// steps through something, at the end of a timed wait or its time limit while it waits
    /// (what it waits for changes only in frames that something else asks for).
    void AskForFrames();
    void Fail(const std::string& why);
    double Now() const;
    void OnSceneLoaded(Scene& scene);
    /// Reports a story video once it has ended.
    void FollowVideo();
    /// The cut-scene on screen takes taps.
    bool CutsceneOpen() const;

    std::vector<Step> steps_;
    InputScriptHost& host_;
    size_t next_ = 0;
    bool started_ = false;
    TapPhase tap_ = TapPhase::None;
    double stepStarted_ = 0.0;
    double timeout_ = 60.0;
    Vec2 tapPoint_;
    Key key_ = Key::Other;
    Vec2 dragFrom_;
    Vec2 dragTo_;
    double pointerStarted_ = 0.0;
    int32_t repeat_ = 0;
    int32_t subStep_ = 0;
    double settleUntil_ = 0.0;
    double choiceSettledAt_ = 0.0;
    double lastTapAt_ = -1.0;
    ChoiceView* fastTapView_ = nullptr;
    std::unique_ptr<StoryWatch> watch_;
    SubscriptionId sceneSubscription_ = 0;
    SubscriptionId unloadSubscription_ = 0;
    bool failed_ = false;
    bool videoPlaying_ = false;
    double videoStarted_ = 0.0;
    std::string videoName_;
};

}  // namespace lumen
