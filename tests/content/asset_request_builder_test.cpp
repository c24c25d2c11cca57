// The requests of an episode and of the wardrobe: exact paths, fallbacks and order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "content/asset_request_builder.h"
#include "content/asset_request_character_builder.h"
#include "content/content_settings.h"
#include "platform/debug_log.h"
#include "state/game_state_model.h"
#include "story/frame_former_service.h"
#include "story/macros.h"
#include "story/tokenization_service.h"

namespace lumen {
namespace {

using Expected = std::vector<std::pair<std::string, std::string>>;  // path, fallback

// Keeps the order of the requests, so comparing the result checks order, paths and fallbacks at
// once. Type and the other fields are not compared; tests that care about them look at the request
// itself.
Expected Paths(const std::vector<AssetRequest>& requests) {
    Expected out;
    for (const auto& r : requests) out.emplace_back(r.Path, r.FallbackPath);
    return out;
}

std::vector<std::string> PathsOnly(const std::vector<AssetRequest>& requests) {
    std::vector<std::string> out;
    for (const auto& r : requests) out.push_back(r.Path);
    return out;
}

// Each test fills the frame list by hand and then calls Build, which reads it together with the
// three characters loaded in SetUp. Most expected paths follow from that small table: Alex has a
// full look, Narrator has the path "None", and Sasha has no body type, so she gets neither body
// nor face.
class AssetRequestBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(state.LoadCharacterList(R"({"StoryHeroes":[
            {"name":"Alex","path":"Main","BodyType":"a","BodyState":"","FaceState":"normal","HairState":"long"},
            {"name":"Narrator","aliases":["..."],"path":"None","BodyType":"b","FaceState":"calm"},
            {"name":"Sasha","aliases":["Sash"],"path":"Sasha","BodyType":"","FaceState":"normal"}]})"));
    }

    // Background, music and sound are emptied so that an untouched frame asks for nothing. The
    // frame is already in the list when it is returned, so a test can go on changing it until it
    // calls Build.
    std::shared_ptr<StoryFrame> Frame(std::string actor = {}) {
        auto frame = std::make_shared<StoryFrame>();
        frame->type = FrameType::TEXT;
        frame->actor = std::move(actor);
        frame->sfvm.background = "";
        frame->sfvm.music = "";
        frame->sfvm.sound = "";
        frames.push_back(frame);
        return frame;
    }
    static std::shared_ptr<Macros> Tag(std::vector<std::string> params) { return Macros::Create(params); }
    static std::shared_ptr<StoryFrameChoice> Hero(std::string who, std::string layer, std::string look) {
        auto c = std::make_shared<StoryFrameChoice>();
        c->type = ChoiceType::HERO;
        c->character = std::move(who);
        c->layer = std::move(layer);
        c->updatedLook = std::move(look);
        return c;
    }
    static std::shared_ptr<StoryFrameChoice> Item(std::string texture) {
        auto c = std::make_shared<StoryFrameChoice>();
        c->type = ChoiceType::ITEM;
        c->itemTexture = std::move(texture);
        return c;
    }
    // The start is an index into the frame list: with 2, the first two frames are not read.
    std::vector<AssetRequest> Build(bool highQuality = false, int32_t from = 0) {
        return AssetRequestBuilder::BuildRequestsFromFrames(frames, from, &state, highQuality);
    }

    GameStateModel state;
    FrameList frames;
};

TEST_F(AssetRequestBuilderTest, BackgroundsVideosAndAudioInFrameOrder) {
    auto f1 = Frame();
    f1->sfvm.background = "Forest";
    f1->sfvm.sound = "Door";
    f1->sfvm.music = "Theme";
    Frame();  // nothing at all: no requests whatever the setting
    auto f3 = Frame();
    f3->sfvm.background = "Forest";
    // The background repeats that of the first frame and is asked for once, while the new music
    // adds a request after the earlier ones.
    f3->sfvm.music = "calm";
    EXPECT_EQ(PathsOnly(Build(false)), (std::vector<std::string>{"background/forest.png", "sound/door.wav",
                                                                 "music/theme.wav", "music/calm.wav"}));
    // High quality adds a video of the same name right behind the background. Sound comes before
    // music whatever order the fields were set in.
    auto high = Build(true);
    EXPECT_EQ(PathsOnly(high), (std::vector<std::string>{"background/forest.png", "video/forest.mjpeg",
                                                         "sound/door.wav", "music/theme.wav", "music/calm.wav"}));
    EXPECT_EQ(high[1].Type, AssetType::FrameSequence);
    EXPECT_EQ(high[2].Type, AssetType::Audio);
    // Ordinary requests leave the online flag off and carry no callback.
    EXPECT_FALSE(high[0].ForceOnline);
    EXPECT_FALSE(high[0].OnLoaded);
    // Starting further on skips the earlier frames.
    EXPECT_EQ(PathsOnly(Build(false, 2)), (std::vector<std::string>{"background/forest.png", "music/calm.wav"}));
}

