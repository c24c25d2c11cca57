// The cell format of translation sheets: lines at line feeds, cells at tabs, and the quoting
// that the sheet builder writes (a cell holding a tab, a double quote or a carriage return goes
// between double quotes with inner quotes doubled), so every key reads back as the text it was
// made from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumen {

class TsvFormat {
public:
    /// Splits a sheet at line feeds; a UTF-8 byte-order mark at the start is dropped. A final
    /// line feed does not make an extra empty line.
    static std::vector<std::string> SplitLines(std::string_view text);

    /// Splits one line into cells. A cell that begins with a double quote and is closed by a
    /// quote before the next tab (or the line's end, white space allowed between) is unquoted;
    /// any other cell, an unclosed quoted one included, is taken as written up to the next tab.
    static std::vector<std::string> SplitCells(std::string_view line);

    /// The builder's escaping: a text holding a tab, a double quote or a carriage return goes
    /// between double quotes with every inner quote doubled; anything else is returned unchanged.
    static std::string EscapeField(std::string_view input);

    /// Removes white space (ASCII and the Unicode spaces) from both ends.
    static std::string TrimCell(std::string_view text);
};

}  // namespace lumen
