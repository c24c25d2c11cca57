// The editor package's syntax grammar (editors/vscode) against the tokenizer: every line of
// the demo's episodes and of the writers' guide is coloured as the kind of line the game reads
// it as, with the speaker and the section named as the game names them. The grammar's rules
// are run the way the editor runs them: at each place of a line the earliest match wins, the
// first rule on a tie, and a rule that starts with '^' matches only at the line's start.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json_record.h"
#include "story/line_tokenizer.h"
#include "story/text_utils.h"
#include "test_files.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

const fs::path kPackage = fs::path(LUMEN_SOURCE_DIR) / "editors" / "vscode";

using testing::ReadFile;

struct Rule {
    std::string name;
    std::regex pattern;
    bool anchored = false;
    std::vector<std::string> captures;  // by group number
};

// One coloured stretch of a line, from start up to but not including end. rule points into the
// vector given to Scan and match holds iterators into the scanned string, so both must outlive the
// token and the vector must not grow meanwhile.
struct Token {
    size_t start = 0;
    size_t end = 0;
    const Rule* rule = nullptr;
    std::smatch match;
};

// Keeps the order of the grammar file, because Scan settles ties by it. A file that does not parse
// or has no patterns gives an empty list, which the tests catch. Each pattern must also be one
// that std::regex can compile, as it throws on others.
std::vector<Rule> LoadRules() {
    std::vector<Rule> rules;
    const Json grammar = ParseJson(ReadFile(kPackage / "syntaxes" / "lumen-ink.tmLanguage.json")).value_or(Json());
    if (!grammar.is_object() || !grammar.contains("patterns")) return rules;
    for (const Json& p : grammar["patterns"]) {
        Rule rule;
        rule.name = p.value("name", "");
        const std::string match = p.value("match", "");
        rule.pattern = std::regex(match, std::regex::ECMAScript);
        rule.anchored = !match.empty() && match[0] == '^';
        if (p.contains("captures")) {
            for (auto it = p["captures"].begin(); it != p["captures"].end(); ++it) {
                const size_t n = std::stoul(it.key());
                if (rule.captures.size() <= n) rule.captures.resize(n + 1);
                rule.captures[n] = it.value().value("name", "");
            }
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

std::vector<Token> Scan(const std::vector<Rule>& rules, const std::string& line) {
    std::vector<Token> tokens;
    for (size_t at = 0; at < line.size();) {
        Token best;
        for (const Rule& rule : rules) {
            if (rule.anchored && at > 0) continue;
            std::smatch m;
            // When a search resumes inside a word, the regex must look at the real character
            // before it, or it would take that place for a word boundary.
            const auto flags = at > 0 ? std::regex_constants::match_not_bol | std::regex_constants::match_prev_avail
                                      : std::regex_constants::match_default;
            if (!std::regex_search(line.begin() + long(at), line.end(), m, rule.pattern, flags)) continue;
            const size_t start = at + size_t(m.position(0));
            // Strictly less keeps the earlier rule on a tie. With matches at 4, 4 and 2 in rule
            // order, the first is taken, the second ignored, and the third replaces it.
            if (!best.rule || start < best.start) {
                best.rule = &rule;
                best.start = start;
                best.end = start + size_t(m.length(0));
                best.match = m;
            }
        }
        if (!best.rule) break;
        tokens.push_back(best);
        // A match of no length at the current place would be found again for ever, so the scan
        // then moves on by one character.
        at = best.end > at ? best.end : at + 1;
    }
    return tokens;
}

// Gives a piece of a rule name, to be looked for inside the full name. A known tag expects
// "meta.tag.lumen-ink", so one coloured "meta.tag.unknown" fails. A kind without a case gives "?".
std::string ExpectedScope(Tokens kind) {
    switch (kind) {
        case Tokens::SECTION: return "meta.section";
        case Tokens::DIVERT: return "meta.divert";
        case Tokens::CHOICE:
        case Tokens::ONCE_CHOICE: return "meta.option";
        case Tokens::GATHER: return "keyword.control.gather";
        case Tokens::LOGICIF: return "meta.condition";
        case Tokens::LOGICEND: return "keyword.control.condition.end";
        case Tokens::LOGICELSE: return "keyword.control.else";
        case Tokens::MACROS: return "meta.tag.lumen-ink";
        case Tokens::SETVAR: return "meta.change";
        case Tokens::CREATEVAR: return "meta.declaration";
        case Tokens::PURETEXT: return "meta.dialogue";
    }
    return "?";
}

// Every line of the demo's episodes and of the guide's examples.
std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    const fs::path text = fs::path(LUMEN_SOURCE_DIR) / "tools" / "demo-content" / "story" / "nightchime" / "Text";
    for (const auto& entry : fs::directory_iterator(text)) {
        if (entry.path().extension() != ".ink") continue;
        for (std::string& line : SplitText(ReadFile(entry.path()), '\n')) lines.push_back(std::move(line));
    }
    bool inBlock = false;
    for (std::string& line : SplitText(ReadFile(fs::path(LUMEN_SOURCE_DIR) / "docs" / "writers-guide.md"), '\n')) {
        // A fence both opens and closes a block: one marked ink switches collecting on, while a
        // bare one or one of another language switches it off. The fence lines themselves are left
        // out.
        if (line.rfind("```", 0) == 0) {
            inBlock = line.rfind("```ink", 0) == 0;
            continue;
        }
        if (inBlock) lines.push_back(std::move(line));
    }
    return lines;
}

TEST(EditorGrammar, EveryLineIsColouredAsTheKindOfLineTheGameReadsItAs) {
    const std::vector<Rule> rules = LoadRules();
    ASSERT_GT(rules.size(), 10u);
    const std::vector<std::string> lines = Lines();
    ASSERT_GT(lines.size(), 200u);
    size_t dialogue = 0, tags = 0, behind = 0;
    for (const std::string& raw : lines) {
        // Splitting on '\n' leaves the '\r' of a Windows line end, which would otherwise count as
        // text.
        const std::string line = raw.size() && raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw;
        SCOPED_TRACE(line);
        const PrePassFacts facts = ExaminePrePass(line);
        const std::vector<Token> tokens = Scan(rules, line);
        if (facts.empty) {
            // Blank, or a comment: nothing of the game's, and a comment is coloured as one.
            if (TrimText(line).rfind("//", 0) == 0) {
                ASSERT_FALSE(tokens.empty());
                EXPECT_EQ(tokens[0].rule->name.rfind("comment.line", 0), 0u);
            }
            continue;
        }
        // The pre-pass splits a tag off behind a line: then two pieces, the line and the tag.
        const size_t hash = facts.split ? line.rfind('#') : std::string::npos;
        const std::string first = facts.split ? line.substr(0, hash) : line;
        const std::string trimmed = TrimText(first);
        const Tokens kind = LineKind(trimmed);
        ASSERT_FALSE(tokens.empty()) << "nothing coloured";
        EXPECT_NE(tokens[0].rule->name.find(ExpectedScope(kind)), std::string::npos)
            << "coloured as " << tokens[0].rule->name << ", read as " << ExpectedScope(kind);
        if (kind == Tokens::PURETEXT) {
            ++dialogue;
            const tokenEntry token = TokenizeLine(trimmed);
            // Group 1 of the dialogue rule has to be the speaker. A group that took no part gives
            // an empty string, which agrees with a line whose speaker is empty.
            EXPECT_EQ(tokens[0].match.str(1), token.parameters[0]) << "the speaker";
        }
        if (kind == Tokens::SECTION) {
            EXPECT_EQ(SqueezeText(tokens[0].match.str(2)), TokenizeLine(trimmed).parameters[0]) << "the section";
        }
        if (kind == Tokens::MACROS) ++tags;
        if (facts.split) {
            ++behind;
            bool tag = false;
            for (const Token& t : tokens) tag = tag || (t.start == hash && t.rule->name == "meta.tag.lumen-ink");
            EXPECT_TRUE(tag) << "the tag behind the line";
        }
    }
    // These floors make sure the content still holds enough of each sort, so that the checks
    // inside the branches were really run.
    EXPECT_GT(dialogue, 100u);
    EXPECT_GT(tags, 30u);
    EXPECT_GT(behind, 3u);
}

// The expected scopes are written out here, not asked of the tokenizer. They pin lines that are
// easily confused: a lower-case "#f" is not a known tag, and "->" must not be taken for a line
// starting with a plain '-'.
TEST(EditorGrammar, AnUnknownTagAndTheTrapsAreColouredAsTheGameReadsThem) {
    const std::vector<Rule> rules = LoadRules();
    const struct {
        const char* line;
        const char* scope;
    } cases[] = {
        {"#Fon, room", "meta.tag.unknown"},
        {"#f, room", "meta.tag.unknown"},
        {"- end", "keyword.control.else"},
        {"-> knot.part", "meta.divert"},
        {"* (helped) [Help her;courage+2]", "meta.option"},
        {"+ [!Вера!clothes!dress!Надеть платье]", "meta.option"},
        {"VAR x = 10", "meta.declaration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The string made from c.line is gone once Scan returns, so a token's rule may be read
        // here but not its match.
        const std::vector<Token> tokens = Scan(rules, c.line);
        ASSERT_FALSE(tokens.empty());
        EXPECT_NE(tokens[0].rule->name.find(c.scope), std::string::npos) << tokens[0].rule->name;
    }
}

TEST(EditorGrammar, ThePackageNamesTheGrammarTheLanguageAndTheServer) {
    const Json package = ParseJson(ReadFile(kPackage / "package.json")).value_or(Json());
    ASSERT_TRUE(package.is_object());
    const Json& contributes = package["contributes"];
    ASSERT_EQ(contributes["languages"].size(), 1u);
    // One id ties the parts together: the grammar, the activation event and the client must all
    // repeat the one declared here.
    const std::string language = contributes["languages"][0]["id"];
    EXPECT_EQ(contributes["grammars"][0]["language"], language);
    // A missing path falls back to an empty string, which resolves to the package folder itself
    // and so fails the check.
    EXPECT_TRUE(fs::is_regular_file(kPackage / contributes["grammars"][0].value("path", "")));
    EXPECT_TRUE(fs::is_regular_file(kPackage / contributes["languages"][0].value("configuration", "")));
    EXPECT_EQ(package["activationEvents"][0], "onLanguage:" + language);
    const std::string client = ReadFile(kPackage / package.value("main", ""));
    // The client's source is searched as plain text, so the spacing and the single quotes matter.
    EXPECT_NE(client.find("language: '" + language + "'"), std::string::npos) << "the client serves the language";
    EXPECT_NE(client.find("'lsp'"), std::string::npos) << "and starts lumen-story lsp";
    EXPECT_TRUE(ParseJson(ReadFile(kPackage / "language-configuration.json")));
}

}  // namespace
}  // namespace lumen
