// The shared HTTP client: whole-file GET, URL-encoded form POST and HEAD, each with limits.
// Exchanges run on worker threads; Send hands the response back on the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumen {

using FormFields = std::vector<std::pair<std::string, std::string>>;
/// Header names and values in the order sent or received.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

enum class HttpMethod { Get, Post, Head };

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    FormFields form;  // POST body, sent as application/x-www-form-urlencoded in this order
    /// Whole-exchange limit; zero means none.
    std::chrono::milliseconds timeout{0};
    /// An exchange that receives no byte for this long fails; zero means no such limit.
    std::chrono::milliseconds stallTimeout{0};
    /// Extra request headers.
    HttpHeaders headers;
};

struct HttpResponse {
    /// HTTP status; 0 when no answer arrived (refused, dropped, timed out).
    int status = 0;
    std::string body;
    /// Transport failure text when status is 0.
    std::string error;
    bool timedOut = false;
    /// Reason phrase of the status line ("Service Unavailable"); the standard phrase when the
    /// server sent none.
    std::string reason;
    /// Headers of the final response (after redirects).
    HttpHeaders headers;

    bool IsSuccess() const { return status >= 200 && status < 300; }
    /// Value of the first header of that name (case ignored); empty when there is none.
    std::string Header(std::string_view name) const;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    /// Starts the exchange on a worker thread; onDone runs later on the main thread (through
    /// the MainThreadQueue the client was made with).
    virtual void Send(HttpRequest request, std::function<void(HttpResponse)> onDone) = 0;
    /// Runs the exchange on the calling thread and waits for it (worker threads, tools).
    virtual HttpResponse SendBlocking(const HttpRequest& request) = 0;
};

/// "a=1&b=x%20y": names and values percent-encoded as UTF-8, pairs joined with "&".
std::string EncodeForm(const FormFields& form);
/// Percent-encoding of one name or value (unreserved characters stay as they are).
std::string UrlEncode(std::string_view text);

/// A URL as it goes on the wire: spaces, control bytes, bytes outside ASCII and the characters
/// a URL may never hold as written ("<>\^`{|}) are percent-encoded; everything else, escapes
/// and the query included, stays. Asset paths are joined to the root without escaping, so a
/// picture named "old door.png" is still fetched.
std::string EscapeUrl(std::string_view url);

/// How UrlDecode reads "+" (a space in form fields and queries, itself in paths) and a "%" that
/// two hexadecimal digits do not follow (kept as written, or the whole text refused).
enum class PlusSign { Space, Literal };
enum class BadEscape { Keep, Refuse };
/// Percent-decoding; nullopt only for a bad escape under BadEscape::Refuse.
std::optional<std::string> UrlDecode(std::string_view text, PlusSign plus = PlusSign::Space,
                                     BadEscape bad = BadEscape::Keep);
/// The standard reason phrase of a status ("Not Found"); empty for unknown codes.
std::string_view StandardReasonPhrase(int status);

}  // namespace lumen
