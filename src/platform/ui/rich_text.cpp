/*
 * Turns marked-up UTF-8 text into a flat list of items, each carrying its complete style. Parse
 * walks the text once: a bracketed piece goes to ApplyTag, which either changes the style stacks,
 * appends an item or refuses the tag, and whatever is refused is decoded one code point at a time
 * as plain text. StripTags runs the same parser and writes the characters and line breaks back
 * out, so both agree on what counts as a tag.
 */
#include "platform/ui/rich_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/utf8.h"

namespace lumen {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Removes one matching pair of quotes; a lone or mismatched quote stays in the value. The result
// is a view into the argument's storage, which must outlive it.
std::string_view Unquote(std::string_view s) {
    s = Trim(s);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
        s = s.substr(1, s.size() - 2);
    }
    return s;
}

/// The value of attribute `name` inside a tag body such as `sprite name="coins" tint=1`.
std::optional<std::string> Attribute(std::string_view body, std::string_view name) {
    // The name is looked up in a lower-case copy, so `name` must be passed in lower case. Values
    // are cut from the untouched body to keep their case; the offsets agree because lowering works
    // byte by byte.
    const std::string lower = Lower(body);
    size_t pos = 0;
    while ((pos = lower.find(name, pos)) != std::string::npos) {
        // A match counts only at the start or after white space: in `sprite filename="a" name="b"`
        // the hit inside "filename" is passed over and the result is b.
        const bool startOk = pos == 0 || std::isspace(static_cast<unsigned char>(lower[pos - 1]));
        size_t eq = pos + name.size();
        while (eq < lower.size() && lower[eq] == ' ') ++eq;
        if (startOk && eq < lower.size() && lower[eq] == '=') {
            size_t v = eq + 1;
            while (v < body.size() && body[v] == ' ') ++v;
            size_t end = v;
            if (v < body.size() && (body[v] == '"' || body[v] == '\'')) {
                const char q = body[v];
                end = body.find(q, v + 1);
                // Without a closing quote the value runs to the end of the tag body.
                if (end == std::string_view::npos) end = body.size();
                return std::string(body.substr(v + 1, end - v - 1));
            }
            while (end < body.size() && !std::isspace(static_cast<unsigned char>(body[end]))) ++end;
            return std::string(body.substr(v, end - v));
        }
        pos += name.size();
    }
    return std::nullopt;
}

// One stack per property, so a closing tag brings back the value of the enclosing tag, and
// properties may be closed in a different order from the one they were opened in. An empty stack
// means the default of RichTextStyle.
struct ParseState {
    std::vector<bool> bold, italic;
    std::vector<std::optional<Color>> colors;
    std::vector<std::pair<float, float>> sizes;  // absolute, scale
    RichTextStyle Current() const {
        RichTextStyle s;
        s.bold = !bold.empty() && bold.back();
        s.italic = !italic.empty() && italic.back();
        if (!colors.empty()) s.color = colors.back();
        if (!sizes.empty()) {
            s.size = sizes.back().first;
            s.sizeScale = sizes.back().second;
        }
        return s;
    }
};

