// One script open in the editor: its text, its version, where its lines start, and the
// editor's positions (line and column in UTF-16 code units, or bytes when the editor agreed
// to UTF-8) turned into byte offsets and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumen {

enum class PositionEncoding { Utf16, Utf8 };

struct LspPosition {
    int64_t line = 0;
    int64_t character = 0;
};

struct LspRange {
    LspPosition start;
    LspPosition end;
};

class LspDocument {
public:
    LspDocument(std::string uri, int64_t version, std::string text);

    const std::string& uri() const { return uri_; }
    int64_t version() const { return version_; }
    const std::string& text() const { return text_; }
    size_t LineCount() const { return lineStarts_.size(); }
    /// Line `i` (from 0) without its line feed (a carriage return before it stays out too).
    std::string_view Line(size_t i) const;

    /// The byte offset of a position; positions past the end of a line or of the text are
    /// clamped, as the protocol asks.
    size_t Offset(const LspPosition& position, PositionEncoding encoding) const;
    /// The position of byte `column` of line `line`.
    LspPosition PositionAt(size_t line, size_t column, PositionEncoding encoding) const;

    /// Replaces a range with `text` (an incremental change).
    void Replace(const LspRange& range, std::string_view text, PositionEncoding encoding);
    /// Replaces the whole text.
    void SetText(std::string text);
    void SetVersion(int64_t version) { version_ = version; }

    /// Columns of `line` counted in the encoding's units up to byte `column`.
    static int64_t Units(std::string_view line, size_t column, PositionEncoding encoding);
    /// The byte of `line` at `units` of the encoding (clamped to the line).
    static size_t ByteOf(std::string_view line, int64_t units, PositionEncoding encoding);

private:
    void IndexLines(size_t fromLine);

    std::string uri_;
    int64_t version_ = 0;
    std::string text_;
    std::vector<size_t> lineStarts_;
};

}  // namespace lumen
