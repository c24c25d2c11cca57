// lumen-story assets, routes and saves, and check with --heroes/--content, run as writers run
// them: small fixtures that each show one finding, with the lines the tool must point at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/codec/jpeg_codec.h"
#include "platform/codec/png_codec.h"
#include "platform/json_record.h"
#include "test_files.h"
#include "tool_run.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

using test::RunTool;
using test::ToolRun;

// Creates the folders on the way, so a fixture can name a path at any depth. The unnamed stream
// closes at the end of its statement, so the bytes are written out before the tool runs; writing
// to an existing path replaces its content.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Png(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * size_t(height) * 4, 200);
    auto bytes = PngCodec::Encode(image);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Both sizes of a picture, the small one half the big one.
void Picture(const fs::path& story, const std::string& name) {
    Write(story / (name + "_d1024.png"), Png(8, 8));
    Write(story / (name + "_d512.png"), Png(4, 4));
}

std::string Wav() {
    // 16-bit mono PCM at 22,050 Hz, 100 samples of silence.
    std::string data(200, '\0');
    // Both helpers write the low byte first, as WAV needs: u32(236) gives the bytes EC 00 00 00.
    // The braces build the string from a list of characters, so zero bytes stay in it.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data header and then the samples, so 36 + 200 = 236. The byte rate is 22050 samples of 2
    // bytes, 44100.
    return "RIFF" + u32(36 + uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(22050) + u32(44100) +
           u16(2) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
}

// Gives each test a new content folder with one story and a character, Alex, whose body and normal
// face exist in both sizes. Tests add scripts, pictures and sounds to it, then start the tool on
// it.
class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        // root is the folder above release, and story is the folder of the one tale. The tests
        // hand either of them to --content, and the tool has to take both.
        root = temp.path();
        story = root / "release" / "lumenhall" / "tale";
        Write(story / "heroes.json",
              R"({"StoryHeroes":[{"name":"Alex","path":"alex","BodyType":"base","FaceState":"normal"}]})");
        Picture(story, "characters/alex/body/base");
        Picture(story, "characters/alex/face/base/normal");
    }
    std::string Script(const std::string& name, const std::string& text) {
        Write(story / "text" / name, text);
        return (story / "text" / name).string();
    }
    lumen::testing::TempFolder temp;
    fs::path root, story;
};

// The added newline makes the text match up to the end of a line, so a message with more words
// after it fails. The start is not tied, so a match may begin inside a line.
bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

