/*
 * Starts the server with two pipes as its standard input and output, then exchanges messages over
 * them. Send frames a message and SendRaw writes it; Read collects bytes in buffer_ and cuts off
 * one whole message at a time. ReadUntil reads on until a condition holds, and Answer and
 * Diagnostics supply such conditions. Finish closes the input to let the server end by itself; the
 * destructor kills it if it is still there.
 */
#include "lsp_client.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumen::test {
namespace {

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

LspClient::LspClient(std::vector<std::string> arguments) {
    int toChild[2], fromChild[2];
    // Without O_CLOEXEC the child would also hold the writing end of its own input, and would not
    // see it end when the test closes it. The copies made by dup2 do not carry the flag and stay
    // open.
    if (::pipe2(toChild, O_CLOEXEC) != 0) return;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return;
    }
    const std::string program = (std::filesystem::path(LUMEN_BIN_DIR) / "lumen-story").string();
    std::vector<std::string> args = {program, "lsp"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    // A server that ends early must not end the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

LspClient::~LspClient() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
}

void LspClient::SendRaw(const std::string& bytes) {
    size_t sent = 0;
    while (in_ >= 0 && sent < bytes.size()) {
        const ssize_t n = ::write(in_, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

void LspClient::Send(const Json& message) {
    // The header counts bytes, not characters, and size() of the UTF-8 text gives just that.
    const std::string body = message.dump();
    SendRaw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

int64_t LspClient::Request(const std::string& method, const Json& params) {
    const int64_t id = nextId_++;
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    return id;
}

void LspClient::Notify(const std::string& method, const Json& params) {
    Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

std::optional<Json> LspClient::Read(double seconds) {
    const double deadline = Seconds() + seconds;
    while (true) {
        const size_t end = buffer_.find("\r\n\r\n");
        if (end != std::string::npos) {
            // For "Content-Length: 52" end is 18, so the message is complete at 18 + 4 + 52 = 74
            // bytes. The number is read after the first ':', so Content-Length has to be the first
            // header.
            const size_t length = std::stoul(buffer_.substr(buffer_.find(':') + 1, end));
            if (buffer_.size() >= end + 4 + length) {
                std::optional<Json> message = ParseJson(buffer_.substr(end + 4, length));
                // One read may bring several messages; what is left stays for the next call.
                buffer_.erase(0, end + 4 + length);
                return message;
            }
        }
        const double left = deadline - Seconds();
        if (left <= 0 || out_ < 0) return std::nullopt;
        pollfd fd{out_, POLLIN, 0};
        // Adding one rounds up, so the last fraction of a millisecond is waited out instead of
        // spinning.
        if (::poll(&fd, 1, int(left * 1000) + 1) <= 0) continue;
        char chunk[65536];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0) return std::nullopt;
        buffer_.append(chunk, size_t(n));
    }
}

std::optional<Json> LspClient::ReadUntil(const std::function<bool(const Json&)>& wanted, double seconds) {
    const double deadline = Seconds() + seconds;
    while (Seconds() < deadline) {
        std::optional<Json> message = Read(deadline - Seconds());
        if (!message) return std::nullopt;
        if (wanted(*message)) return message;
        skipped.push_back(std::move(*message));
    }
    return std::nullopt;
}

std::optional<Json> LspClient::Answer(int64_t id) {
    // A request from the server has an id too, possibly the same one, but it also has a method.
    return ReadUntil([id](const Json& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); });
}

std::optional<Json> LspClient::Diagnostics(const std::string& uri) {
    return ReadUntil([&uri](const Json& m) {
        return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"].value("uri", "") == uri;
    });
}

int LspClient::Finish(double seconds) {
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
    const double deadline = Seconds() + seconds;
    while (pid_ > 0 && Seconds() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Once waited for, the process id may be reused; clearing it keeps the destructor from
            // killing another process.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // Drain what it still writes, so that it never blocks on a full pipe.
        pollfd fd{out_, POLLIN, 0};
        if (::poll(&fd, 1, 50) > 0) {
            char chunk[65536];
            if (::read(out_, chunk, sizeof chunk) <= 0) {
                ::waitpid(pid_, &status, 0);
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
    }
    // When time has run out pid_ is kept, so the destructor still ends the server.
    return -1;
}

}  // namespace lumen::test
