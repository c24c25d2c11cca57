// The file watcher on real files, with each back end: the ways editors save a file, deletions,
// folders made after the start, and no call after the watcher is gone. Each wait is for the
// change itself; the deadline only keeps a broken watcher from hanging the suite.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_watcher.h"
#include "test_files.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class FileWatcherTest : public ::testing::TestWithParam<FileWatcher::Backend> {
protected:
    void SetUp() override {
        FileWatcher::Options options;
        options.forcePolling = GetParam() == FileWatcher::Backend::Polling;
        options.pollSeconds = 0.02;
        watcher = std::make_unique<FileWatcher>(
            queue, [this](const FileChange& change) { changes.push_back(change); }, options);
        if (GetParam() == FileWatcher::Backend::Inotify && watcher->backend() != FileWatcher::Backend::Inotify)
            GTEST_SKIP() << "no inotify here";
        fs::create_directories(dir.path() / "text");
        Write(dir.path() / "text" / "s1e1.ink", "Вера: Ну вот.\n");
        ASSERT_TRUE(watcher->WatchTree(dir.path()));
    }

    /// Runs what the watcher posts until a change of that kind for `path` came.
    bool WaitFor(FileChangeKind kind, const fs::path& path) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const FileChange& c : changes) {
                if (c.kind == kind && c.path == path) return true;
            }
            queue.WaitAndRun(200);
        }
        return false;
    }

    MainThreadQueue queue;
    TempFolder dir;
    std::vector<FileChange> changes;
    std::unique_ptr<FileWatcher> watcher;
};

TEST_P(FileWatcherTest, EveryWayAnEditorSavesEndsInAChangeOfTheFile) {
    const fs::path script = dir.path() / "text" / "s1e1.ink";
    // Written in place.
    Write(script, "Вера: Ну вот. Теперь это мой дом.\n");
    EXPECT_TRUE(WaitFor(FileChangeKind::Changed, script));

    // A temporary file renamed over it.
    changes.clear();
    const fs::path temp = dir.path() / "text" / ".s1e1.ink.swp";
    Write(temp, "Вера: Дом.\n");
    fs::rename(temp, script);
    EXPECT_TRUE(WaitFor(FileChangeKind::Changed, script));

    // Deleted, then made anew.
    changes.clear();
    fs::remove(script);
    EXPECT_TRUE(WaitFor(FileChangeKind::Removed, script));
    Write(script, "Вера: Снова дом.\n");
    EXPECT_TRUE(WaitFor(FileChangeKind::Changed, script));
}

TEST_P(FileWatcherTest, FilesOfFoldersMadeAfterTheStartAreWatchedToo) {
    const fs::path folder = dir.path() / "background" / "night";
    fs::create_directories(folder);
    const fs::path picture = folder / "roof_d1024.png";
    Write(picture, "not really a picture");
    EXPECT_TRUE(WaitFor(FileChangeKind::Changed, picture));
    changes.clear();
    Write(picture, "still not a picture, but longer");
    EXPECT_TRUE(WaitFor(FileChangeKind::Changed, picture));
}

TEST_P(FileWatcherTest, NothingIsToldOnceTheWatcherIsGone) {
    const fs::path script = dir.path() / "text" / "s1e1.ink";
    Write(script, "Вера: Прощай.\n");
    // Let the change reach the queue without running it, then drop the watcher.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (queue.PendingCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_GT(queue.PendingCount(), 0u);
    watcher.reset();
    queue.RunPending();
    EXPECT_TRUE(changes.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, FileWatcherTest,
                         ::testing::Values(FileWatcher::Backend::Inotify, FileWatcher::Backend::Polling),
                         [](const ::testing::TestParamInfo<FileWatcher::Backend>& backend) {
                             return backend.param == FileWatcher::Backend::Inotify ? std::string("Inotify")
                                                                                   : std::string("Polling");
                         });

TEST(FileWatcherFolders, AFolderThatIsNotThereIsRefused) {
    MainThreadQueue queue;
    FileWatcher watcher(queue, [](const FileChange&) {});
    TempFolder dir;
    Status watched = watcher.WatchTree(dir.path() / "missing");
    ASSERT_FALSE(watched);
    EXPECT_NE(watched.error().find("is not a folder"), std::string::npos) << watched.error();
}

}  // namespace
}  // namespace lumen
