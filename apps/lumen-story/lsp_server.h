// The language server's logic, apart from how messages travel: the JSON-RPC requests and
// notifications of an editor, the open scripts, diagnostics from the writers' check (debounced
// after changes), and the answers for going to a section, finding and renaming sections and
// variables, the sections of a script, completion and hover. Messages go out through `send`.
#pragma once

// [SECTION] protocol  [SECTION] the server

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lsp_document.h"
#include "platform/json_record.h"
#include "script_index.h"

namespace lumen {

// [SECTION] protocol

/// JSON-RPC 2.0 and the language server protocol's error codes.
enum class RpcError : int32_t {
    ParseError = -32700,
    InvalidRequest = -32600,
    MethodNotFound = -32601,
    InvalidParams = -32602,
    InternalError = -32603,
    ServerNotInitialized = -32002,
    RequestFailed = -32803,
};

/// A response that reports an error; `id` is null when the request could not be read.
Json RpcErrorResponse(const Json& id, RpcError code, const std::string& message);

// [SECTION] the server

class LspServer {
public:
    struct Options {
        /// Seconds of quiet after a change before the script is checked again.
        double debounceSeconds = 0.15;
        /// The story's heroes.json; by default the one beside the script's text/ folder.
        std::filesystem::path heroes;
    };

    LspServer(std::function<void(const Json&)> send, Options options);
    explicit LspServer(std::function<void(const Json&)> send);
    ~LspServer();

    /// One message as read; `now` in seconds of a steady clock.
    void Handle(const Json& message, double now);
    /// The text of a message that is not JSON at all.
    void HandleUnreadable(const std::string& why);
    /// When the next debounced check is due; none when nothing waits.
    std::optional<double> NextDue() const;
    /// Runs the checks that are due.
    void RunDue(double now);

    bool exitRequested() const { return exitRequested_; }
    /// The exit code the protocol asks for: 0 after shutdown, 1 when exit came without it.
    int exitCode() const { return shutdown_ ? 0 : 1; }
    PositionEncoding encoding() const { return encoding_; }

private:
    struct Open;
    struct Heroes;

    void Request(const Json& id, const std::string& method, const Json& params);
    void Notification(const std::string& method, const Json& params, double now);
    Json Initialize(const Json& params);

    void DidOpen(const Json& params);
    void DidChange(const Json& params, double now);
    void DidClose(const Json& params);
    void Publish(Open& open);

    Json Definition(Open& open, const LspPosition& at);
    Json References(Open& open, const LspPosition& at, bool withDeclaration);
    Json Symbols(Open& open);
    Json Completion(Open& open, const LspPosition& at);
    Json Hover(Open& open, const LspPosition& at);
    Json PrepareRename(Open& open, const LspPosition& at);
    /// The edit, or an error response's code and message.
    Json Rename(Open& open, const LspPosition& at, const std::string& newName, RpcError& error, std::string& why);

    Open* Find(const Json& params);
    const ScriptIndex& Index(Open& open);
    const Heroes* HeroesOf(const Open& open);
    Json Range(const Open& open, const ScriptSpan& span) const;
    Json Location(const Open& open, const ScriptSpan& span) const;

    std::function<void(const Json&)> send_;
    Options options_;
    PositionEncoding encoding_ = PositionEncoding::Utf16;
    bool initialized_ = false;
    bool shutdown_ = false;
    bool exitRequested_ = false;
    std::map<std::string, std::unique_ptr<Open>> open_;
    std::map<std::filesystem::path, std::unique_ptr<Heroes>> heroes_;
};

}  // namespace lumen