TEST_F(AssetRequestBuilderTest, MacrosAndChoicesAddTheirFiles) {
    auto f = Frame();
    // The tags K and TITR turn their first value into a background, and their other values add no
    // file. VID asks for two files of one name, the picture stream and its sound. F and Z add
    // nothing from here.
    f->macroses = {Tag({"K", "Kiss", "Play"}), Tag({"TITR", "Night", "Title"}), Tag({"VID", "Intro"}),
                   Tag({"F", "Ignored"}), Tag({"Z", "Ignored"})};
    auto c = Frame();
    c->type = FrameType::CHOICE;
    // An item without a texture is not filtered out: it gives "items/.png" in the list below.
    c->choices = {Item("Ring"), Item("")};
    auto notChoice = Frame();
    notChoice->choices = {Item("Never")};  // options count only on a choice frame
    EXPECT_EQ(PathsOnly(Build()),
              (std::vector<std::string>{"background/kiss.png", "background/night.png", "video/intro.mjpeg",
                                        "video/intro.wav", "items/ring.png", "items/.png"}));
}

TEST_F(AssetRequestBuilderTest, SpeakerLookAndEveryChangeOnTheWay) {
    auto f1 = Frame("ALEX");
    f1->macroses = {Tag({"C", "alex", "BodyState", "Sit"}), Tag({"E", "Smile"})};
    // The E tag names no character, so it needs this step to learn who speaks. These frames are
    // built by hand, without the passes that a script goes through, which is why the test calls it
    // itself.
    f1->macroses.back()->OnFinishedForming(*f1);  // the emotion takes the speaker as its hero
    auto f2 = Frame("Alex");
    f2->type = FrameType::CHOICE;
    // Only layers the builder knows give a file, so "Coat" appears below and "Boots" does not.
    f2->choices = {Hero("Alex", "Clothes", "Coat"), Hero("Alex", "shoes", "Boots")};
    // The changed face, "smile", comes before "normal" from the character table, because changes
    // are gathered before the speaker's own look. The body has one entry only: the table's
    // BodyState is empty, so "Sit" is the sole state for type "a".
    EXPECT_EQ(Paths(Build()), (Expected{
                                  {"characters/main/body/a/sit.png", "Characters/Main/Body/a.png"},
                                  {"characters/main/face/a/smile.png", "Characters/Main/Face/smile.png"},
                                  {"characters/main/face/a/normal.png", "Characters/Main/Face/normal.png"},
                                  {"characters/main/hair/long.png", ""},
                                  {"characters/main/clothes/coat.png", ""},
                              }));
}

TEST_F(AssetRequestBuilderTest, BodyFaceAndHairWithTheirFallbacks) {
    clothingCharData data;
    for (const char* t : {"a"}) data.BodyType.itemList.push_back({"", t});
    // Types and states are multiplied: one body type with two states gives two body requests.
    for (const char* s : {"x", "y"}) data.BodyState.itemList.push_back({"", s});
    data.MakeUp.itemList.push_back({"", "m"});
    data.FaceState.itemList.push_back({"", "f"});
    data.HairType.itemList.push_back({"", "curly"});
    data.HairState.itemList.push_back({"", "up"});
    Character hero;
    hero.path = "Hero";
    std::vector<AssetRequest> requests;
    AssetRequestCharacterBuilder::AddAllAssets(data, hero, requests);
    // Each request falls back to a less specific picture. The face with make-up, "a/m/f", falls
    // back to "a/f"; the face without it is also asked for and falls back to "f". Fallbacks keep
    // the capitals of the folders, while the paths are lower case.
    EXPECT_EQ(Paths(requests), (Expected{
                                   {"characters/hero/body/a/x.png", "Characters/Hero/Body/a.png"},
                                   {"characters/hero/body/a/y.png", "Characters/Hero/Body/a.png"},
                                   {"characters/hero/face/a/m/f.png", "Characters/Hero/Face/a/f.png"},
                                   {"characters/hero/face/a/f.png", "Characters/Hero/Face/f.png"},
                                   {"characters/hero/hair/curly/up.png", "Characters/Hero/Hair/up.png"},
                               }));

    // Without a state the body type itself is the file name, and there is nothing simpler left to
    // fall back to.
    data.BodyState.itemList.clear();
    requests.clear();
    AssetRequestCharacterBuilder::AddBodyAssets(data, hero, requests);
    EXPECT_EQ(Paths(requests), (Expected{{"characters/hero/body/a.png", ""}}));

    data.BodyType.itemList.clear();  // no body type: no body and no face
    requests.clear();
    AssetRequestCharacterBuilder::AddBodyAssets(data, hero, requests);
    AssetRequestCharacterBuilder::AddFaceAssets(data, hero, requests);
    EXPECT_TRUE(requests.empty());
}

