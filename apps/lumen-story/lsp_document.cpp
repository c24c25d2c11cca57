/*
 * Keeps the text of a script together with the byte offset at which each line starts, and converts
 * between the editor's positions and byte offsets. Offset and PositionAt find the line through
 * that table and leave the column to ByteOf and Units. The table must match the text, so Replace
 * and SetText rebuild it, Replace just from the changed line on.
 */
#include "lsp_document.h"

#include <algorithm>

namespace lumen {
namespace {

// Bytes of the UTF-8 sequence that begins with `lead` (1 for a stray continuation byte).
size_t SequenceLength(unsigned char lead) {
    // The top bits of the lead byte tell the length: 0xC3 & 0xE0 is 0xC0, so 2 bytes.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

LspDocument::LspDocument(std::string uri, int64_t version, std::string text)
    : uri_(std::move(uri)), version_(version), text_(std::move(text)) {
    IndexLines(0);
}

void LspDocument::IndexLines(size_t fromLine) {
    // Lines before `fromLine` start where they did.
    fromLine = std::min(fromLine, lineStarts_.size());
    // The last start kept is where the search resumes: with starts 0, 2, 4 and fromLine 2, the
    // starts 0 and 2 stay and the scan goes on from byte 2. There is always at least one line,
    // even in an empty text.
    lineStarts_.resize(fromLine);
    size_t at = fromLine == 0 ? 0 : lineStarts_.back();
    if (fromLine == 0) lineStarts_.push_back(0);
    for (size_t i = text_.find('\n', at); i != std::string::npos; i = text_.find('\n', i + 1))
        lineStarts_.push_back(i + 1);
}

std::string_view LspDocument::Line(size_t i) const {
    if (i >= lineStarts_.size()) return {};
    const size_t start = lineStarts_[i];
    size_t end = i + 1 < lineStarts_.size() ? lineStarts_[i + 1] - 1 : text_.size();
    if (end > start && text_[end - 1] == '\r') --end;
    return std::string_view(text_).substr(start, end - start);
}

int64_t LspDocument::Units(std::string_view line, size_t column, PositionEncoding encoding) {
    column = std::min(column, line.size());
    if (encoding == PositionEncoding::Utf8) return int64_t(column);
    int64_t units = 0;
    for (size_t i = 0; i < column;) {
        const size_t n = SequenceLength(static_cast<unsigned char>(line[i]));
        // A character of four UTF-8 bytes takes a surrogate pair, two units, in UTF-16.
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

size_t LspDocument::ByteOf(std::string_view line, int64_t units, PositionEncoding encoding) {
    if (units <= 0) return 0;
    if (encoding == PositionEncoding::Utf8) {
        size_t at = std::min(size_t(units), line.size());
        // Never inside a character.
        while (at > 0 && at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) --at;
        return at;
    }
    size_t i = 0;
    int64_t counted = 0;
    while (i < line.size()) {
        const size_t n = SequenceLength(static_cast<unsigned char>(line[i]));
        const int64_t width = n == 4 ? 2 : 1;
        // A position between the halves of a surrogate pair goes to the front of the character: in
        // an "a" followed by a four-byte character, 2 units give byte 1.
        if (counted + width > units) break;
        counted += width;
        i = std::min(i + n, line.size());
    }
    return i;
}

size_t LspDocument::Offset(const LspPosition& position, PositionEncoding encoding) const {
    if (position.line < 0) return 0;
    if (size_t(position.line) >= lineStarts_.size()) return text_.size();
    const size_t line = size_t(position.line);
    return lineStarts_[line] + ByteOf(Line(line), position.character, encoding);
}

LspPosition LspDocument::PositionAt(size_t line, size_t column, PositionEncoding encoding) const {
    return {int64_t(line), Units(Line(line), column, encoding)};
}

void LspDocument::Replace(const LspRange& range, std::string_view text, PositionEncoding encoding) {
    size_t from = Offset(range.start, encoding);
    size_t to = Offset(range.end, encoding);
    // A range given backwards is taken the other way round.
    if (to < from) std::swap(from, to);
    text_.replace(from, to - from, text);
    // Lines up to the one the change begins on keep their starts.
    const size_t line =
        size_t(std::clamp<int64_t>(std::min(range.start.line, range.end.line), 0, int64_t(lineStarts_.size()) - 1));
    IndexLines(line + 1);
}

void LspDocument::SetText(std::string text) {
    text_ = std::move(text);
    lineStarts_.clear();
    IndexLines(0);
}

}  // namespace lumen
