// Links from outside: the checks every link passes before it reaches the sign-in, and the
// hand-over from a second start of the program (`lumen --open-url`) to the one that listens,
// between two real processes over the socket in the data folder.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "account/user_data_manager.h"
#include "deep_link_receiver.h"
#include "platform/headless/headless_app.h"
#include "platform/link_handover.h"
#include "platform/ui/engine.h"
#include "platform/ui/scene_registry.h"
#include "server/link_manager.h"
#include "server/o_auth.h"
#include "test_files.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

using testing::TempFolder;

/// Runs the program with the link; its exit status and what it printed.
std::pair<int, std::string> OpenUrl(const fs::path& dataFolder, const std::string& link) {
    std::string command =
        std::string(LUMEN_BIN_DIR) + "/lumen --data-dir '" + dataFolder.string() + "' --open-url '" + link + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof(buffer), pipe)) out += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

/// The configured servers for the time of a test.
struct KnownServers {
    explicit KnownServers(std::vector<std::string> links) : before(LinkManager::possibleServerLinks) {
        LinkManager::possibleServerLinks = std::move(links);
    }
    ~KnownServers() { LinkManager::possibleServerLinks = before; }
    std::vector<std::string> before;
};

TEST(DeepLinks, OnlyASignInReturnOrAMoveToOneOfOurServersIsTaken) {
    KnownServers servers({"https://primary.example", "https://global.example"});
    struct Case {
        std::string link;
        bool taken;
    };
    const Case cases[] = {
        // A move to another of our servers.
        {"lumen://server?link=https%3A%2F%2Fglobal.example", true},
        {"lumen://server?link=https://primary.example", true},
        {"lumen://server?link=https://evil.example", false},            // not one of ours
        {"lumen://server?link=https://global.example/", false},         // not exactly
        {"lumen://server?link=", false},                                // no server
        {"lumen://server?link=https://global.example%zz", false},       // not readable
        {"lumen://server?links=https://global.example", false},         // no "link": unknown host
        {"https://global.example?link=https://global.example", false},  // not a lumen: link
        {"not a url, link=https://global.example", false},
        {"lumen://oauth?id=1&type=vk&link=https://global.example", false},  // both at once
        {"lumen://server?link=https://global.example&pad=" + std::string(100 * 1024, 'a'), false},
        // A sign-in's return.
        {"lumen://oauth?id=abc.def&type=vk", true},
        {"LUMEN://OAuth?type=gplay&id=x", true},
        {"lumen://oauth?type=vk", false},              // no id
        {"lumen://oauth?id=&type=vk", false},          // empty id
        {"lumen://oauth?id=1&type=apple", false},      // not a page's kind
        {"lumen://oauth?id=1", false},                 // no type
        {"lumen://evil.example?id=1&type=vk", false},  // another host
        {"https://oauth?id=1&type=vk", false},         // another scheme
        {"lumen://oauth?id=1\n&type=vk", false},       // control characters
        {"lumen://oauth?id=" + std::string(100 * 1024, 'a') + "&type=vk", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!DeepLinkReceiver::Refusal(c.link).has_value(), c.taken) << c.link.substr(0, 60);
    }
}

TEST(DeepLinks, ALinkWaitsUntilTheMenuIsUpWithThePlayersData) {
    HeadlessApp app;
    RegisterScene("LinksTestStory", [](Scene&) {});
    RegisterScene("Menu", [](Scene&) {});
    std::vector<std::string> delivered;
    const SubscriptionId listening =
        DeepLinks::Activated().Subscribe([&](const std::string& link) { delivered.push_back(link); });
    auto& receiver = app.GetEngine().Persistent().Add<DeepLinkReceiver>(app.GetEngine());

    // Start-up or a story: the link waits.
    app.LoadScene("LinksTestStory");
    EXPECT_FALSE(receiver.Accept("lumen://oauth?id=&type=vk"));
    EXPECT_TRUE(receiver.Accept("lumen://oauth?id=T1&type=vk"));
    app.Step(0.1);
    app.LoadScene("Menu");
    app.Step(0.1);
    EXPECT_TRUE(delivered.empty()) << "no player data yet";
    {
        UserDataManager owner;
        app.Step(0.1);
        EXPECT_EQ(delivered, std::vector<std::string>{"lumen://oauth?id=T1&type=vk"});
        app.Step(0.1);
        EXPECT_EQ(delivered.size(), 1u) << "delivered once";
    }
    DeepLinks::Activated().Unsubscribe(listening);
    app.Scenes().UnloadAll();
    UnregisterScene("LinksTestStory");
    UnregisterScene("Menu");
}

