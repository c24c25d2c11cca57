#include "platform/json_record.h"

namespace lumen {
namespace {

/// Whether the arrays and objects of the text nest deeper than the limit. Brackets inside
/// strings do not count; for text that is not JSON the answer does not matter, the parser
/// refuses it anyway.
bool NestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > kMaxJsonDepth) return true;
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
    return false;
}

}  // namespace

Result<Json> ReadJson(std::string_view text) {
    // Checked before parsing: the parser itself copes with any depth, but what it builds could
    // not be written out again.
    if (NestsTooDeep(text)) return Failure{"json: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        return Failure{"json: not valid JSON (at byte " + std::to_string(e.byte) + ")"};
    } catch (const Json::out_of_range&) {
        // "1e400": valid JSON, but no double holds it.
        return Failure{"json: a number too large to read"};
    }
}

std::optional<Json> ParseJson(std::string_view text) {
    Result<Json> j = ReadJson(text);
    if (!j) return std::nullopt;
    return std::move(*j);
}

}  // namespace lumen
