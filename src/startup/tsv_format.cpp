#include "startup/tsv_format.h"

#include <cstdint>

namespace lumen {
namespace {

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Length of a Unicode white-space character encoded at text[pos] (0 when there is none).
size_t UnicodeSpaceAt(std::string_view text, size_t pos) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    if (pos < text.size() && IsAsciiSpace(text[pos])) return 1;
    if (pos + 1 < text.size() && byte(pos) == 0xC2 && (byte(pos + 1) == 0x85 || byte(pos + 1) == 0xA0)) return 2;
    if (pos + 2 < text.size()) {
        uint8_t a = byte(pos), b = byte(pos + 1), c = byte(pos + 2);
        if (a == 0xE1 && b == 0x9A && c == 0x80) return 3;  // U+1680
        if (a == 0xE2 && b == 0x80 && ((c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF))
            return 3;                                       // U+2000..200A, 2028, 2029, 202F
        if (a == 0xE2 && b == 0x81 && c == 0x9F) return 3;  // U+205F
        if (a == 0xE3 && b == 0x80 && c == 0x80) return 3;  // U+3000
    }
    return 0;
}

// Length of a Unicode white-space character that ends at text[end - 1] (0 when there is none).
size_t UnicodeSpaceBefore(std::string_view text, size_t begin, size_t end) {
    for (size_t len = 1; len <= 3 && len <= end - begin; ++len) {
        if (UnicodeSpaceAt(text, end - len) == len) return len;
    }
    return 0;
}

}  // namespace

std::vector<std::string> TsvFormat::SplitLines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return lines;
}

std::vector<std::string> TsvFormat::SplitCells(std::string_view line) {
    std::vector<std::string> cells;
    size_t pos = 0;
    while (true) {
        if (pos < line.size() && line[pos] == '"') {
            // Try the quoted form; fall back to the cell as written when it is not well formed.
            std::string value;
            size_t i = pos + 1;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += line[i++];
            }
            if (closed) {
                size_t j = i;
                while (j < line.size() && line[j] != '\t' && IsAsciiSpace(line[j])) ++j;
                if (j == line.size() || line[j] == '\t') {
                    cells.push_back(std::move(value));
                    if (j == line.size()) return cells;
                    pos = j + 1;
                    continue;
                }
            }
        }
        size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) {
            cells.emplace_back(line.substr(pos));
            return cells;
        }
        cells.emplace_back(line.substr(pos, tab - pos));
        pos = tab + 1;
    }
}

std::string TsvFormat::EscapeField(std::string_view input) {
    // A carriage return is quoted too: at the end of a line it would be taken for the line end
    // of another platform and cut.
    if (input.find_first_of("\t\"\r") == std::string_view::npos) return std::string(input);
    std::string out = "\"";
    for (char c : input) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string TsvFormat::TrimCell(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e) {
        size_t n = UnicodeSpaceAt(text.substr(0, e), b);
        if (n == 0) break;
        b += n;
    }
    while (e > b) {
        size_t n = UnicodeSpaceBefore(text, b, e);
        if (n == 0) break;
        e -= n;
    }
    return std::string(text.substr(b, e - b));
}

}  // namespace lumen
