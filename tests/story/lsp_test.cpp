// `lumen-story lsp` through a real child process speaking JSON-RPC, as an editor would: a whole
// session (diagnostics with their ranges, going to sections, completion, hover, renaming,
// incremental changes, shutdown and exit), and bad input, each answered with the protocol's
// error or ignored while the server stays up. The wait after typing is checked on the server
// itself, whose clock the test gives.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lsp_client.h"
#include "lsp_server.h"
#include "test_files.h"

namespace lumen::test {
namespace {

namespace fs = std::filesystem;

// Lines are counted from 0, as the protocol counts them.
constexpr const char* kFirst = R"(VAR trust = 0
=== start ===
Alex: Hello. #E, smile
~ trust = trust + 1
-> roof.top
=== roof ===
Bob: The roof.
= top
Bob: Up here.
{ trust > 0:
    Алиса: Кто здесь?
}
-> nowhere
#X, 1
)";
constexpr const char* kSecond = "{ trust > 1:\n    Bob: Welcome back.\n}\n#X, 1\n";

// Gives a test its own project folder, written before the test starts its server. A test hands
// over script texts with Open, while character names reach the server through heroes.json at the
// root, one level above the scripts.
class StoryFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp.path();
        fs::create_directories(root / "text");
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before a server can read it. Robert is an alias of Bob and is later expected
        // in completion beside the real names.
        std::ofstream(root / "heroes.json") << R"({"StoryHeroes":[
            {"name":"Alex","path":"main"}, {"name":"Bob","path":"bob","aliases":["Robert"]}]})";
        std::ofstream(root / "text" / "s1e1.ink") << kFirst;
        first = "file://" + (root / "text" / "s1e1.ink").string();
        // This script has a URI but no file on disk, so its text can reach the server only through
        // Open.
        second = "file://" + (root / "text" / "s1e2.ink").string();
    }
    static Json Position(int line, int character) { return {{"line", line}, {"character", character}}; }
    static Json At(const std::string& uri, int line, int character) {
        return {{"textDocument", {{"uri", uri}}}, {"position", Position(line, character)}};
    }
    // A range stays on one line and is half open, as in the protocol: `to` is the column after the
    // last character. The word top in `= top` is therefore Range(7, 2, 5).
    static Json Range(int line, int from, int to) {
        return {{"start", Position(line, from)}, {"end", Position(line, to)}};
    }
    void Open(LspClient& client, const std::string& uri, const std::string& text) {
        client.Notify("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "lumen-ink"}, {"version", 1}, {"text", text}}}});
    }
    // Returns null when the result member is missing, so comparing with null cannot tell an absent
    // result from a null one. It uses EXPECT because gtest's fatal ASSERT macros need a function
    // returning void; after a missing answer the test goes on with null.
    static Json Result(LspClient& client, int64_t id) {
        std::optional<Json> answer = client.Answer(id);
        EXPECT_TRUE(answer) << "no answer to request " << id;
        if (!answer) return Json();
        EXPECT_FALSE(answer->contains("error")) << answer->dump();
        return answer->value("result", Json());
    }
    // The counterpart of Result for requests that must fail. Without an answer or an error it
    // gives an empty object, so the caller's lookup of `code` yields null and its comparison fails
    // as well.
    static Json ErrorOf(LspClient& client, int64_t id) {
        std::optional<Json> answer = client.Answer(id);
        EXPECT_TRUE(answer && answer->contains("error")) << (answer ? answer->dump() : "no answer");
        return answer ? answer->value("error", Json::object()) : Json::object();
    }
    static std::vector<std::string> Labels(const Json& items) {
        std::vector<std::string> out;
        for (const Json& item : items) out.push_back(item.value("label", ""));
        return out;
    }

    lumen::testing::TempFolder temp;
    fs::path root;
    std::string first, second;
};

using LspSession = StoryFolderFixture;