TEST_F(AssetRequestBuilderTest, CleaningDropsNoneAndEmptyAndFoldsCase) {
    clothingCharData data;
    // The six entries shrink to two. "none" is dropped in any case, and so is the empty one;
    // "Smile" and "smile" count as the same. What remains is stored in lower case, in the order of
    // first appearance.
    for (const char* p : {"none", "NONE", "", "Smile", "smile", "Sad"}) data.FaceState.itemList.push_back({"", p});
    data.Trinkets.itemList.push_back({"", "None"});
    AssetRequestBuilder::CleanDuplicatesInActorLayers(data);
    ASSERT_EQ(data.FaceState.itemList.size(), 2u);
    EXPECT_EQ(data.FaceState.itemList[0].path, "smile");
    EXPECT_EQ(data.FaceState.itemList[1].path, "sad");
    EXPECT_TRUE(data.Trinkets.itemList.empty());
}

TEST_F(AssetRequestBuilderTest, CharacterWithoutPicturesIsSkippedUnlessRestoredFromASavedLook) {
    // The name "..." is an alias of Narrator, so both frames speak for the same character. His
    // path is "None", and neither his own look nor the tag that changes his face may lead to a
    // request.
    Frame("...");
    auto f = Frame("Narrator");
    f->macroses = {Tag({"C", "Narrator", "FaceState", "angry"})};
    EXPECT_TRUE(Build().empty());

    // The saved look is a copy of the character with another face, filed under a name that the W
    // tag refers to.
    CharStateVariable saved;
    saved.name = "old";
    saved.character = *state.GetCharacterByName("Narrator");
    saved.character.FaceState = "Tired";
    state.savedCharStates.push_back(saved);
    f->macroses.push_back(Tag({"W", "Narrator", "old"}));
    // A look that was never saved has to be passed over without adding anything.
    f->macroses.push_back(Tag({"W", "Narrator", "never-saved"}));
    // Only the restored look is asked for, in the folder "none". The face "angry" from the tag and
    // "calm" from the table still stay out.
    EXPECT_EQ(Paths(Build()), (Expected{{"characters/none/body/b.png", ""},
                                        {"characters/none/face/b/tired.png", "Characters/None/Face/tired.png"}}));
}

TEST_F(AssetRequestBuilderTest, HeroChoiceForACharacterWhoNeverSpeaksAddsOnlyThatLayer) {
    auto c = Frame("Alex");
    c->type = FrameType::CHOICE;
    // "Sash" is an alias, yet the folder is that of Sasha. The bow needs no body type and gets its
    // file; the face would need one and she has none. An unknown name such as "Nobody" is ignored.
    c->choices = {Hero("Sash", "Trinkets", "Bow"), Hero("Sash", "FaceState", "wink"), Hero("Nobody", "Clothes", "x")};
    auto requests = Build();
    std::vector<std::string> sasha;
    // Alex speaks in this frame, so his look is in the list too and has to be filtered out first.
    for (const auto& p : PathsOnly(requests)) {
        if (p.starts_with("characters/sasha/")) sasha.push_back(p);
    }
    EXPECT_EQ(sasha, (std::vector<std::string>{"characters/sasha/trinkets/bow.png"}));
}

TEST_F(AssetRequestBuilderTest, CharactersFollowTheOrderTheyWereFirstMet) {
    auto f1 = Frame("Alex");
    // The frame is spoken by Alex while its tag dresses Sasha, which separates the order of tags
    // from the order of speakers.
    f1->macroses = {Tag({"C", "Sasha", "Clothes", "Dress"})};
    Frame("Sasha");
    auto paths = PathsOnly(Build());
    ASSERT_FALSE(paths.empty());
    // Sasha entered the table first (by the tag), Alex only with the speakers afterwards.
    EXPECT_EQ(paths, (std::vector<std::string>{"characters/sasha/clothes/dress.png", "characters/main/body/a.png",
                                               "characters/main/face/a/normal.png", "characters/main/hair/long.png"}));
}

