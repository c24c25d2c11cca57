/*
 * Turns a stream of bytes into message frames and puts the header on outgoing ones. Fed bytes
 * collect in one buffer, and a start offset marks how far it has been consumed. Each call for the
 * next frame parses from that offset and gives at most one frame, so after a feed it is called
 * until it returns nothing. After a bad or oversized header a skipping flag, kept between calls,
 * makes the reader search for the next length header before it parses again.
 */
#include "lsp_transport.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace lumen {
namespace {

constexpr size_t kMaxHeaderBytes = 8 * 1024;
constexpr std::string_view kLengthHeader = "content-length:";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The cast matters because tolower is undefined for negative char values. Only `text` is
        // lowered, so `prefix` must be lower case already.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

LspReader::LspReader(size_t maxMessageBytes) : max_(maxMessageBytes) {}

void LspReader::Feed(std::string_view bytes) { buffer_.append(bytes); }

void LspReader::Compact() {
    // Consumed bytes are erased only when nothing is left or more than 64 KB have piled up, so a
    // small message does not move the whole rest of the buffer.
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > (size_t(64) << 10)) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
}

bool LspReader::Resynchronize() {
    const std::string_view text(buffer_);
    for (size_t at = start_; at < text.size(); ++at) {
        // A body is followed at once by the next header, so the header may start anywhere.
        if (StartsWithNoCase(text.substr(at), kLengthHeader)) {
            start_ = at;
            skipping_ = false;
            return true;
        }
    }
    // Keep what could be the beginning of a header cut in two.
    start_ = std::max(start_, buffer_.size() > kLengthHeader.size() ? buffer_.size() - kLengthHeader.size() : 0);
    Compact();
    return false;
}

std::optional<LspFrame> LspReader::Next() {
    if (skipping_ && !Resynchronize()) return std::nullopt;
    const std::string_view text = std::string_view(buffer_).substr(start_);
    // Headers end at an empty line (CRLF as the protocol says; a bare LF is taken too).
    size_t end = text.find("\r\n\r\n");
    size_t endLength = 4;
    if (const size_t lf = text.find("\n\n");
        lf != std::string_view::npos && (end == std::string_view::npos || lf < end)) {
        end = lf;
        endLength = 2;
    }
    if (end == std::string_view::npos) {
        if (text.size() <= kMaxHeaderBytes) return std::nullopt;
        skipping_ = true;
        // One byte on, or the search would find the same header again and report it without end.
        start_ += 1;
        return LspFrame{LspFrame::Kind::BadHeader, "headers longer than 8 KB"};
    }
    std::optional<uint64_t> length;
    std::string_view headers = text.substr(0, end);
    while (!headers.empty()) {
        const size_t eol = headers.find('\n');
        const std::string_view line = Trim(headers.substr(0, eol));
        headers = eol == std::string_view::npos ? std::string_view() : headers.substr(eol + 1);
        if (!StartsWithNoCase(line, kLengthHeader)) continue;
        const std::string_view value = Trim(line.substr(kLengthHeader.size()));
        uint64_t n = 0;
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The whole value must be digits: "12x" stops early at ptr, while an empty or overflowing
        // value sets ec.
        if (ec != std::errc() || ptr != value.data() + value.size()) {
            skipping_ = true;
            start_ += end + endLength;
            return LspFrame{LspFrame::Kind::BadHeader, "Content-Length is not a number: '" + std::string(value) + "'"};
        }
        length = n;
    }
    if (!length) {
        skipping_ = true;
        start_ += end + endLength;
        return LspFrame{LspFrame::Kind::BadHeader, "a message without Content-Length"};
    }
    // Tested before waiting for the body, so an oversized one is never gathered in the buffer.
    if (*length > max_) {
        skipping_ = true;
        start_ += end + endLength;
        return LspFrame{LspFrame::Kind::TooLarge, "a message of " + std::to_string(*length) +
                                                      " bytes is more than the " + std::to_string(max_) +
                                                      " this server reads; it is skipped"};
    }
    const size_t bodyAt = end + endLength;
    // Nothing is consumed yet, so the next call parses the same headers again. For
    // "Content-Length: 2", CRLF twice and "{}", end is 17, bodyAt 21, and the offset then moves by
    // 23.
    if (text.size() - bodyAt < *length) return std::nullopt;
    LspFrame frame{LspFrame::Kind::Message, std::string(text.substr(bodyAt, size_t(*length)))};
    start_ += bodyAt + size_t(*length);
    Compact();
    return frame;
}

std::string LspFrameText(std::string_view json) {
    // The length counts bytes, not characters, as the reader does.
    std::string out = "Content-Length: " + std::to_string(json.size()) + "\r\n\r\n";
    out.append(json);
    return out;
}

}  // namespace lumen