// One server process serves the whole test, so the order of steps matters: positions before the
// didChange refer to kFirst as written, later ones to the changed text.
TEST_F(LspSession, AnEditorsSessionFromInitializeToExit) {
    LspClient client({"--debounce-ms", "0"});
    ASSERT_TRUE(client.Running());
    const Json init =
        Result(client, client.Request("initialize", {{"processId", nullptr}, {"capabilities", Json::object()}}));
    const Json& caps = init["capabilities"];
    EXPECT_EQ(caps["positionEncoding"], "utf-16");
    EXPECT_EQ(caps["textDocumentSync"]["change"], 2);
    for (const char* provider : {"definitionProvider", "referencesProvider", "documentSymbolProvider", "hoverProvider"})
        EXPECT_EQ(caps[provider], true) << provider;
    client.Notify("initialized", Json::object());

    // Diagnostics on open: the missing section, and the speaker heroes.json does not know, whose
    // range is counted in UTF-16 units (5 letters of Cyrillic are 5 units, 10 bytes).
    Open(client, first, kFirst);
    std::optional<Json> published = client.Diagnostics(first);
    ASSERT_TRUE(published);
    // This refers into `published`, and find reads it by reference, so find must not be called
    // after `published` is assigned again further down.
    const Json& diagnostics = (*published)["params"]["diagnostics"];
    auto find = [&](const std::string& words) -> Json {
        for (const Json& d : diagnostics) {
            if (d.value("message", "").find(words) != std::string::npos) return d;
        }
        ADD_FAILURE() << "no diagnostic saying " << words << " in " << diagnostics.dump();
        return Json::object();
    };
    const Json missing = find("divert to a missing section 'nowhere'");
    EXPECT_EQ(missing["severity"], 1);
    EXPECT_EQ(missing["range"], Range(12, 0, 10));
    const Json speaker = find("unknown speaker 'Алиса'");
    EXPECT_EQ(speaker["severity"], 1);
    // The range starts after the indent of 4 and runs to the end of the line, 17 characters in
    // all, so it ends at 4 + 17 = 21.
    EXPECT_EQ(speaker["range"], Range(10, 4, 21));
    // Severity 2 is a warning. The script's divert names roof.top, which leads into the stitch, so
    // nothing leads to the section's own text before it.
    EXPECT_EQ(find("section 'roof' is never reached")["severity"], 2);

    // Going to a section: the part after the dot is the stitch, the part before it its section.
    EXPECT_EQ(Result(client, client.Request("textDocument/definition", At(first, 4, 9))),
              Json({{"uri", first}, {"range", Range(7, 2, 5)}}));
    EXPECT_EQ(Result(client, client.Request("textDocument/definition", At(first, 4, 4))),
              Json({{"uri", first}, {"range", Range(5, 4, 8)}}));
    Json references = Json::object();
    references = At(first, 7, 3);
    references["context"] = {{"includeDeclaration", true}};
    // The declaration comes first, then the use. The use is reported with its whole path, columns
    // 3 to 11 of `-> roof.top`, while the rename below edits only columns 8 to 11.
    EXPECT_EQ(Result(client, client.Request("textDocument/references", references)),
              Json::array({{{"uri", first}, {"range", Range(7, 2, 5)}}, {{"uri", first}, {"range", Range(4, 3, 11)}}}));
    const Json symbols =
        Result(client, client.Request("textDocument/documentSymbol", {{"textDocument", {{"uri", first}}}}));
    ASSERT_EQ(symbols.size(), 2u) << symbols.dump();
    EXPECT_EQ(symbols[0]["name"], "start");
    EXPECT_EQ(symbols[1]["name"], "roof");
    ASSERT_EQ(symbols[1]["children"].size(), 1u);
    EXPECT_EQ(symbols[1]["children"][0]["name"], "top");

    // Completion: sections after a divert, characters at the start of a line, tags after '#',
    // variables in a condition.
    const auto sections = Labels(Result(client, client.Request("textDocument/completion", At(first, 4, 3))));
    EXPECT_EQ(sections, (std::vector<std::string>{"start", "roof", "top", "roof.top"}));
    const Json speakers = Result(client, client.Request("textDocument/completion", At(first, 6, 0)));
    EXPECT_EQ(Labels(speakers), (std::vector<std::string>{"Alex", "Bob", "Robert"}));
    EXPECT_EQ(speakers[0]["insertText"], "Alex: ");
    const Json tags = Result(client, client.Request("textDocument/completion", At(first, 2, 14)));
    // Without this flag a list lacking E would pass, since the checks in the loop would not run.
    bool emotion = false;
    for (const Json& tag : tags) {
        if (tag["label"] != "E") continue;
        emotion = true;
        EXPECT_EQ(tag["insertText"], "E, ${1:emotion}");
        EXPECT_EQ(tag["insertTextFormat"], 2);
    }
    EXPECT_TRUE(emotion) << tags.dump();
    EXPECT_EQ(tags.size(), 21u) << "every tag of the game";
    EXPECT_EQ(Labels(Result(client, client.Request("textDocument/completion", At(first, 9, 2)))),
              std::vector<std::string>{"trust"});

    // Hover on a tag: what it does and its parameter as written.
    const Json hover = Result(client, client.Request("textDocument/hover", At(first, 2, 15)));
    const std::string shown = hover["contents"].value("value", "");
    EXPECT_NE(shown.find("The speaker's face"), std::string::npos) << shown;
    EXPECT_NE(shown.find("(here: `smile`)"), std::string::npos) << shown;

    // Renaming: a stitch changes only the part of "roof.top" after the dot; a variable changes
    // in every open script.
    Json renameTop = At(first, 7, 3);
    renameTop["newName"] = "summit";
    EXPECT_EQ(Result(client, client.Request("textDocument/rename", renameTop)),
              Json({{"changes",
                     {{first, Json::array({{{"range", Range(7, 2, 5)}, {"newText", "summit"}},
                                           {{"range", Range(4, 8, 11)}, {"newText", "summit"}}})}}}}));
    // A section renamed from "roof" of "roof.top": its head and that part of the divert, which
    // would name a section no longer there.
    EXPECT_EQ(Result(client, client.Request("textDocument/prepareRename", At(first, 4, 4))), Range(4, 3, 7));
    Json renameRoof = At(first, 4, 4);
    renameRoof["newName"] = "attic";
    EXPECT_EQ(Result(client, client.Request("textDocument/rename", renameRoof)),
              Json({{"changes",
                     {{first, Json::array({{{"range", Range(5, 4, 8)}, {"newText", "attic"}},
                                           {{"range", Range(4, 3, 7)}, {"newText", "attic"}}})}}}}));
    // Opened only here, so that the references and renames above concern a single script. Its
    // diagnostics confirm that the server has taken the text in before the variable is renamed.
    Open(client, second, kSecond);
    ASSERT_TRUE(client.Diagnostics(second));
    Json renameTrust = At(first, 3, 12);
    renameTrust["newName"] = "faith";
    const Json trustEdit = Result(client, client.Request("textDocument/rename", renameTrust));
    EXPECT_EQ(trustEdit["changes"][first].size(), 4u) << trustEdit.dump();
    EXPECT_EQ(trustEdit["changes"][second], Json::array({{{"range", Range(0, 2, 7)}, {"newText", "faith"}}}));
    renameTrust["newName"] = "two words";
    EXPECT_EQ(ErrorOf(client, client.Request("textDocument/rename", renameTrust))["code"], -32602);

    // Incremental changes, ranged in UTF-16: the speaker becomes Bob, the divert goes to start.
    client.Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", first}, {"version", 2}}},
                   {"contentChanges", Json::array({{{"range", Range(10, 4, 9)}, {"text", "Bob"}},
                                                   {{"range", Range(12, 3, 10)}, {"text", "start"}}})}});
    published = client.Diagnostics(first);
    ASSERT_TRUE(published);
    EXPECT_EQ((*published)["params"]["version"], 2);
    // Only errors are ruled out here; a warning, such as the one about roof, may remain.
    for (const Json& d : (*published)["params"]["diagnostics"]) EXPECT_NE(d["severity"], 1) << d.dump();
    EXPECT_EQ(Result(client, client.Request("textDocument/definition", At(first, 12, 4))),
              Json({{"uri", first}, {"range", Range(1, 4, 9)}}));

    EXPECT_EQ(Result(client, client.Request("shutdown", nullptr)), Json(nullptr));
    client.Notify("exit", nullptr);
    EXPECT_EQ(client.Finish(), 0);
}