TEST_F(Folder, AssetsFindsWhatALoaderWouldMiss) {
    const std::string ink = Script("s1e1.ink",
                                   "#F, room\n"               // 1: both sizes, fine
                                   "Alex: Hi.\n"              // 2
                                   "#F, hall\n"               // 3: no _d512
                                   "Alex: Look. #E, smile\n"  // 4: no smile face
                                   "#F, wide\n"               // 5: _d512 not half
                                   "#Z, knock\n"              // 6: not WAV
                                   "#M, song\n"               // 7: a real WAV
                                   "Alex: Bye.\n"             // 8
                                   "#F, away\n"               // 9: a link out of the folder
                                   "Alex: Out.\n"
                                   "#X, 1\n");
    Write(story / "text/s1e1.tsv", "Key\ten\n");
    Picture(story, "background/room");
    Write(story / "background/hall_d1024.png", Png(8, 8));
    Picture(story, "background/wide");
    // Replaces the small picture just written: half of 8 by 8 would be 4 by 4, so 5 by 5 is
    // reported.
    Write(story / "background/wide_d512.png", Png(5, 5));
    Write(story / "sound/knock.wav", "not a wave at all");
    Write(story / "music/song.wav", Wav());
    Picture(story, "items/forgotten");
    // The target lies beneath root, which is what the first run gives to --content, yet the links
    // have to count as leaving the content folder: the limit is drawn closer than root.
    Write(root / "outside.png", Png(4, 4));
    fs::create_symlink(root / "outside.png", story / "background/away_d512.png");
    fs::create_symlink(root / "outside.png", story / "background/away_d1024.png");

    ToolRun run = RunTool("assets " + ink + " --content " + root.string());
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_TRUE(Has(run.out, ink + ":3: error: missing: background/hall_d512.png (the other size is there)"))
        << run.out;
    EXPECT_TRUE(Has(run.out, ink + ":4: error: missing: characters/alex/face/base/smile_d512.png and "
                                   "characters/alex/face/base/smile_d1024.png (nor the fallback "
                                   "characters/alex/face/smile.png)"))
        << run.out;
    EXPECT_TRUE(Has(run.out, ink + ":5: error: background/wide_d512.png is 5x5, not half of background/wide_d1024.png "
                                   "(8x8)"))
        << run.out;
    EXPECT_NE(run.out.find(ink + ":6: error: sound/knock.wav does not decode as WAV audio"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find(":7:"), std::string::npos) << run.out;
    EXPECT_TRUE(
        Has(run.out, ink + ":9: error: background/away_d512.png is a link that leaves the content folder: not read"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "items/forgotten_d512.png: warning: no episode asks for this file")) << run.out;
    EXPECT_TRUE(Has(run.out, "background/away_d1024.png: warning: a link that leaves the content folder: never read"))
        << run.out;
    EXPECT_EQ(run.out.find(":1:"), std::string::npos) << run.out;

    // JSON for machines: the same findings.
    ToolRun json = RunTool("assets " + ink + " --content " + story.string() + " --json");
    auto parsed = ParseJson(json.out);
    ASSERT_TRUE(parsed && parsed->is_object()) << json.out;
    EXPECT_GE((*parsed)["findings"].size(), 7u);
    EXPECT_EQ((*parsed)["findings"][0].value("severity", ""), "error");
}

TEST_F(Folder, AssetsOfACleanFolderAndInputItCannotUse) {
    const std::string ink = Script("s1e1.ink", "#F, room\nAlex: Hi.\n#X, 1\n");
    Write(story / "text/s1e1.tsv", "Key\ten\n");
    Picture(story, "background/room");
    // An animated version of a background is optional; when it is there it is read, not unused.
    Image frame;
    frame.width = frame.height = 8;
    frame.pixels.assign(8 * 8 * 4, 90);
    auto jpeg = JpegCodec::Encode(frame);
    ASSERT_TRUE(jpeg);
    // Two JPEG pictures end to end make a Motion JPEG stream of two frames.
    Write(story / "video/room.mjpeg",
          std::string(jpeg->begin(), jpeg->end()) + std::string(jpeg->begin(), jpeg->end()));
    ToolRun clean = RunTool("assets " + ink + " --content " + root.string());
    EXPECT_EQ(clean.code, 0) << clean.out;
    EXPECT_NE(clean.out.find("0 errors, 0 warnings"), std::string::npos) << clean.out;

    EXPECT_EQ(RunTool("assets " + ink + " --content " + (root / "nowhere").string()).code, 2);
    EXPECT_EQ(RunTool("assets " + ink).code, 2);  // --content is needed
    // Binary garbage as a script: read as what it is, reported, no crash.
    std::mt19937 rng(5);
    // mt19937 gives the same numbers for the same seed wherever it runs, so the 20,000 bytes do
    // not change between runs and a failure can be repeated.
    std::string garbage(20000, '\0');
    for (char& c : garbage) c = char(rng());
    const std::string bad = Script("s1e2.ink", garbage);
    for (const std::string& command : {"assets " + bad + " --content " + story.string(), "check " + bad,
                                       "routes " + bad, "saves " + bad + " " + ink}) {
        ToolRun run = RunTool(command);
        // Whether the garbage counts as an error is left open. A refusal gives 2, the timeout in
        // RunTool gives 124 and a run ended by a signal has no normal code, so those fail here.
        EXPECT_TRUE(run.code == 0 || run.code == 1) << command << " gave " << run.code;
    }
}

TEST_F(Folder, AssetsKnowWhatTheWardrobeShowsAndTheFacesItsLooksNeedLater) {
    // Replaces the heroes.json from SetUp. The path says Main while the pictures below lie in
    // characters/main, so the tool has to find them in spite of the capital.
    Write(story / "heroes.json",
          R"({"StoryHeroes":[{"name":"Vera","path":"Main","BodyType":"base","FaceState":"normal"}]})");
    // Alex's pictures from SetUp have to go: nothing would ask for them, and the last check allows
    // no unused file.
    fs::remove_all(story / "characters");
    Picture(story, "characters/main/body/base");
    Picture(story, "characters/main/body/tan");
    // tan/smile is left out, and it is the face the test wants reported. The script shows smile
    // while the base body is worn, whose picture exists, so the gap appears only when the tool
    // combines the tan body on offer with the faces the story uses.
    for (const char* face : {"base/normal", "base/smile", "base/wide_smile", "tan/normal", "tan/wide_smile"}) {
        Picture(story, std::string("characters/main/face/") + face);
    }
    Picture(story, "background/wardrobe");
    Write(story / "music/wardrobe.wav", Wav());
    const std::string ink = Script("s1e1.ink", "#O, Загар, BodyType, tan\nVera: Look. #E, smile\n#X, 1\n");
    Write(story / "text/s1e1.tsv", "Key\ten\n");
    ToolRun run = RunTool("assets " + ink + " --content " + root.string());
    EXPECT_EQ(run.code, 1) << run.out;
    // Once the tanned body is chosen, the episodes' smile needs its face in that body.
    EXPECT_NE(run.out.find("error: wardrobe: missing: characters/main/face/tan/smile_d512.png"), std::string::npos)
        << run.out;
    // The wardrobe's own room, music and wide smile are read, not unused.
    EXPECT_EQ(run.out.find("no episode asks"), std::string::npos) << run.out;
}

TEST_F(Folder, CheckKnowsTheCharactersAndTheContent) {
    // The third line misspells Alex, and neither attic nor the smile face has pictures. The
    // speaker "..." is not in heroes.json either, but must not be reported.
    const std::string ink = Script("s1e1.ink",
                                   "#F, room\nAlex: Hi.\nAlx: Who am I?\n#F, attic\nAlex: Up here. #E, smile\n...: "
                                   "Quiet.\n#X, 1\n");
    Picture(story, "background/room");
    // Without --heroes and --content the tool has nothing to compare names and files with, so the
    // same script passes.
    ToolRun plain = RunTool("check " + ink);
    EXPECT_EQ(plain.code, 0) << plain.out;
    EXPECT_TRUE(Has(plain.out, ink + ": 0 errors, 0 warnings")) << plain.out;

    ToolRun run =
        RunTool("check " + ink + " --heroes " + (story / "heroes.json").string() + " --content " + story.string());
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, ink +
                           ":3: error: unknown speaker 'Alx': heroes.json has no character of that name or alias, "
                           "so no picture is shown\n" +
                           ink + ":4: error: missing: background/attic_d512.png and background/attic_d1024.png\n" +
                           ink +
                           ":5: error: missing: characters/alex/face/base/smile_d512.png and "
                           "characters/alex/face/base/smile_d1024.png (nor the fallback "
                           "characters/alex/face/smile.png)\n" +
                           ink + ": 3 errors, 0 warnings\n");
}

