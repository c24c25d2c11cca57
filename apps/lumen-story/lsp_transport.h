// The language server protocol's framing: "Content-Length: N" headers, an empty line, then N
// bytes of JSON. Bytes are fed as they arrive; whole messages come out. A message longer than
// the limit, or headers that cannot be read, are reported and skipped up to the next header,
// so a faulty client never makes the server hold gigabytes or stop.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumen {

struct LspFrame {
    enum class Kind { Message, TooLarge, BadHeader } kind = Kind::Message;
    /// The message's bytes (Message), or what was wrong (the others).
    std::string body;
};

class LspReader {
public:
    explicit LspReader(size_t maxMessageBytes = size_t(64) << 20);

    void Feed(std::string_view bytes);
    /// The next frame, once it is whole.
    std::optional<LspFrame> Next();
    /// Bytes held that belong to no whole message yet.
    size_t Pending() const { return buffer_.size() - start_; }

private:
    /// Drops what comes before the next "Content-Length:".
    bool Resynchronize();
    void Compact();

    size_t max_;
    std::string buffer_;
    size_t start_ = 0;
    bool skipping_ = false;
};

/// One message with its header.
std::string LspFrameText(std::string_view json);

}  // namespace lumen
