// The writers' check: real line numbers through the pre-pass, and what the engine lets through.
#include <gtest/gtest.h>

#include "story/story_checker.h"
#include "story_test_util.h"

namespace lumen {
namespace {

// Runs small scripts through StoryChecker and compares the complete list of messages with the
// expected one. The script is split into lines, checked as a whole, and each diagnostic is
// formatted in the order it was reported, under the file name "f". Each row of the table becomes a
// test of its own. Because whole lists are compared, a missing, extra, reworded or reordered
// message fails the row.
std::vector<std::string> CheckText(const std::string& script) {
    std::vector<std::string> out;
    for (const auto& d : StoryChecker::Check(test::SplitLines(script))) out.push_back(StoryChecker::Format("f", d));
    return out;
}

struct CheckCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters and
    // digits.
    const char* name;
    // Script lines are separated by \n. Neighbouring string literals are joined into one, so a
    // line break in the table is not a line break in the script.
    const char* script;
    // Full texts in the form file, line, severity, message, in rising line order. An empty list
    // means that the checker must stay silent.
    std::vector<std::string> diagnostics;
};

class CheckerTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckerTable, Reports) { EXPECT_EQ(CheckText(GetParam().script), GetParam().diagnostics); }

const CheckCase kCheckCases[] = {
    {"CleanScript",
     "VAR n = 0\n=== a ===\nAlex: hi #F, room\n* [x]\n  Bob: x\n* [y]\n-\n{ n > 1:\n  Alex: big\n- else:\n  Alex: "
     "small\n}\n#X, 1",
     {}},
    {"LinesCountedInSourceNotAfterPrePass",
     "// c\n\nAlex: a #M, x\n\n  Alex: b #F\n#X, 1\nnocolon",
     {"f:5: error: F - ошибка с количеством аргументов в этой строке (the tag has the wrong number of parameters)",
      "f:5: error: Строчка '#F' ломает создание фреймов. По причине parameter 1 of 'F' is missing (the line is "
      "skipped)",
      "f:7: error: Строчка 'nocolon' ломает токенизацию. По причине no ':' between speaker and text (the line cannot "
      "be read and is skipped)"}},
    {"MissingSectionAndDottedTarget",
     "* [a]\n  -> knot.there\n* [b]\n  -> gone\n=== there ===\nAlex: hi",
     {"f:4: error: divert to a missing section 'gone': the story falls through to what follows (logged as "
      "\"Unconnected Frame\")"}},
    {"ConditionSyntaxNotValue",
     "{ unknown > 1 && !other:\nAlex: a\n}\n{ a ! b:\nAlex: b\n}\n{ (a:\n}",
     {"f:1: warning: 'unknown' is not set in this episode: it counts as 0 unless an earlier episode set it",
      "f:1: warning: 'other' is not set in this episode: it counts as 0 unless an earlier episode set it",
      "f:4: error: unparsable condition 'a!b': Invalid expression",
      "f:7: error: unparsable condition '(a': Mismatched parens"}},
    {"UnclosedBlockWithoutElse",
     "VAR x = 1\nAlex: a\n{ x:\nAlex: b",
     {"f:3: error: Строчка с уловием не имеет выхода (a condition line without a way out): the conditional block is "
      "never closed with '}'"}},
    {"UnclosedBlockWithElse",
     "VAR x = 1\n{ x:\nAlex: b\n- else:\nAlex: c",
     {"f:2: error: the conditional block is never closed with '}'"}},
    {"VariablesNotSetHere",
     "VAR Trust = 1\n#RAND, Luck, 1, 3\n{ trust > 0 && luck > 1 && chapter.Trust:\nAlex: a\n}\n~ mood = -1\n~ gold = "
     "gold + bonus",
     {"f:3: warning: 'trust' is not set in this episode: it counts as 0 unless an earlier episode set it (names are "
      "case-sensitive: did you mean 'Trust'?)",
      "f:6: warning: 'mood = -1' has nothing before the minus, which is reported each time the line runs: write 'mood "
      "= 0 - 1'",
      "f:7: warning: 'bonus' is not set in this episode: it counts as 0 unless an earlier episode set it"}},
    {"JumpLoopAtDivertLine",
     "Alex: a\n=== spin ===\n~ n = n + 1\n-> spin",
     {"f:4: error: jump loop: the diverts lead round in a circle with no line, option or condition between (logged "
      "as \"Jump loop at frame\")"}},
    {"TimerDefaultOutOfRange",
     "Alex: pick\n#T, 5, 3\n* [a]\n* [b]\n-\nAlex: end",
     {"f:2: warning: timer's default option 3 is not one of the 2 options"}},
    {"UnreachableAfterDivert",
     "-> end\n=== orphan ===\nBob: alone\n-> end\n=== end ===\nAlex: done\n-> fin\nAlex: lost\nAlex: lost too\n=== fin "
     "===\nAlex: bye",
     {"f:2: warning: section 'orphan' is never reached: nothing leads to it",
      "f:8: warning: unreachable: no line, option or divert leads here"}},
    {"DashLineReadAsElse",
     "VAR x = 1\n{ x > 0:\n  Alex: a\n- end\n  Bob: b\n}\n{ x > 1:\n  Alex: c\n- else:\n  Bob: d\n}\n* [o]\n- exit",
     {"f:4: warning: '- end' begins with '-e', so it is read as '- else:': what follows runs when the condition on "
      "line 2 does not hold; write '-' alone to close options",
      "f:13: error: Строчка '- exit' ломает создание фреймов. По причине no open conditional block for the else line "
      "(the line is skipped)",
      "f:13: warning: '- exit' begins with '-e', so it is read as '- else:': there is no open conditional block, so "
      "it is dropped"}},
    {"TagsEndingAConditionalPart",
     "VAR x = 1\n{ x > 0:\n  Alex: a\n  #F, room\n- else:\n  #M, song\n  Bob: b\n  ~ x = 2\n  #Z, door\n}\n{ x:\n  "
     "#F, park\n  Alex: fine\n}\nCarl: c",
     {"f:4: warning: this tag ends a conditional part, so it merges into the first line after the block that begins "
      "on line 2 and runs on every path, whether its condition holds or not; to keep it to this part, put it before "
      "the part's last line",
      "f:8: warning: this line and the next end a conditional part, so they merge into the first line after the "
      "block that begins on line 2 and run on every path, whether its condition holds or not; to keep them to this "
      "part, put them before the part's last line"}},
};

// Names each test after its row. Without this function the tests would be numbered, and a new row
// in the middle would renumber those after it.
INSTANTIATE_TEST_SUITE_P(Scripts, CheckerTable, ::testing::ValuesIn(kCheckCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace lumen
