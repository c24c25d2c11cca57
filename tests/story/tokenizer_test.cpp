// The lexical rules of episode scripts: one table of lines and the tokens they give.
#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"
#include "story_test_util.h"

namespace lumen {
namespace {

// Writes a token as its name, a colon and its parameters between bars. Empty parameters stay
// visible: "MACROS:V||b|" has four, the second and the last of them empty.
std::string Show(const tokenEntry& t) { return std::string(TokensName(t.token)) + ":" + JoinText(t.parameters, "|"); }

// One row of the table: the name becomes part of the test's name, and errors can be left out when
// none are expected.
struct TokenCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> tokens;
    int errors = 0;
};

class TokenizerTable : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerTable, GivesTokens) {
    const TokenCase& c = GetParam();
    LogCapture capture;
    TokenizationService ts;
    // Tokenization replaces these lines with its pre-processed ones, so each case works on its own
    // copy.
    ts.strings = c.lines;
    ts.Tokenization();
    std::vector<std::string> got;
    for (const auto& t : ts.tokenList) got.push_back(Show(t));
    EXPECT_EQ(got, c.tokens);
    // Only errors are counted, not warnings; the whole captured log is printed when the number
    // differs.
    EXPECT_EQ(int(capture.Count(LogLevel::Error)), c.errors)
        << ::testing::PrintToString(test::DescribeLog(capture.Lines()));
}

// Choice tokens carry the label, the suffix or -1, the kind and then its fields: "* (trust) [Trust
// him;12]" gives trust, 12, TEXT and the text, and without a label the first is empty. Assignments
// split at the last operator, so "a - b + c" gives a-b, c and +, while "-1" has an empty left
// side. A line that gives an error adds no token, and the lines after it are still read.
const TokenCase kTokenCases[] = {
    {"BlankAndCommentLines", {"", "   ", "\t", "  // only a comment", "//", "\r"}, {}},
    {"CommentBehindTextStays", {"Alex: Hi // note"}, {"PURETEXT:Alex|Hi // note"}},
    {"TagBehindLineComesFirst", {"Alex: Hello #E, Alex, smile"}, {"MACROS:E|Alex|smile", "PURETEXT:Alex|Hello"}},
    {"OnlyLastTagIsSplit", {"Alex: Hi #M, song #E, Alex, smile"}, {"MACROS:E|Alex|smile", "PURETEXT:Alex|Hi #M, song"}},
    {"DoubleHashIsNotSplit", {"##M, a #b"}, {"MACROS:#M|a #b"}},
    {"EndMarkerAddsLine", {"#X, 1"}, {"MACROS:X|1", "PURETEXT:...|Конец"}},
    {"EndMarkerSpaced", {"  # X , 1  "}, {"MACROS:X|1", "PURETEXT:...|Конец"}},
    {"EndMarkerTwoNotSpecial", {"#X, 2"}, {"MACROS:X|2"}},
    {"LabelledPaidChoice", {"* (trust) [Trust him;12]"}, {"CHOICE:trust|12|TEXT|Trust him"}},
    {"HeroOnceChoice",
     {"+ [!Alex!clothes!dress_red!Put on the red dress]"},
     {"ONCE_CHOICE:|-1|HERO|Alex|clothes|dress_red|Put on the red dress"}},
    {"ItemChoice", {"* [.ring!Take the ring]"}, {"CHOICE:|-1|ITEM|ring|Take the ring"}},
    {"StatChoice", {"* [Fight;Strength+3]"}, {"CHOICE:|Strength+3|TEXT|Fight"}},
    {"SuffixIsAfterLastSemicolon", {"* [a;b;7]"}, {"CHOICE:|7|TEXT|a;b"}},
    {"HeroTextEndsAtBang", {"* [!Alex!hair!long!Grow it!really]"}, {"CHOICE:|-1|HERO|Alex|hair|long|Grow it|really"}},
    {"ChoiceWithoutBracket", {"* Trust him", "Alex: next"}, {"PURETEXT:Alex|next"}, 1},
    {"ChoiceEmptyOnceSuffixRemoved", {"* [;12]"}, {}, 1},
    {"Conditions", {"{ trust > 2:", "- else:", "}"}, {"LOGICIF:trust>2", "LOGICELSE:", "LOGICEND:"}},
    {"GathersAndDivert", {"-", "- (loop)", "-> Chapter 2"}, {"GATHER:", "GATHER:", "DIVERT:Chapter2"}},
    {"DashEIsElse", {"- end of it"}, {"LOGICELSE:"}},
    {"Section", {"=== Chapter two ===", "= stitch"}, {"SECTION:Chaptertwo", "SECTION:stitch"}},
    {"Declaration", {"VAR gold = 10"}, {"CREATEVAR:gold|10"}},
    {"SpeakerStartingWithVar", {"VARYA: hi"}, {}, 1},
    {"SetVarForms",
     {"~ gold = gold + 5", "~ mood = -1", "~ name = Alex", "~ x = a - b + c"},
     {"SETVAR:gold|gold|5|+", "SETVAR:mood||1|-", "SETVAR:name|Alex", "SETVAR:x|a-b|c|+"}},
    {"SetVarWithoutEquals", {"~ gold", "VAR x"}, {}, 2},
    {"DialogueWithoutColonIsSkipped", {"Just words", "Alex: still here"}, {"PURETEXT:Alex|still here"}, 1},
    {"MacroEmptyPieces", {"#V,, b,"}, {"MACROS:V||b|"}},
    {"CarriageReturnsTrimmed", {"Alex: Hi\r", "#F, room\r"}, {"PURETEXT:Alex|Hi", "MACROS:F|room"}},
    // The "second character" of the squeezed line is a character, not a byte of one.
    {"SecondCharacterHashAfterCyrillic", {"Я #F, x: y"}, {"PURETEXT:Я #F, x|y"}},
    {"TagAfterCyrillicWordIsSplit", {"Я: a #F, x"}, {"MACROS:F|x", "PURETEXT:Я|a"}},
};