const char* kRoutes =
    "VAR gold = 0\n"                      // 1
    "Alex: Start.\n"                      // 2
    "* [Rich;Money+5]\n"                  // 3: never open
    "  Alex: Rich.\n"                     // 4
    "  -> near\n"                         // 5
    "* [Pay;101]\n"                       // 6: paid
    "  Alex: Paid.\n"                     // 7
    "  -> near\n"                         // 8
    "* [Free]\n"                          // 9
    "  ~ gold = gold + 1\n"               // 10
    "  Alex: Free.\n"                     // 11
    "-\n"                                 // 12
    "-> near\n"                           // 13
    "=== lost ===\n"                      // 14: nothing leads here
    "Bob: Nobody comes here.\n"           // 15
    "=== near ===\n"                      // 16
    "{ trust > 1:\n"                      // 17: trust is read, never set
    "  Alex: Trusted.\n"                  // 18
    "}\n"                                 // 19
    "{ gold > 5:\n"                       // 20
    "  Alex: Never this rich.\n"          // 21
    "}\n"                                 // 22
    "Alex: Near the end.\n"               // 23
    "* [End it]\n"                        // 24
    "  #X, 1\n"                           // 25
    "* [Wander off]\n"                    // 26
    "  Bob: Nowhere to go from here.\n";  // 27: dead end