TEST_F(AssetRequestBuilderTest, DuplicatesKeepTheFirstRequestAndItsFallback) {
    // The constructor lower-cases the path, so "A.png" equals "a.png" by the time duplicates are
    // compared. The fallback plays no part in the comparison, and the one that came with the later
    // request is lost.
    std::vector<AssetRequest> requests = {{"a.png", AssetType::Texture, {}, "first.png"},
                                          {"b.png", AssetType::Texture},
                                          {"A.png", AssetType::Texture, {}, "second.png"}};
    EXPECT_EQ(Paths(AssetRequestBuilder::RemoveDuplicateRequests(requests)),
              (Expected{{"a.png", "first.png"}, {"b.png", ""}}));
}

TEST_F(AssetRequestBuilderTest, WardrobeSetIsTheCurrentLookPlusEveryItem) {
    Character alex = *state.GetCharacterByName("Alex");
    clothingCharData items;
    // The item's title does not matter, only its path: "coat" and "COAT" become one request
    // although their titles differ.
    items.Clothes.itemList = {{"Coat", "coat"}, {"Dress", "Dress"}, {"Same", "COAT"}};
    items.HairState.itemList = {{"Bun", "bun"}};
    // Wardrobe items come before the current look within a layer, so "bun" stands ahead of "long",
    // the hair Alex wears now. His body and face come from the current look alone.
    EXPECT_EQ(Paths(AssetRequestBuilder::BuildRequestsFromMainClothes(alex, items)),
              (Expected{
                  {"characters/main/body/a.png", ""},
                  {"characters/main/face/a/normal.png", "Characters/Main/Face/normal.png"},
                  {"characters/main/hair/bun.png", ""},
                  {"characters/main/hair/long.png", ""},
                  {"characters/main/clothes/coat.png", ""},
                  {"characters/main/clothes/dress.png", ""},
              }));
}

TEST_F(AssetRequestBuilderTest, DiagnosticsWriteTheirLines) {
    LogCapture log;
    AssetRequestBuilder::LogRequests({{"x.png", AssetType::Texture, {}, "Y.png"}});
    CharactersDic dic;
    // Ensure adds the entry and returns it for filling, so the other layers of "alex" stay empty.
    dic.Ensure("alex").FaceState.itemList = {{"", "smile"}, {"", "sad"}};
    AssetRequestBuilder::LogCharacterData(dic);
    // These lines go out at Error level, and a search at a lower level would not find them. Every
    // layer gets its own line even when it has no items, and items are joined with a comma.
    EXPECT_TRUE(log.Has(LogLevel::Error, "AssetRequest Paths:"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "Asset x.png, Y.png"));
    EXPECT_TRUE(log.Has(LogLevel::Error,
                        "alex\nBodyState: \nBodyType: \nFaceState: smile, sad\nMakeUp: \nTrinkets: "
                        "\nClothes: \nHairState: \nHairType: \nScar: "));
}

TEST_F(AssetRequestBuilderTest, EpisodeBuiltFromAScript) {
    TokenizationService tokenizer;
    FrameFormerService former;
    // The frames are static and outlive a test, so whatever an earlier one left has to be cleared
    // before this script is read.
    FrameFormerService::CleanAllData();
    tokenizer.strings = {"# F, Room",    "# M, Theme",
                         "Alex: Hello",  "# E, Smile",
                         "Sasha: Hi",    "* [!Alex!Clothes!Coat!Take the coat]",
                         "Alex: Warm.",  "* [.Ring!Take the ring]",
                         "Alex: Shiny.", "-",
                         "# VID, Intro", "Alex: Bye"};
    // The order matters: frames are made from the tokens, and the passes work on finished frames.
    // Neither service is handed to the other.
    tokenizer.Tokenization();
    former.ConstructFrames();
    former.RunPasses();
    // This reads the frames made from the script, not the fixture's own list, which is empty here.
    auto requests = AssetRequestBuilder::BuildRequestsFromFrames(FrameFormerService::frames, 0, &state, false);
    auto paths = PathsOnly(requests);
    // The list names selected files, not the whole result, so a change in the script passes can
    // add requests without breaking this test.
    for (const char* wanted :
         {"background/room.png", "music/theme.wav", "items/ring.png", "video/intro.mjpeg", "video/intro.wav",
          "characters/main/clothes/coat.png", "characters/main/face/a/normal.png"}) {
        EXPECT_NE(std::find(paths.begin(), paths.end(), wanted), paths.end()) << wanted;
    }
    // The first background comes first, and every path is asked for once.
    EXPECT_EQ(paths.front(), "background/room.png");
    // A set drops repeats, so equal sizes prove that no path occurs twice.
    std::set<std::string> unique(paths.begin(), paths.end());
    EXPECT_EQ(unique.size(), paths.size());
}

}  // namespace
}  // namespace lumen