/// Applies a recognised tag; false when the tag is not one of ours (shown as text).
bool ApplyTag(std::string_view body, ParseState& st, std::vector<RichTextItem>& out, bool& noparse) {
    const std::string lower = Lower(Trim(body));
    // Inside a noparse stretch the closing tag is the only one recognised; refusing the others
    // makes Parse show them as written.
    if (noparse) {
        if (lower == "/noparse") {
            noparse = false;
            return true;
        }
        return false;
    }
    if (lower == "noparse") {
        noparse = true;
        return true;
    }
    if (lower == "b") {
        st.bold.push_back(true);
        return true;
    }
    if (lower == "/b") {
        // A closing tag with nothing open is swallowed without effect; the other closing tags
        // behave the same way.
        if (!st.bold.empty()) st.bold.pop_back();
        return true;
    }
    if (lower == "i") {
        st.italic.push_back(true);
        return true;
    }
    if (lower == "/i") {
        if (!st.italic.empty()) st.italic.pop_back();
        return true;
    }
    if (lower == "br" || lower == "br/" || lower == "br /") {
        RichTextItem item;
        item.kind = RichTextItem::Kind::LineBreak;
        item.style = st.Current();
        out.push_back(item);
        return true;
    }
    if (lower == "/color") {
        if (!st.colors.empty()) st.colors.pop_back();
        return true;
    }
    if (lower.starts_with("color=")) {
        // The value is cut from the original body rather than the lower-case copy; 6 is the length
        // of "color=".
        auto c = Color::Parse(Unquote(Trim(body).substr(6)));
        if (!c) return false;
        st.colors.push_back(*c);
        return true;
    }
    if (lower == "/size") {
        if (!st.sizes.empty()) st.sizes.pop_back();
        return true;
    }
    if (lower.starts_with("size=")) {
        // This view points into `lower`, which therefore has to stay alive until the number is
        // read.
        std::string_view v = Unquote(std::string_view(lower).substr(5));
        bool percent = false;
        if (!v.empty() && v.back() == '%') {
            percent = true;
            v.remove_suffix(1);
        }
        if (v.ends_with("px")) v.remove_suffix(2);
        float value = 0.0f;
        const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
        // The number must use up the whole value, so "12abc" is refused, as are zero and negative
        // sizes.
        if (ec != std::errc() || ptr != v.data() + v.size() || value <= 0.0f) return false;
        // "150%" becomes {0, 1.5}, a scale of the field's size, while "24" and "24px" become {24,
        // 1}, an absolute size.
        st.sizes.push_back(percent ? std::pair{0.0f, value / 100.0f} : std::pair{value, 1.0f});
        return true;
    }
    if (lower.starts_with("sprite")) {
        auto name = Attribute(body, "name");
        if (!name) return false;
        RichTextItem item;
        item.kind = RichTextItem::Kind::Sprite;
        item.spriteName = *name;
        item.style = st.Current();
        out.push_back(item);
        return true;
    }
    return false;
}

}  // namespace

// Needs pos < s.size(). Each path moves pos forward by at least one byte, which is what lets the
// loop in Parse end.
uint32_t RichText::DecodeUtf8(std::string_view s, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(pos);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    int extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // pos + extra is the index of the last byte needed. A sequence cut short uses up its first
    // byte alone, so the bytes after it are examined again on the next calls.
    if (pos + size_t(extra) >= s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char cc = byte(pos + size_t(i));
        if ((cc & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point allowed for each count of extra bytes rejects overlong forms: C0 80
    // decodes to 0, below 0x80. These, surrogates and values above 0x10FFFF use up the whole
    // sequence, not just one byte.
    const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    pos += size_t(extra) + 1;
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

void RichText::AppendUtf8(std::string& out, uint32_t cp) { lumen::AppendUtf8(out, cp); }

std::vector<RichTextItem> RichText::Parse(std::string_view text, bool markup) {
    std::vector<RichTextItem> out;
    ParseState st;
    bool noparse = false;
    size_t pos = 0;
    while (pos < text.size()) {
        if (markup && text[pos] == '<') {
            const size_t close = text.find('>', pos + 1);
            const size_t nextOpen = text.find('<', pos + 1);
            // A '<' opens a tag only if its '>' comes before another '<'. In "a < b <i>" the first
            // one is therefore plain text and the second still works.
            if (close != std::string_view::npos && (nextOpen == std::string_view::npos || close < nextOpen)) {
                if (ApplyTag(text.substr(pos + 1, close - pos - 1), st, out, noparse)) {
                    pos = close + 1;
                    continue;
                }
            }
        }
        // A refused tag arrives here with pos still on its '<', so the bracket and what follows
        // come out as ordinary characters.
        const uint32_t cp = DecodeUtf8(text, pos);
        // Dropping the carriage return makes CR LF give a single line break.
        if (cp == '\r') continue;
        RichTextItem item;
        item.style = st.Current();
        if (cp == '\n') {
            item.kind = RichTextItem::Kind::LineBreak;
        } else {
            item.codepoint = cp == '\t' ? uint32_t(' ') : cp;
        }
        out.push_back(std::move(item));
    }
    return out;
}

std::string RichText::StripTags(std::string_view text) {
    std::string out;
    for (const RichTextItem& item : Parse(text, true)) {
        if (item.kind == RichTextItem::Kind::Character)
            AppendUtf8(out, item.codepoint);
        else if (item.kind == RichTextItem::Kind::LineBreak)
            out += '\n';
    }
    return out;
}

}  // namespace lumen