TEST_F(Folder, RoutesFindEndingsDeadEndsAndWhatNoRouteOpens) {
    const std::string ink = Script("routes.ink", kRoutes);
    Write(root / "prices.json", R"({"choicePrices": {"101": 15}})");
    ToolRun run = RunTool("routes " + ink + " --prices " + (root / "prices.json").string());
    EXPECT_EQ(run.code, 1) << run.out;
    // Rich is closed, so Pay and Free each reach the ending once through End it: 2 routes. Pay
    // costs the 15 listed for 101 and Free nothing, hence coins 0 to 15.
    EXPECT_TRUE(Has(run.out, ink + ":25: note: ending reached by 2 routes; coins 0 to 15; paid options on lines 6"))
        << run.out;
    EXPECT_TRUE(Has(run.out, ink + ":3: warning: option 'Rich' can never be opened: it needs Money 5, and no route has "
                                   "set Money here"))
        << run.out;
    EXPECT_TRUE(Has(run.out, ink + ":17: warning: 'trust' is read on some route before any line sets it (it counts as "
                                   "0; give an earlier episode's value with --set trust=N)"))
        << run.out;
    for (int line : {4, 18, 21}) {
        EXPECT_TRUE(Has(run.out, ink + ":" + std::to_string(line) + ": warning: no route reaches this line"))
            << line << "\n"
            << run.out;
    }
    EXPECT_TRUE(Has(run.out, ink + ":27: warning: dead end: the story stops here without the end tag '#X, 1'"))
        << run.out;
    EXPECT_TRUE(Has(run.out, ink + ":14: warning: section 'lost' is never reached on any route")) << run.out;
    EXPECT_EQ(run.out.find(":15:"), std::string::npos) << "inside a section reported as a whole\n" << run.out;
    EXPECT_NE(run.out.find("every route explored"), std::string::npos);

    // What an earlier episode set opens what it guards.
    ToolRun trusted = RunTool("routes " + ink + " --set trust=2 --set Money=9 --json");
    auto j = ParseJson(trusted.out);
    ASSERT_TRUE(j && j->is_object()) << trusted.out;
    EXPECT_TRUE((*j)["readBeforeSet"].empty()) << trusted.out;
    EXPECT_TRUE((*j)["neverOpenOptions"].empty()) << trusted.out;
    ASSERT_EQ((*j)["endings"].size(), 1u);
    EXPECT_EQ((*j)["endings"][0]["routes"], 3);
    for (const Json& f : (*j)["unreachedLines"]) EXPECT_NE(f["line"], 18);

    ToolRun bounded = RunTool("routes " + ink + " --max-states 3");
    EXPECT_NE(bounded.out.find("stopped at --max-states"), std::string::npos) << bounded.out;
    ToolRun dot = RunTool("routes " + ink + " --dot");
    EXPECT_EQ(dot.out.rfind("digraph routes {", 0), 0u);
    EXPECT_NE(dot.out.find("fillcolor=tomato"), std::string::npos);
    EXPECT_NE(dot.out.find("fillcolor=gold"), std::string::npos);
    EXPECT_NE(dot.out.find("fillcolor=grey80"), std::string::npos);
}

