/*
 * Percent-encodes and decodes URL text, builds form bodies, and looks up response headers and
 * reason phrases. Both encoders share one byte loop and differ only in the bytes they keep: one
 * serves a single name or value, the other a whole URL whose separators must survive. Decoding
 * works in one pass, with the caller choosing how plus signs and bad escapes are read. Letters and
 * digits are compared as ASCII ranges, so the locale plays no part.
 */
#include "platform/http_client.h"

namespace lumen {

namespace {

/// Every byte that `keep` refuses as "%XX" (upper-case hexadecimal).
template <class Keep>
std::string PercentEncode(std::string_view text, Keep keep) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Must be unsigned: where char is signed, a byte such as 0xC3 would be negative and index
    // outside kHex. Here it gives digits 12 and 3, "%C3".
    for (unsigned char c : text) {
        if (keep(c)) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace

std::string UrlEncode(std::string_view text) {
    return PercentEncode(text, [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == '~';
    });
}

std::string EscapeUrl(std::string_view url) {
    return PercentEncode(url, [](unsigned char c) {
        // "%" is kept so that existing escapes are not encoded twice: "a%20b c" becomes
        // "a%20b%20c". A percent sign meant literally has to arrive as "%25".
        return c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' &&
               c != '{' && c != '|' && c != '}';
    });
}

std::string HttpResponse::Header(std::string_view name) const {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (const auto& [key, value] : headers) {
        // Equal lengths let the loop below index both names with one counter.
        if (key.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < key.size() && same; ++i) same = lower(key[i]) == lower(name[i]);
        if (same) return value;
    }
    return {};
}

std::string_view StandardReasonPhrase(int status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 413: return "Payload Too Large";
        case 415: return "Unsupported Media Type";
        case 422: return "Unprocessable Entity";
        case 426: return "Upgrade Required";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return {};
    }
}

std::string EncodeForm(const FormFields& form) {
    std::string out;
    for (const auto& [name, value] : form) {
        // Each pair adds at least "=", so `out` is non-empty after the first one even if its name
        // and value are empty; two such pairs give "=&=".
        if (!out.empty()) out.push_back('&');
        out += UrlEncode(name);
        out.push_back('=');
        out += UrlEncode(value);
    }
    return out;
}

namespace {

// Returns -1 for a character that is no hexadecimal digit, which keeps it distinct from the digit
// 0.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> UrlDecode(std::string_view text, PlusSign plus, BadEscape bad) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plus == PlusSign::Space) {
            out.push_back(' ');
        } else if (c == '%') {
            // A missing digit counts as a bad one, so "%" or "%4" at the end of the text is a bad
            // escape and nothing is read past the end.
            const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                out.push_back(char(hi * 16 + lo));
                // Skips the two digits; the loop's own increment passes the "%".
                i += 2;
            } else if (bad == BadEscape::Refuse) {
                return std::nullopt;
            } else {
                // Only the "%" is copied, and the characters after it are read afresh: "%%41"
                // becomes "%A".
                out.push_back(c);
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace lumen
