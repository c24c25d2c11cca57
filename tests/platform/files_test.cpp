/*
 * Runs the Files functions on a real temporary folder: whole-file writes, appends, listing, sizes,
 * deletion and the rules for paths. The fixture makes that folder the data folder, so the relative
 * names in the tests resolve inside it. Several cases list the folder after a write, because a
 * temporary file left behind would show up there. Failures are checked through the returned status
 * and its message, and then by looking at what is still on disk.
 */
#include "platform/files.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scoped_env.h"
#include "test_files.h"

namespace lumen {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

namespace fs = std::filesystem;

// Points the process-wide data folder at a fresh temporary folder for one test and puts the
// default back afterwards.
class FilesTest : public ::testing::Test {
protected:
    FilesTest() { Files::SetDataFolder(temp.path()); }
    ~FilesTest() override { Files::SetDataFolder(Files::DefaultDataFolder()); }

    // Gives the entry names of a folder, or an empty list if it cannot be listed, so a comparison
    // with expected names fails instead of crashing.
    std::vector<std::string> Names(std::string_view folder) {
        std::vector<std::string> names;
        auto list = Files::List(folder);
        if (list)
            for (const auto& e : *list) names.push_back(e.name);
        return names;
    }

    TempFolder temp;
};

TEST(FilesDataFolder, DefaultFollowsTheEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // An absolute XDG_DATA_HOME wins; unset, empty or relative, it gives way to .local/share under
    // HOME.
    const Case cases[] = {
        {"/srv/data", "/home/u", "/srv/data/lumen"},
        {nullptr, "/home/u", "/home/u/.local/share/lumen"},
        {"relative/dir", "/home/u", "/home/u/.local/share/lumen"},  // only absolute XDG paths count
        {"", "/home/u", "/home/u/.local/share/lumen"},
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Files::DefaultDataFolder(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST_F(FilesTest, WholeFileWritesReplaceAtomicallyAndLeaveNoTemporaryFiles) {
    // The length is passed because the text holds a zero byte, at which a plain C string would
    // end.
    const std::string binary("a\0b\xff", 4);
    ASSERT_TRUE(Files::WriteAtomic("game_data/user_data.json", binary));
    EXPECT_TRUE(fs::exists(temp.path() / "game_data" / "user_data.json"));
    EXPECT_EQ(*Files::ReadText("game_data/user_data.json"), binary);
    ASSERT_TRUE(Files::WriteAtomic("game_data/user_data.json", std::string_view("second")));
    EXPECT_EQ(*Files::ReadText("game_data/user_data.json"), "second");
    ASSERT_TRUE(Files::WriteAtomic("game_data/user_data.json", std::string_view("")));
    EXPECT_EQ(*Files::Size("game_data/user_data.json"), 0u);
    // After three writes the target is the sole entry, so no temporary file stayed behind.
    EXPECT_EQ(Names("game_data"), std::vector<std::string>{"user_data.json"});

    std::vector<uint8_t> bytes = {1, 2, 3};
    // An absolute path is accepted too, and the relative name below reaches the same file.
    ASSERT_TRUE(Files::WriteAtomic((temp.path() / "abs.bin").string(), std::span<const uint8_t>(bytes)));
    EXPECT_EQ(*Files::ReadBytes("abs.bin"), bytes);
}

TEST_F(FilesTest, AFailedWriteKeepsTheOldContentAndCleansUp) {
    ASSERT_TRUE(Files::MakeFolders("slot"));
    ASSERT_TRUE(Files::WriteAtomic("slot/inside.txt", std::string_view("kept")));
    // Renaming a file over a folder fails; the folder and its content must survive.
    Status s = Files::WriteAtomic("slot", std::string_view("new"));
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().rfind("files: cannot write slot: ", 0), 0u) << s.error();
    EXPECT_EQ(*Files::ReadText("slot/inside.txt"), "kept");
    // The temporary file of the failed write must be gone as well.
    EXPECT_EQ(Names(""), std::vector<std::string>{"slot"});
}

TEST_F(FilesTest, ReadersNeverSeeAHalfWrittenFile) {
    // Two large texts of one letter each: a read that mixes them or comes up short equals neither
    // and counts as torn.
    const std::string a(256 * 1024, 'a'), b(256 * 1024, 'b');
    ASSERT_TRUE(Files::WriteAtomic("big.txt", a));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        while (!done) {
            auto text = Files::ReadText("big.txt");
            ++reads;
            if (!text || (*text != a && *text != b)) ++torn;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back([&, w] {
            // Adding w puts the writers out of step, so at any round they do not all write the
            // same text.
            for (int i = 0; i < 20; ++i) ASSERT_TRUE(Files::WriteAtomic("big.txt", (i + w) % 2 ? a : b));
        });
    }
    // The reader must run until the last writer is done, so the flag is set only after these
    // joins.
    for (auto& t : writers) t.join();
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    // Without a single read, zero torn reads would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(Names(""), std::vector<std::string>{"big.txt"});
}

TEST_F(FilesTest, OwnerOnlyFilesAreNotReadableByOthers) {
    ASSERT_TRUE(Files::WriteAtomic("secret.json", std::string_view("{}"), FileAccess::OwnerOnly));
    struct stat st {};
    ASSERT_EQ(::stat((temp.path() / "secret.json").c_str(), &st), 0);
    // The mask strips the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FilesTest, AppendExistsDeleteListAndSizes) {
    // The folder "logs" does not exist yet; Append has to make it.
    ASSERT_TRUE(Files::Append("logs/run.log", "one\n"));
    ASSERT_TRUE(Files::Append("logs/run.log", "two\n"));
    EXPECT_EQ(*Files::ReadText("logs/run.log"), "one\ntwo\n");
    ASSERT_TRUE(Files::WriteAtomic("game_cache/story/a.png", std::string(10, 'x')));
    ASSERT_TRUE(Files::WriteAtomic("game_cache/story/sub/b.wav", std::string(5, 'y')));
    ASSERT_TRUE(Files::MakeFolders("game_cache/empty"));

    auto list = Files::List("game_cache/story");
    ASSERT_TRUE(list);
    // The listing covers one level: b.wav inside "sub" is not in it.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].name, "a.png");
    EXPECT_FALSE((*list)[0].isFolder);
    EXPECT_EQ((*list)[0].size, 10u);
    EXPECT_EQ((*list)[1].name, "sub");
    EXPECT_TRUE((*list)[1].isFolder);
    // Subfolders count here: 10 bytes of a.png and 5 of b.wav. A folder that does not exist has
    // size 0 rather than an error.
    EXPECT_EQ(*Files::FolderSize("game_cache"), 15u);
    EXPECT_EQ(*Files::FolderSize("no/such/folder"), 0u);
    EXPECT_TRUE(Files::IsFolder("game_cache/empty"));
    EXPECT_FALSE(Files::IsFolder("game_cache/story/a.png"));

    ASSERT_TRUE(Files::DeleteFile("game_cache/story/a.png"));
    EXPECT_FALSE(Files::Exists("game_cache/story/a.png"));
    EXPECT_TRUE(Files::DeleteFile("game_cache/story/a.png"));  // already gone: fine
    EXPECT_FALSE(Files::DeleteFile("game_cache/story/sub"));   // a folder is not a file
    ASSERT_TRUE(Files::DeleteFolder("game_cache/story"));
    EXPECT_FALSE(Files::Exists("game_cache/story/sub/b.wav"));
    EXPECT_TRUE(Files::Exists("game_cache/empty"));
    EXPECT_TRUE(Files::DeleteFolder("game_cache/story"));  // already gone: fine
}

TEST_F(FilesTest, RelativePathsStayInsideTheDataFolder) {
    // Steps with ".." are allowed as long as the result stays inside: this one comes out as b.txt.
    ASSERT_TRUE(Files::WriteAtomic("a/../b.txt", std::string_view("ok")));
    EXPECT_TRUE(fs::exists(temp.path() / "b.txt"));
    EXPECT_EQ(*Files::Resolve(""), Files::DataFolder());
    // Each of these ends above the data folder once its steps are resolved, and must be refused
    // for reading as well as writing.
    for (const char* bad : {"../outside.txt", "a/../../outside.txt", ".."}) {
        Status s = Files::WriteAtomic(bad, std::string_view("x"));
        ASSERT_FALSE(s) << bad;
        EXPECT_EQ(s.error(), std::string("files: path leaves the data folder: ") + bad);
        EXPECT_FALSE(Files::ReadText(bad));
    }
    EXPECT_FALSE(fs::exists(temp.path().parent_path() / "outside.txt"));
    // All three names mean the data folder itself, which DeleteFolder must refuse to remove; b.txt
    // shows that it is still there.
    for (const char* root : {"", ".", "x/.."}) EXPECT_FALSE(Files::DeleteFolder(root)) << root;
    EXPECT_TRUE(fs::exists(temp.path() / "b.txt"));
}

TEST_F(FilesTest, MissingFilesGiveMessagesNamingTheComponentAndPath) {
    auto text = Files::ReadText("nothing/here.json");
    ASSERT_FALSE(text);
    // The message gives the path as the caller wrote it, not the resolved one, followed by the
    // system's reason.
    EXPECT_EQ(text.error(), "files: cannot read nothing/here.json: No such file or directory");
    EXPECT_FALSE(Files::List("nothing"));
    EXPECT_FALSE(Files::Size("nothing/here.json"));
    EXPECT_FALSE(Files::ReadText(""));  // a folder is not readable as a file
}

}  // namespace
}  // namespace lumen
