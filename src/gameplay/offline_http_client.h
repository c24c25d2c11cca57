// An HTTP client that reaches nothing: every exchange fails at once without an answer. For
// scenes that read their content from a local folder.
#pragma once

#include "platform/http_client.h"

namespace lumen {

class OfflineHttpClient : public HttpClient {
public:
    void Send(HttpRequest request, std::function<void(HttpResponse)> onDone) override {
        if (onDone) onDone(SendBlocking(request));
    }
    HttpResponse SendBlocking(const HttpRequest& request) override {
        HttpResponse response;
        response.error = "offline: " + request.url + " was not fetched";
        return response;
    }
};

}  // namespace lumen
