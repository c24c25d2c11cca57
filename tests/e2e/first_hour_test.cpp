// What a new player meets in the first hour, in the real program: lumen under Xvfb in a
// landscape window, started before its game server (the connection screen explains and goes
// on by itself once lumen-backend is up), fast taps through the first lines (the first choice
// takes none of them), the portrait stage between bars, and the server stopped mid-play while
// the moon's achievement is earned. The program is then killed with the achievement in its
// outbox; started again (the remembered server away at first, then back) it delivers it, and
// the server credits it once. Last, with no server at all, the connection screen's second
// button ends the program.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "backend_process.h"
#include "e2e_support.h"
#include "platform/json_record.h"
#include "startup/program_texts.h"

namespace lumen {
namespace {
namespace fs = std::filesystem;
using e2e::OnPath;
using testing::BackendOptions;
using testing::BackendProcess;
using testing::CommandResult;
using testing::Element;
using testing::Field;
using testing::ReadFile;
using testing::RunCommand;
using testing::TempFolder;

constexpr int32_t kMoonAchievement = 5001;  // #A in S1E1, 10 coins in the demo's profile.json
constexpr int kCoinsAfterPieAndMoon = 100 - 15 + 10;

/// A program run in its own process group, its output (stdout and stderr) collected as it
/// comes, so the test can act at the steps it reports; killed with its whole group.
class RunningProgram {
public:
    explicit RunningProgram(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        reader_ = std::thread([this, in = fds[0]] {
            char buffer[4096];
            for (;;) {
                ssize_t n = read(in, buffer, sizeof buffer);
                if (n > 0) {
                    std::lock_guard lock(mutex_);
                    output_.append(buffer, size_t(n));
                } else if (n == 0 || errno != EINTR) {
                    break;
                }
            }
            close(in);
        });
    }
    ~RunningProgram() {
        Kill();
        Wait(std::chrono::seconds(10));
    }

    std::string Output() const {
        std::lock_guard lock(mutex_);
        return output_;
    }
    size_t Count(const std::string& text) const {
        const std::string out = Output();
        size_t n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        return n;
    }
    /// Until `condition` holds or the program ends or the time runs out.
    template <class Condition>
    bool WaitFor(Condition condition, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (Ended() || std::chrono::steady_clock::now() > deadline) return condition();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    bool WaitForOutput(const std::string& text, std::chrono::seconds limit) {
        return WaitFor([&] { return Output().find(text) != std::string::npos; }, limit);
    }
    void Kill() {
        if (pid_ > 0 && status_ < 0) kill(-pid_, SIGKILL);
    }
    /// The exit code, or -1 when it did not end in time (or was killed).
    int Wait(std::chrono::seconds limit) {
        WaitFor([] { return false; }, limit);
        if (reader_.joinable() && Ended()) reader_.join();
        return status_ >= 0 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    bool Ended() {
        if (pid_ <= 0) return true;
        if (status_ >= 0) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_ >= 0;
    }

    pid_t pid_ = -1;
    int status_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::string output_;
};

class FirstHourTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/bootstrap.sh installs it)";
        port = testing::FreeLoopbackPort();
        const std::string link = "http://127.0.0.1:" + std::to_string(port);
        std::ofstream(config) << R"({"possibleServerLinks": [")" << link << R"(", ")" << link << R"("], "syncMess": ")"
                              << BackendProcess::kClientWord << R"("})";
    }

    /// lumen-backend with the demo content on the test's port and database.
    void StartServer() {
        BackendOptions options;
        options.ownArguments = false;
        options.defaultContent = false;
        backend = std::make_unique<BackendProcess>(
            std::vector<std::string>{"--port", std::to_string(port), "--db", db.string(), "--content",
                                     LUMEN_DEMO_CONTENT_DIR, "--client-word", BackendProcess::kClientWord},
            options);
        ASSERT_TRUE(backend->Running()) << backend->ErrorOutput();
    }

    /// lumen with a script, the English interface and the player's data folder of the test;
    /// under Xvfb in a window of that size, or without a window system at all.
    std::unique_ptr<RunningProgram> Start(const std::string& script, const std::string& size, bool window) {
        std::vector<std::string> args = {"/usr/bin/env",
                                         "LSAN_OPTIONS=detect_leaks=0",
                                         std::string("SDL_VIDEODRIVER=") + (window ? "x11" : "dummy"),
                                         "SDL_AUDIODRIVER=dummy",
                                         "LC_ALL=C.UTF-8",
                                         "timeout",
                                         "-k",
                                         "5",
                                         "240"};
        if (window) args.insert(args.end(), {"xvfb-run", "-a", "-s", "-screen 0 " + size + "x24"});
        args.insert(
            args.end(),
            {std::string(LUMEN_BIN_DIR) + "/lumen", "--scene", "LMH_Start", "--config", config.string(), "--data-dir",
             player.string(), "--size", size, "--renderer", "software", "--seed", "7", "--input-script",
             (fs::path(LUMEN_TEST_DATA_DIR) / script).string(), "--screenshot-dir", shots.string()});
        return std::make_unique<RunningProgram>(args);
    }

    Json ServerData() {
        const Json settings = ParseJson(ReadFile(player / "settings.json")).value_or(Json::object());
        CommandResult shown = RunCommand({testing::BackendProgram(), "show", "--db", db.string(), "--uid",
                                          std::to_string(settings.value("uid", -1))});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        return ParseJson(shown.out).value_or(Json::object());
    }
    Json Outbox() { return ParseJson(ReadFile(player / "outbox.json")).value_or(Json::object()); }

    TempFolder dir;
    int port = 0;
    fs::path config = dir.path() / "config.json";
    fs::path db = dir.path() / "backend.db";
    fs::path player = dir.path() / "player";
    fs::path shots = dir.path() / "shots";
    std::unique_ptr<BackendProcess> backend;
};

