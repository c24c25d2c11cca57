// lumen-demo-content itself: its help, the same bytes on every run, and a folder it did not
// write is never emptied.
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "backend_process.h"
#include "demo_fixture.h"

namespace lumen::demo_test {
namespace {

namespace fs = std::filesystem;
using testing::RunCommand;

std::string Generator() { return std::string(LUMEN_BIN_DIR) + "/lumen-demo-content"; }

// Keys are relative with forward slashes, so trees under different roots compare equal when names
// and bytes match. Folders are not recorded, so an extra empty one goes unnoticed.
std::map<std::string, std::string> FilesBelow(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            out[fs::relative(entry.path(), root).generic_string()] = ReadFileIfAny(entry.path()).value_or("");
    }
    return out;
}

TEST(DemoGenerator, HelpSaysHowToUseIt) {
    testing::CommandResult result = RunCommand({Generator(), "--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* word : {"--out", "--source", "release/lumenhall/nightchime/", "server/", "lumen-backend serve"}) {
        EXPECT_NE(result.out.find(word), std::string::npos) << word;
    }
    // Without arguments the tool must fail; only a nonzero code is asked for, not a particular
    // one.
    EXPECT_NE(RunCommand({Generator()}).exitCode, 0) << "--out is required";
}

// The first run is compared byte for byte with the folder from the build, which also shows that
// the output does not depend on the thread count given here or on the output path.
TEST(DemoGenerator, WritesTheSameBytesAgainAndClearsWhatItWroteBefore) {
    testing::TempFolder dir;
    const fs::path out = dir.path() / "demo";
    testing::CommandResult first = RunCommand({Generator(), "--out", out.string(), "--threads", "2"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("wrote"), std::string::npos);
    auto files = FilesBelow(out);
    EXPECT_EQ(files, FilesBelow(ContentDir())) << "a fresh run differs from the build's folder";
    // Two empty maps would also be equal, so this makes sure that the comparison above had
    // something to compare.
    EXPECT_GT(files.size(), 100u);

    // A second run into its own folder starts from empty: nothing stale survives.
    std::ofstream(out / "release" / "lumenhall" / "stale.txt") << "left over";
    // Reuses the folder of the first run, now holding one extra file; success here shows that the
    // tool accepts a folder it filled itself.
    ASSERT_EQ(RunCommand({Generator(), "--out", out.string(), "--quiet"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(out / "release" / "lumenhall" / "stale.txt"));
    EXPECT_EQ(FilesBelow(out).size(), files.size());
}

// The opposite case to the rerun above: the folder holds a file but nothing from the generator.
// The exit code, the message and the untouched file are each checked.
TEST(DemoGenerator, RefusesToEmptyAFolderItDidNotWrite) {
    testing::TempFolder dir;
    std::ofstream(dir.path() / "precious.txt") << "keep me";
    testing::CommandResult result = RunCommand({Generator(), "--out", dir.path().string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("refusing"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileIfAny(dir.path() / "precious.txt"), "keep me");
    // The count of one shows that the refusal came before any output was written beside the
    // existing file.
    EXPECT_EQ(FilesBelow(dir.path()).size(), 1u);
}

}  // namespace
}  // namespace lumen::demo_test
