// Reading input scripts: each step's form, and the line a faulty one is reported at.
#include "input_script.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumen {
namespace {

using Kind = InputScript::Step::Kind;

// One script runs through the step forms and the result is read back by index. A script line at
// position n gives s[n - 2], because the first line is a comment and there are no blank lines, so
// a step added in the middle shifts every index after it.
TEST(InputScriptParse, StepsKeepTheirArgumentsAndLines) {
    const std::string text =
        "# a comment line\n"
        "timeout 30\n"
        "wait line Вера переехала   # the rest of a line after # is a comment\n"
        "wait seconds 1.5\n"
        "tap\n"
        "tap 540 300\n"
        "tap-button episodeEndWindow/menuButton\n"
        "next 3\n"
        "next until end-panel\n"
        "play until line Конец\n"
        "choose 2\n"
        "shot end-panel\n"
        "key escape\n"
        "drag item2 to bucket\n"
        "rub fossil0 2.5 40\n"
        "quit\n"
        "wait connection\n"
        "taps until choice\n"
        "taps until choice 540 900\n";
    auto steps = InputScript::Parse(text, "s.script");
    // Stops the test here, since the steps are dereferenced below and exist only when parsing
    // succeeded.
    ASSERT_TRUE(steps) << steps.error();
    // Nineteen lines give eighteen steps: the comment line leaves no step behind. The assertion
    // also guards the fixed indexes up to s[17].
    ASSERT_EQ(steps->size(), 18u);
    const auto& s = *steps;
    EXPECT_EQ(s[0].kind, Kind::Timeout);
    EXPECT_EQ(s[0].number, 30);
    EXPECT_EQ(s[0].line, 2);
    EXPECT_EQ(s[1].kind, Kind::Wait);
    EXPECT_EQ(s[1].what, "line");
    // The text keeps its inner space but loses the blanks before the # as well as the comment
    // itself.
    EXPECT_EQ(s[1].text, "Вера переехала");
    // The number can hold a fraction. 1.5 is exact in binary, so plain equality is enough here.
    EXPECT_EQ(s[2].number, 1.5);
    // A bare tap and a tap at a place differ only in hasPoint, so it must be read before point is.
    EXPECT_FALSE(s[3].hasPoint);
    EXPECT_TRUE(s[4].hasPoint);
    EXPECT_EQ(s[4].point.x, 540);
    EXPECT_EQ(s[4].point.y, 300);
    EXPECT_EQ(s[5].text, "episodeEndWindow/menuButton");
    EXPECT_EQ(s[6].kind, Kind::Next);
    EXPECT_EQ(s[6].number, 3);
    // Both forms of next share one kind: an empty condition means the count in number applies, a
    // filled one means "until".
    EXPECT_TRUE(s[6].what.empty());
    EXPECT_EQ(s[7].kind, Kind::Next);
    EXPECT_EQ(s[7].what, "end-panel");
    EXPECT_EQ(s[8].kind, Kind::Play);
    EXPECT_EQ(s[8].what, "line");
    EXPECT_EQ(s[8].text, "Конец");
    EXPECT_EQ(s[9].kind, Kind::Choose);
    EXPECT_EQ(s[9].number, 2);
    EXPECT_EQ(s[10].text, "end-panel");
    EXPECT_EQ(s[11].kind, Kind::Key);
    EXPECT_EQ(s[11].key, Key::Escape);
    EXPECT_EQ(s[12].kind, Kind::Drag);
    EXPECT_EQ(s[12].text, "item2");
    EXPECT_EQ(s[12].target, "bucket");
    EXPECT_EQ(s[13].kind, Kind::Rub);
    EXPECT_EQ(s[13].number, 2.5);
    // The optional third argument of rub, its reach, is carried in point.x, while number holds the
    // seconds.
    EXPECT_EQ(s[13].point.x, 40);
    EXPECT_EQ(s[14].kind, Kind::Quit);
    EXPECT_EQ(s[14].line, 16);
    EXPECT_EQ(s[15].what, "connection");
    EXPECT_EQ(s[16].kind, Kind::FastTaps);
    EXPECT_FALSE(s[16].hasPoint);
    EXPECT_TRUE(s[17].hasPoint);
    EXPECT_EQ(s[17].point.y, 900);
}

// Each row is parsed as the third line of a small script, and the whole error is compared, so a
// reworded parser message must be changed here too.
TEST(InputScriptParse, AFaultyStepIsReportedWithItsLine) {
    // The message is what follows the file and line prefix. A bare "wait" reports an empty word,
    // hence the trailing space in its row. 4294967297 is 2^32 + 1: cut to 32 bits it would become
    // 1 and pass as a valid choice.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"jump", "no such step: jump"},
        {"wait", "no such condition: "},
        {"wait sometimes", "no such condition: sometimes"},
        {"wait line", "wait line wants a text"},
        {"wait text", "wait text wants a text"},
        {"wait choice now", "wait choice takes nothing more"},
        {"wait seconds soon", "wait seconds wants a number"},
        {"timeout 0", "timeout wants a number of seconds"},
        {"tap 10", "tap wants X Y or nothing"},
        {"tap 10 20 30", "tap wants X Y or nothing"},
        {"choose 0", "choose wants a whole number from 1"},
        {"choose 1.5", "choose wants a whole number from 1"},
        // Found by fuzzing: a count past the 32-bit range was converted before it was checked.
        {"next 6.66667e+98", "next wants a whole number from 1"},
        {"choose 4294967297", "choose wants a whole number from 1"},
        {"next until dawn", "next until wants choice, end-panel, title, menu, cutscene or line TEXT"},
        {"wait look Vera clothes", "wait look wants NAME LAYER VALUE"},
        {"play", "play wants until COND"},
        {"shot ../../etc/passwd", "shot wants a plain file name"},
        {"shot a/b", "shot wants a plain file name"},
        {"tap-button", "tap-button wants a button name"},
        {"taps until end-panel", "taps wants until choice [X Y]"},
        {"taps until choice 5", "taps until choice wants X Y or nothing"},
        {"key", "key wants left, right, up, down, space, escape, enter or backspace"},
        {"key tab", "key wants left, right, up, down, space, escape, enter or backspace"},
        {"key enter 0", "key wants a count from 1"},
        {"key enter 2.5", "key wants a count from 1"},
        {"key enter 6.66667e+98", "key wants a count from 1"},
        {"key enter 2 3", "key wants a count from 1"},
        {"drag item2 bucket", "drag wants NAME to NAME or X1 Y1 X2 Y2"},
        {"drag item2 to", "drag wants NAME to NAME or X1 Y1 X2 Y2"},
        {"drag 1 2 3", "drag wants NAME to NAME or X1 Y1 X2 Y2"},
        {"type", "type wants a text"},
        {"wait carousel", "wait carousel wants a text"},
        {"wait coins many", "wait coins wants a number"},
        {"rub fossil0", "rub wants NAME SECONDS [REACH]"},
        {"rub fossil0 soon", "rub wants NAME SECONDS [REACH]"},
        {"tap-at", "tap-at wants an element name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto steps = InputScript::Parse(std::string("tap\n\n") + c.line + "\n", "bad.script");
        // An accepted row ends the whole test, because there would be no error to read; a wrong
        // message below only fails its own row.
        ASSERT_FALSE(steps);
        EXPECT_EQ(steps.error(), std::string("bad.script:3: ") + c.message);
    }
}

TEST(InputScriptParse, MenuStepsKeepTheirArguments) {
    auto steps = InputScript::Parse(
        "drag 900 1260 200 1260\nwait carousel FOXTRAIL\ntype Вторая попытка\nkey backspace 7\nkey enter\n"
        "wait coins 500\nwait covers\n",
        "menu.script");
    ASSERT_TRUE(steps) << steps.error();
    const auto& s = *steps;
    ASSERT_EQ(s.size(), 7u);
    EXPECT_EQ(s[0].kind, Kind::Drag);
    // For drag, hasPoint tells the coordinate form, from point to to, from the form that names two
    // elements.
    EXPECT_TRUE(s[0].hasPoint);
    EXPECT_EQ(s[0].point.x, 900);
    EXPECT_EQ(s[0].to.x, 200);
    EXPECT_EQ(s[0].to.y, 1260);
    EXPECT_EQ(s[1].what, "carousel");
    EXPECT_EQ(s[1].text, "FOXTRAIL");
    EXPECT_EQ(s[2].kind, Kind::Type);
    EXPECT_EQ(s[2].text, "Вторая попытка");
    EXPECT_EQ(s[3].kind, Kind::Key);
    EXPECT_EQ(s[3].key, Key::Backspace);
    EXPECT_EQ(s[3].number, 7);
    EXPECT_EQ(s[4].key, Key::Enter);
    // A key without a count is pressed once, so number is 1 here, whereas an explicit 0 is
    // refused.
    EXPECT_EQ(s[4].number, 1);
    EXPECT_EQ(s[5].what, "coins");
    EXPECT_EQ(s[5].number, 500);
    EXPECT_EQ(s[6].what, "covers");
}

}  // namespace
}  // namespace lumen