TEST_F(FirstHourTest, ALandscapeFirstRunWithoutAServerAndARewardKeptThroughACrash) {
    using std::chrono::seconds;
    auto first = Start("first-hour.script", "1280x720", true);
    // The connection screen is up and its reconnect button pressed: the server comes up.
    ASSERT_TRUE(first->WaitForOutput("input: line 11: wait seconds 1", seconds(90))) << first->Output();
    EXPECT_NE(first->Output().find("start-up: no game server answers at http://127.0.0.1:"), std::string::npos);
    StartServer();

    // The moon is in sight: the server goes away.
    ASSERT_TRUE(first->WaitForOutput("input: line 33: wait seconds 3", seconds(150))) << first->Output();
    backend->Stop();
    // The achievement the story gave finds no server and waits in the outbox: the program ends
    // there, without a chance to tidy up.
    auto kept = [&] {
        const Json outbox = Outbox();
        for (const Json& entry : outbox.value("entries", Json::array())) {
            if (entry.value("apiLink", "") == "achievementsData.php") return true;
        }
        return false;
    };
    ASSERT_TRUE(first->WaitFor(kept, seconds(60))) << first->Output();
    first->Kill();
    first->Wait(seconds(10));
    const std::string played = first->Output();
    EXPECT_EQ(played.find("timed out after"), std::string::npos) << "the script failed:\n" << played;

    // The fast taps: those that began while the first choice's options settled took nothing
    // (the script then took its own options, which the checks below see in the server data).
    const size_t taps = played.find("input: taps: ");
    ASSERT_NE(taps, std::string::npos) << played;
    int onLines = 0, onOptions = -1;
    std::sscanf(played.c_str() + taps, "input: taps: %d on the lines, %d on the options", &onLines, &onOptions);
    EXPECT_GT(onLines, 5);
    EXPECT_EQ(first->Count("Choice: a press that began before the options settled is not taken"), size_t(onOptions))
        << played;
    // The English interface knows every text of the program, also before the server was there.
    for (const std::string_view key : ProgramTexts::All()) {
        EXPECT_EQ(played.find("Потерян ключ " + std::string(key) + "\n"), std::string::npos) << key;
    }
    const Json entries = Outbox().value("entries", Json::array());
    ASSERT_EQ(entries.size(), 1u) << entries.dump();
    EXPECT_EQ(entries[0].value("request", ""), "GetAchievement");
    EXPECT_EQ(Element(Field(entries[0], "form"), 0), Json::array({"achivID", std::to_string(kMoonAchievement)}));

    // The next start: the remembered server is away at first, then back.
    auto second = Start("first-hour-return.script", "540x960", false);
    ASSERT_TRUE(second->WaitForOutput("input: line 6: wait seconds 0.5", seconds(60))) << second->Output();
    StartServer();
    ASSERT_EQ(second->Wait(seconds(120)), 0) << second->Output();
    const std::string returned = second->Output();
    EXPECT_NE(returned.find("outbox: GetAchievement kept at "), std::string::npos) << returned;
    EXPECT_TRUE(Outbox().value("entries", Json::array()).empty()) << Outbox().dump();

    // On the server: the pie bought once, the moon credited once.
    const Json server = ServerData();
    EXPECT_EQ(Field(server, "achievements"), Json::array({kMoonAchievement})) << server.dump();
    EXPECT_EQ(server.value("moneyOnAccount", -1), kCoinsAfterPieAndMoon) << server.dump();
    EXPECT_EQ(Field(server, "paidChoicesMade"), Json::array({101})) << server.dump();

    // The connection screen (the loading screen behind it) and the stage between bars, against
    // the stored pictures.
    e2e::CompareShotsWithReferences(shots, {"connection", "landscape-dialogue", "landscape-choice"}, 1280, 720);
}

TEST_F(FirstHourTest, WithoutAServerTheConnectionScreensSecondButtonEndsTheProgram) {
    auto run = Start("quit-while-offline.script", "540x960", false);
    EXPECT_EQ(run->Wait(std::chrono::seconds(60)), 0) << run->Output();
    EXPECT_NE(run->Output().find("input: line 4: tap-button connectionScreen/secondButton"), std::string::npos);
    EXPECT_EQ(run->Output().find("input: line 5:"), std::string::npos) << "the button did not end the program";
}

}  // namespace
}  // namespace lumen
