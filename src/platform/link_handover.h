// Hands a link (a sign-in's return address) from a second start of the program to the one that
// runs: a local stream socket in the data folder, reachable by the same user only. The running
// program listens and polls once per frame; `lumen --open-url URL` sends and ends.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace lumen {

class LinkHandoverListener {
public:
    /// The longest link taken; a longer one is refused unread beyond this.
    static constexpr size_t kMaxLinkBytes = 4096;
    /// The socket's name in the data folder.
    static constexpr const char* kSocketName = "lumen-links.sock";

    LinkHandoverListener() = default;
    ~LinkHandoverListener();
    LinkHandoverListener(const LinkHandoverListener&) = delete;
    LinkHandoverListener& operator=(const LinkHandoverListener&) = delete;

    /// Listens at `socketPath` (owner-only). A socket left by a program that ended is
    /// replaced; one with a live listener behind it is an error.
    Status Start(const std::filesystem::path& socketPath);
    void Stop();
    bool Listening() const { return fd_ >= 0; }

    /// The links sent since the last call (never blocks). Senders of another user, and links
    /// longer than kMaxLinkBytes, are dropped with a warning.
    std::vector<std::string> Poll();

    static std::filesystem::path SocketPath(const std::filesystem::path& dataFolder) {
        return dataFolder / kSocketName;
    }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

/// Sends one link to the listener at `socketPath`; an error when none listens there.
Status SendLinkToRunningProgram(const std::filesystem::path& socketPath, const std::string& link);

}  // namespace lumen