using LspBadInput = StoryFolderFixture;

TEST_F(LspBadInput, EachGetsTheProtocolsErrorOrIsIgnoredAndTheServerStaysUp) {
    LspClient client({"--debounce-ms", "0"});
    ASSERT_TRUE(client.Running());
    // Broken bytes offer no request id to match, so this takes the next message with an error
    // member. Errors must therefore be read one by one, before another bad message is sent. A
    // missing answer gives 0, which is none of the expected codes.
    auto errorOfRaw = [&](const std::string& bytes) {
        client.SendRaw(bytes);
        std::optional<Json> answer = client.ReadUntil([](const Json& m) { return m.contains("error"); });
        EXPECT_TRUE(answer) << bytes;
        return answer ? (*answer)["error"].value("code", 0) : 0;
    };

    EXPECT_EQ(ErrorOf(client, client.Request("textDocument/hover", At(first, 0, 0)))["code"], -32002)
        << "nothing before initialize";
    // The editor can take UTF-8 columns: then ranges are in bytes.
    const Json init = Result(
        client,
        client.Request("initialize", {{"capabilities", {{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}}}}));
    // UTF-8 is chosen although the client lists utf-16 first; the session test, whose client lists
    // nothing, gets UTF-16.
    EXPECT_EQ(init["capabilities"]["positionEncoding"], "utf-8");

    EXPECT_EQ(errorOfRaw("Content-Length: 9\r\n\r\n{not json"), -32700);
    // 2 GB announced: refused without waiting for it; the next message is read.
    EXPECT_EQ(errorOfRaw("Content-Length: 2147483648\r\n\r\n{\"jsonrpc\":\"2.0\"}"), -32700);
    EXPECT_EQ(errorOfRaw("Content-Length: 5\r\n\r\n[1,2]"), -32600);
    // Without a usable length the server cannot know where the body `{}` ends. The requests after
    // these two are still answered, so it has to find the next header again.
    EXPECT_EQ(errorOfRaw("Content-Type: application/json\r\n\r\n{}"), -32700);
    EXPECT_EQ(errorOfRaw("Content-Length: many\r\n\r\n{}"), -32700);
    EXPECT_EQ(ErrorOf(client, client.Request("workspace/executeCommand", {{"command", "x"}}))["code"], -32601);
    client.Notify("$/somethingNew", {{"x", 1}});
    client.Notify("textDocument/didChange", {{"textDocument", {{"uri", second}, {"version", 3}}},
                                             {"contentChanges", Json::array({{{"text", "x"}}})}});
    EXPECT_EQ(ErrorOf(client, client.Request("textDocument/hover", {{"textDocument", {{"uri", first}}}}))["code"],
              -32602);
    EXPECT_EQ(ErrorOf(client, client.Request("textDocument/definition", {{"position", Position(0, 0)}}))["code"],
              -32602);
    // JSON-RPC allows a string, a number or null as id, so an object makes the message invalid.
    // The shutdown inside must not take effect either: the exit at the end expects code 1, while
    // an accepted shutdown would turn it into 0.
    client.Send({{"jsonrpc", "2.0"}, {"id", {{"not", "an id"}}}, {"method", "shutdown"}});
    EXPECT_EQ(client.ReadUntil([](const Json& m) { return m.contains("error"); }).value_or(Json())["error"]["code"],
              -32600);

    // Scripts never opened: nothing is known of them, and nothing fails.
    EXPECT_EQ(Result(client, client.Request("textDocument/definition", At(second, 0, 0))), Json(nullptr));
    EXPECT_EQ(Result(client, client.Request("textDocument/documentSymbol", {{"textDocument", {{"uri", second}}}})),
              Json::array());

    // Still serving: a script with a Cyrillic error line, its range in bytes now.
    Open(client, first, kFirst);
    std::optional<Json> published = client.Diagnostics(first);
    ASSERT_TRUE(published);
    bool speaker = false;
    for (const Json& d : (*published)["params"]["diagnostics"]) {
        if (d.value("message", "").find("Алиса") == std::string::npos) continue;
        speaker = true;
        // Of the 17 characters 13 are Cyrillic letters of 2 bytes, which makes 30 bytes, so the
        // end is 4 + 30 = 34 where UTF-16 gave 21.
        EXPECT_EQ(d["range"], Range(10, 4, 34));
    }
    EXPECT_TRUE(speaker);
    // The streamed text is evaluated only when the check fails, which is when the list has a front
    // element.
    EXPECT_TRUE(client.skipped.empty()) << "only diagnostics and answers come: " << client.skipped.front().dump();

    // Exit without shutdown: code 1, as the protocol says.
    client.Notify("exit", nullptr);
    EXPECT_EQ(client.Finish(), 1);
}