// The row name is used as the test name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Lines, TokenizerTable, ::testing::ValuesIn(kTokenCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Tokenizer, ErrorNamesLineAndApproximateIndex) {
    LogCapture capture;
    TokenizationService ts;
    ts.strings = {"", "// c", "Alex: a #F, x", "  broken line  "};
    ts.Tokenization();
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    // Index 2 of the pre-processed list: the split line counts twice.
    EXPECT_EQ(
        lines[0].text.rfind("Строчка broken line(примерный номер строки: 2) ломает токенизацию. \nПо причине ", 0), 0u)
        << lines[0].text;
    // The tag stands before the text it was written behind, and the broken line is stored without
    // its outer spaces.
    EXPECT_EQ(ts.strings, (std::vector<std::string>{"#F, x", "Alex: a", "broken line"}));
    EXPECT_EQ(ts.stringSourceLines, (std::vector<int>{2, 2, 3}));
    // Two tokens come from entries 0 and 1; entry 2 failed and has none.
    EXPECT_EQ(ts.tokenStringIndex, (std::vector<int>{0, 1}));
}

TEST(Tokenizer, PreWarmKeepsLinesWhole) {
    std::vector<int> sources;
    auto out = TokenizationService::PreWarmMacros({"Alex: hi // see #tag", "#X, 1 // end", "  "}, &sources);
    // The comment is cut from the squeezed copy only; the split uses the last '#' of the whole line.
    EXPECT_EQ(out, (std::vector<std::string>{"Alex: hi // see #tag", "#X, 1 // end", "...:Конец"}));
    EXPECT_EQ(sources, (std::vector<int>{0, 1, 1}));
    auto split = TokenizationService::PreWarmMacros({"Alex: hi #E, a // x #y"});
    // The last '#' lies inside the comment, yet it is the one that splits. The text before it
    // keeps its trailing space at this stage.
    EXPECT_EQ(split, (std::vector<std::string>{"#y", "Alex: hi #E, a // x "}));
}

TEST(TextUtils, LowerCaseAndIntegers) {
    EXPECT_EQ(ToLowerText("ROOM Алекс ЁЖ Straße"), "room алекс ёж straße");
    // Every alphabet with case, not only the common ones.
    EXPECT_EQ(ToLowerText("ŸVES Ș Ț Ά Ế Ａ Ա Ԁ Ѣ Ґ İ"), "ÿves ș ț ά ế ａ ա ԁ ѣ ґ i");
    // A lead byte without its continuation byte is copied as it is, and the letter after it is
    // still lowered.
    EXPECT_EQ(ToLowerText(std::string("\xD0") + "A"), std::string("\xD0") + "a") << "malformed bytes stay";
    // Spaces around the number are accepted; a space between digits, as in "1 2" below, is not.
    EXPECT_EQ(ParseInt32(" -12 "), -12);
    EXPECT_EQ(ParseInt32("+7"), 7);
    EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
    // The literal is a long long because 2147483648 does not fit in an int before the minus is
    // applied.
    EXPECT_EQ(ParseInt32("-2147483648"), int32_t(-2147483648LL));
    // One above the largest value gives no result instead of wrapping round to a negative number.
    EXPECT_FALSE(ParseInt32("2147483648"));
    EXPECT_FALSE(ParseInt32(""));
    EXPECT_FALSE(ParseInt32("1 2"));
    // Digits followed by other characters are refused as a whole; the leading 12 is not returned.
    EXPECT_FALSE(ParseInt32("12a"));
}

}  // namespace
}  // namespace lumen