TEST_F(Folder, RoutesMergeStatesAndSurviveHostileScripts) {
    // 30 two-way choices in a row: 2^30 routes, but only 30 distinct places once merged.
    std::string many = "Alex: Go.\n";
    // The lone - gathers both options, so Left and Right meet again with nothing to tell them
    // apart. One state can then stand for both while their routes are added up: after 30 rounds
    // the count is 2^30, or 1,073,741,824.
    for (int i = 0; i < 30; ++i) many += "* [Left " + std::to_string(i) + "]\n  Alex: L.\n* [Right]\n  Alex: R.\n-\n";
    many += "#X, 1\n";
    ToolRun run = RunTool("routes " + Script("many.ink", many) + " --json");
    auto j = ParseJson(run.out);
    ASSERT_TRUE(j && j->is_object()) << run.out;
    EXPECT_EQ((*j)["endings"][0]["routes"], uint64_t(1) << 30);
    // A state count that grows by a few per round stays under 200, while one that doubled would
    // pass it by the eighth round.
    EXPECT_LT((*j)["states"].get<int>(), 200);

    std::string options = "Alex: Pick.\n";
    for (int i = 0; i < 20000; ++i) options += "* [o" + std::to_string(i) + "]\n";
    std::string nested;
    // 50,000 conditions open inside each other and none is closed, which could exhaust the stack
    // of a parser that calls itself for each level.
    for (int i = 0; i < 50000; ++i) nested += "{ x > " + std::to_string(i % 7) + ":\n";
    nested += "Alex: deep\n";
    const std::string loop = "=== a ===\n-> b\n=== b ===\n-> a\n";
    for (const std::string& text : {options, nested, loop}) {
        const std::string ink = Script("hostile.ink", text);
        for (const char* command : {"routes ", "check "}) {
            ToolRun r = RunTool(command + ink);
            EXPECT_TRUE(r.code == 0 || r.code == 1) << command << text.substr(0, 40) << " gave " << r.code;
        }
    }
}

TEST_F(Folder, SavesShowAnEditThatMovesThemAndOneThatDoesNot) {
    const std::string before = Script(
        "old.ink", "=== a ===\nAlex: One.\nAlex: Two.\n* [Stay]\n  Alex: Stayed.\n* [Go]\n  Alex: Went.\n-\n#X, 1\n");
    // A line added at the top: every later frame number moves by one.
    const std::string moved = Script(
        "new.ink",
        "=== a ===\nBob: Zero.\nAlex: One.\nAlex: Two.\n* [Stay]\n  Alex: Stayed.\n* [Go]\n  Alex: Went.\n-\n#X, 1\n");
    // With Bob's line in front, the position that held One. now holds Bob's line and the one that
    // held Two. holds One., so a save lands one line too early.
    ToolRun run = RunTool("saves " + before + " " + moved);
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_TRUE(Has(run.out, before + ":2: warning: a save on this line (Alex: One.) resumes at " + moved +
                                 ":2 (Bob: Zero.); the same line is now " + moved + ":3"))
        << run.out;
    EXPECT_TRUE(Has(run.out, before + ":3: warning: a save on this line (Alex: Two.) resumes at " + moved +
                                 ":3 (Alex: One.); the same line is now " + moved + ":4"))
        << run.out;

    // Words fixed in a line keep every save where it was.
    const std::string fixed = Script(
        "fixed.ink", "=== a ===\nAlex: One!\nAlex: Two.\n* [Stay]\n  Alex: Stayed.\n* [Go]\n  Alex: Went.\n-\n#X, 1\n");
    ToolRun same = RunTool("saves " + before + " " + fixed);
    EXPECT_EQ(same.code, 0) << same.out;
    EXPECT_NE(same.out.find("0 saves would resume elsewhere"), std::string::npos) << same.out;
    EXPECT_EQ(RunTool("saves " + before + " " + (root / "none.ink").string()).code, 2);

    // A line taken out, the next one said by the same speaker: the save lands on that next line,
    // which is no edit of the old one.
    const std::string cut =
        Script("cut.ink", "=== a ===\nAlex: Two.\n* [Stay]\n  Alex: Stayed.\n* [Go]\n  Alex: Went.\n-\n#X, 1\n");
    // One. and Two. share the speaker Alex, so a match by speaker alone would take Two. for a
    // reworded One. and report nothing. In fixed.ink, by contrast, One! has to be accepted as the
    // same line.
    ToolRun gone = RunTool("saves " + before + " " + cut);
    EXPECT_EQ(gone.code, 1) << gone.out;
    EXPECT_TRUE(Has(gone.out, before + ":2: warning: a save on this line (Alex: One.) resumes at " + cut +
                                  ":2 (Alex: Two.); the line is gone from the new version"))
        << gone.out;
}

}  // namespace
}  // namespace lumen