TEST(LspDebounce, ChangesWhileTheWriterTypesAreCheckedOnceAfterTheQuiet) {
    std::vector<Json> sent;
    // The server runs inside the test and hands its messages to the callback. The quiet time is
    // 0.15 seconds, and the time is passed in with the calls, so nothing sleeps.
    LspServer server([&sent](const Json& m) { sent.push_back(m); }, {0.15, {}});
    server.Handle({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}}, 0.0);
    const std::string uri = "file:///nowhere/text/s1e1.ink";
    // Sends an open or a change at the given time. The change carries no range, so its text
    // replaces the whole document.
    auto text = [&](const char* method, int version, const std::string& words, double now) {
        Json params = {{"textDocument", {{"uri", uri}, {"version", version}}}};
        if (std::string(method) == "textDocument/didOpen") {
            params["textDocument"]["text"] = words;
        } else {
            params["contentChanges"] = Json::array({{{"text", words}}});
        }
        server.Handle({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}, now);
    };
    auto errors = [](const Json& published) {
        int n = 0;
        for (const Json& d : published["params"]["diagnostics"]) n += d["severity"] == 1;
        return n;
    };
    text("textDocument/didOpen", 1, "-> nowhere\n", 0.0);
    // The first message answers initialize; the second is the diagnostics, sent without a call to
    // RunDue.
    ASSERT_EQ(sent.size(), 2u) << "checked at once when opened";
    EXPECT_EQ(errors(sent[1]), 1) << sent[1].dump();
    sent.clear();

    text("textDocument/didChange", 2, "-> nowher\n", 0.0);
    text("textDocument/didChange", 3, "-> nowhe\n", 0.05);
    text("textDocument/didChange", 4, "=== a ===\nAlex: Hi.\n#X, 1\n", 0.1);
    ASSERT_TRUE(server.NextDue());
    // The deadline counts from the last change: 0.1 + 0.15 = 0.25. Counted from the first, it
    // would be 0.15. The sum is not exact in binary, hence the tolerance.
    EXPECT_NEAR(*server.NextDue(), 0.25, 1e-9);
    server.RunDue(0.24);
    EXPECT_TRUE(sent.empty()) << sent.front().dump();
    // Three changes lead to one publication, for version 4. The two half-typed diverts before it
    // are never reported.
    server.RunDue(0.26);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["params"]["version"], 4);
    EXPECT_EQ(errors(sent[0]), 0) << sent[0].dump();
    EXPECT_FALSE(server.NextDue());
}

}  // namespace
}  // namespace lumen::test
