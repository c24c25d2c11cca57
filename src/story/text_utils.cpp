/*
 * Works on bytes and returns new strings that share nothing with the input. Trimming moves two
 * indexes inward until they meet, and joining split pieces with the same separator gives the text
 * back. ToLowerText is the one helper that decodes UTF-8, sending each non-ASCII code point
 * through the Unicode table.
 */
#include "story/text_utils.h"

#include <charconv>
#include <limits>

#include "platform/utf8.h"
#include "story/unicode_tables.h"

namespace lumen {
namespace {

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string TrimText(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsTrimmed(text[b])) ++b;
    while (e > b && IsTrimmed(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::string TrimChar(std::string_view text, char c) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == c) ++b;
    while (e > b && text[e - 1] == c) --e;
    return std::string(text.substr(b, e - b));
}

std::string TrimEndChar(std::string_view text, char c) {
    size_t e = text.size();
    while (e > 0 && text[e - 1] == c) --e;
    return std::string(text.substr(0, e));
}

std::string SqueezeText(std::string_view text) {
    // Sized for the case where nothing is dropped; n counts the bytes kept and the final resize
    // cuts the rest.
    std::string out(text.size(), '\0');
    size_t n = 0;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') out[n++] = c;
    }
    out.resize(n);
    return out;
}

// Gives one piece more than there are separators, so empty pieces stay: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty piece.
std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string JoinText(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::string ToLowerText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c);
            ++i;
            continue;
        }
        // Decode one UTF-8 sequence; anything malformed is copied byte by byte.
        int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // A length of 0 marks a byte that cannot start a sequence; a sequence cut off by the end
        // of the text fails here too, before its missing bytes are read.
        bool ok = len > 0 && i + len <= text.size();
        uint32_t cp = 0;
        if (ok) {
            // The mask keeps the payload bits of the lead byte. For D0 96 the length is 2, the
            // mask 1F leaves 10, and the loop makes (10 << 6) | 16 = 416, all in hexadecimal.
            cp = c & (0x7F >> len);
            for (int k = 1; k < len; ++k) {
                unsigned char cc = static_cast<unsigned char>(text[i + k]);
                if ((cc & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        // Only one byte is passed over, so a valid letter right after a broken lead byte is still
        // decoded.
        if (!ok) {
            out += char(c);
            ++i;
            continue;
        }
        uint32_t lower = UnicodeLower(cp);
        if (lower == cp)
            out.append(text.substr(i, len));
        else
            AppendUtf8(out, lower);
        i += len;
    }
    return out;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
    auto isWhite = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    size_t b = 0, e = text.size();
    while (b < e && isWhite(text[b])) ++b;
    while (e > b && isWhite(text[e - 1])) --e;
    std::string_view t = text.substr(b, e - b);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit, so a long run of digits cannot overflow the 64-bit value. One
        // above the maximum is let through because -2147483648 has that magnitude.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    // Here the sign decides: "-2147483648" passes, while "2147483648" gives nullopt.
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) return std::nullopt;
    return int32_t(value);
}

}  // namespace lumen
