/*
 * Runs the language server as a sub-command: one loop polls standard input, feeds the bytes to an
 * LspReader, and passes the messages it cuts out to an LspServer, which answers through Write on
 * standard output. The poll timeout comes from the server's next pending check, so input and
 * delayed checks take turns in the same loop. Complaints go to standard error, because standard
 * output carries the protocol.
 */
#include "lsp_command.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <poll.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include "lsp_server.h"
#include "lsp_transport.h"

namespace lumen {
namespace {

// Steady rather than wall time: due times are compared with later values of this, and a clock set
// back would hold checks up.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void Write(const Json& message) {
    // Text that is not valid UTF-8 would make a strict dump throw; replace puts U+FFFD there
    // instead.
    const std::string text = LspFrameText(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

LspCommand::LspCommand(CLI::App& app) {
    command_ = app.add_subcommand(
        "lsp",
        "Serve the language server protocol on standard input and output (JSON-RPC 2.0 with Content-Length "
        "headers), for editors: diagnostics of check on open and as you type, go to a section, find and rename "
        "sections and variables, the sections of a script, completion of sections, variables, characters and tags, "
        "hover on tags.");
    // CLI11 writes the parsed values into these members, so the object must stay in place until
    // parsing is done.
    command_->add_option("--debounce-ms", debounceMs_, "quiet after a change before the script is checked again")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    command_->add_option("--heroes", heroes_, "the story's heroes.json (default: the one beside text/)");
}

bool LspCommand::Chosen() const { return command_ && command_->parsed(); }

int LspCommand::Run() {
    LspServer::Options options;
    options.debounceSeconds = debounceMs_ / 1000.0;
    options.heroes = heroes_;
    LspServer server(Write, options);
    LspReader reader;
    char buffer[64 * 1024];
    bool open = true;
    while (open && !server.exitRequested()) {
        // Wait for input, or until the next debounced check is due.
        int timeout = -1;
        // Rounded up, so that poll does not wake just short of the due time: 12.3 ms left gives
        // 13. An overdue check gives 0, and -1 waits without limit.
        if (std::optional<double> due = server.NextDue())
            timeout = int(std::ceil(std::max(0.0, *due - Now()) * 1000.0));
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&in, 1, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // Messages already complete in the reader are still handled below before the loop
                // ends.
                open = false;
            } else {
                reader.Feed(std::string_view(buffer, size_t(n)));
            }
        }
        while (std::optional<LspFrame> frame = reader.Next()) {
            if (frame->kind != LspFrame::Kind::Message) {
                std::cerr << "lumen-story lsp: " << frame->body << '\n';
                server.HandleUnreadable(frame->body);
                continue;
            }
            std::optional<Json> message = ParseJson(frame->body);
            if (!message) {
                server.HandleUnreadable("the message is not JSON");
                continue;
            }
            server.Handle(*message, Now());
            if (server.exitRequested()) break;
        }
        // After the messages, so a change that has just arrived first moves its check back.
        server.RunDue(Now());
    }
    return server.exitCode();
}

}  // namespace lumen
