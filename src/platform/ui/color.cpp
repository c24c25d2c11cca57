/*
 * Parses a colour from hex digits after a '#', or else from a small table of names. Either form
 * gives nullopt when it doesn't match exactly, with no trimming of spaces.
 */
#include "platform/ui/color.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace lumen {
namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Color> Color::Parse(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        const std::string_view h = text.substr(1);
        std::array<int, 8> d{};
        for (size_t i = 0; i < h.size(); ++i) {
            // The length is checked before the write, so a ninth digit is refused without touching
            // the array.
            if (i >= d.size() || (d[i] = Hex(h[i])) < 0) return std::nullopt;
        }
        if (h.size() == 3 || h.size() == 4) {
            // Multiplying by 17 repeats the digit: 8 becomes 136, the same as 88 in hex, and f
            // becomes 255.
            auto ch = [&](size_t i) { return uint8_t(d[i] * 17); };
            return FromRgba8(ch(0), ch(1), ch(2), h.size() == 4 ? ch(3) : 255);
        }
        if (h.size() == 6 || h.size() == 8) {
            // Two digits make one byte, so the channels start at 0, 2, 4 and 6: "80" gives 128.
            auto ch = [&](size_t i) { return uint8_t(d[i] * 16 + d[i + 1]); };
            return FromRgba8(ch(0), ch(2), ch(4), h.size() == 8 ? ch(6) : 255);
        }
        return std::nullopt;
    }
    std::string lower(text);
    // The cast matters because tolower is undefined for negative char values other than EOF.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, Color> kNames[] = {
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},
        {"red", {1, 0, 0, 1}},           {"green", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.5f, 0, 1}},     {"purple", {0.63f, 0.13f, 0.94f, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"clear", {0, 0, 0, 0}},
    };
    for (const auto& [name, color] : kNames) {
        if (lower == name) return color;
    }
    return std::nullopt;
}

}  // namespace lumen
