/*
 * Splits a URL-encoded body into name and value pairs, looks names up and reads decimal integers
 * from text. DecodeForm builds the list, FindField scans it in order, and a caller passes the
 * value it finds to ParseInt32 or ParseInt64.
 */
#include "backend/form_fields.h"

#include <charconv>

#include "platform/http_client.h"

namespace lumen::backend {
namespace {

template <class T>
std::optional<T> ParseInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars accepts a leading "-" but not "+", which is what we want.
    T value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first other character, so "12a" is refused by the end check and an
    // overflow by ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string UrlDecode(std::string_view text) { return *lumen::UrlDecode(text); }

FormFields DecodeForm(std::string_view body) {
    FormFields form;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            if (eq == std::string_view::npos) {
                form.emplace_back(UrlDecode(pair), std::string());
            } else {
                // Decoding comes after the split, so an escaped "&" or "=" stays in the value;
                // "a=b=c" gives a the value "b=c".
                form.emplace_back(UrlDecode(pair.substr(0, eq)), UrlDecode(pair.substr(eq + 1)));
            }
        }
        start = end + 1;
    }
    return form;
}

const std::string* FindField(const FormFields& form, std::string_view name) {
    for (const auto& [key, value] : form) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::optional<int32_t> ParseInt32(std::string_view text) { return ParseInteger<int32_t>(text); }
std::optional<int64_t> ParseInt64(std::string_view text) { return ParseInteger<int64_t>(text); }

}  // namespace lumen::backend
