// `lumen-story lsp` as a child process, spoken to as an editor speaks to it: framed JSON-RPC on
// its standard input, answers read from its standard output. Reads wait for the answer; the
// deadline only keeps a hung server from hanging the suite.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/json_record.h"

namespace lumen::test {

class LspClient {
public:
    explicit LspClient(std::vector<std::string> arguments = {});
    ~LspClient();
    LspClient(const LspClient&) = delete;
    LspClient& operator=(const LspClient&) = delete;

    bool Running() const { return pid_ > 0; }
    /// Raw bytes, framing and all.
    void SendRaw(const std::string& bytes);
    void Send(const Json& message);
    /// A request with the next id; returns that id.
    int64_t Request(const std::string& method, const Json& params);
    void Notify(const std::string& method, const Json& params);
    /// The next message; none when the server closed its output or the deadline passed.
    std::optional<Json> Read(double seconds = 60.0);
    /// Messages until one for which `wanted` holds (those before it are kept in `skipped`).
    std::optional<Json> ReadUntil(const std::function<bool(const Json&)>& wanted, double seconds = 60.0);
    /// The answer to request `id`.
    std::optional<Json> Answer(int64_t id);
    /// The next diagnostics published for `uri`.
    std::optional<Json> Diagnostics(const std::string& uri);
    /// Closes its input and waits for it to end; its exit code (-1 when it did not end well).
    int Finish(double seconds = 60.0);

    std::vector<Json> skipped;

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int64_t nextId_ = 1;
    std::string buffer_;
};

}  // namespace lumen::test