TEST(DeepLinks, ASecondStartHandsItsLinkToTheListeningProgram) {
    TempFolder dir;
    LinkHandoverListener listener;
    ASSERT_TRUE(listener.Start(LinkHandoverListener::SocketPath(dir.path())));
    struct stat info {};
    ASSERT_EQ(stat(LinkHandoverListener::SocketPath(dir.path()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << "the socket is for its owner only";

    const std::string link = "lumen://oauth?id=token%2B1&type=vk";
    auto [status, out] = OpenUrl(dir.path(), link);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("went to the running program"), std::string::npos) << out;
    EXPECT_EQ(listener.Poll(), std::vector<std::string>{link});
    EXPECT_TRUE(listener.Poll().empty());

    // Too long: refused by the listener, nothing delivered.
    EXPECT_FALSE(SendLinkToRunningProgram(LinkHandoverListener::SocketPath(dir.path()),
                                          std::string(LinkHandoverListener::kMaxLinkBytes + 1, 'x')));
    EXPECT_TRUE(listener.Poll().empty());

    // Another listener on the same folder is refused while this one lives; once it is gone, the
    // socket file left behind is taken over.
    LinkHandoverListener second;
    EXPECT_FALSE(second.Start(LinkHandoverListener::SocketPath(dir.path())));
    listener.Stop();
    EXPECT_FALSE(SendLinkToRunningProgram(LinkHandoverListener::SocketPath(dir.path()), link));
}

TEST(DeepLinks, TheRunningProgramHandsAServerMoveFromASecondStartToTheOwner) {
    KnownServers servers({"https://primary.example", "https://global.example"});
    TempFolder dir;
    HeadlessApp app;
    RegisterScene("Menu", [](Scene&) {});
    auto& receiver = app.GetEngine().Persistent().Add<DeepLinkReceiver>(app.GetEngine());
    receiver.Listen(dir.path());
    app.LoadScene("Menu");
    std::vector<std::string> movedTo;
    {
        UserDataManager::Services services;
        services.setLink = [&](const std::string& link) { movedTo.push_back(link); };
        UserDataManager owner(services);

        // Another server than ours: the second start hands it over, the receiver refuses it.
        auto [status, out] = OpenUrl(dir.path(), "lumen://server?link=https%3A%2F%2Fevil.example");
        EXPECT_EQ(status, 0) << out;
        auto [status2, out2] = OpenUrl(dir.path(), "lumen://server?link=https%3A%2F%2Fglobal.example");
        EXPECT_EQ(status2, 0) << out2;
        EXPECT_NE(out2.find("went to the running program"), std::string::npos) << out2;
        // Both links are in the socket once the second starts have ended; a frame reads them.
        for (int frame = 0; frame < 5 && movedTo.empty(); ++frame) app.Step(0.1);
        EXPECT_EQ(movedTo, std::vector<std::string>{"https://global.example"});
        EXPECT_EQ(receiver.Pending(), 0u);
    }
    receiver.Close();
    app.Scenes().UnloadAll();
    UnregisterScene("Menu");
}

TEST(DeepLinks, ASocketLeftByAProgramThatEndedIsReplaced) {
    TempFolder dir;
    const fs::path path = LinkHandoverListener::SocketPath(dir.path());
    // Bound and closed without removing its file, as after a crash.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
    ASSERT_TRUE(fs::exists(path));

    LinkHandoverListener listener;
    ASSERT_TRUE(listener.Start(path));
    ASSERT_TRUE(SendLinkToRunningProgram(path, "lumen://oauth?id=1&type=vk"));
    EXPECT_EQ(listener.Poll(), std::vector<std::string>{"lumen://oauth?id=1&type=vk"});
}

}  // namespace
}  // namespace lumen
