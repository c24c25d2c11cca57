// An HTTP client with no server behind it: every file is "not found" at once. For scenes that
// read their content from a local folder, where a file that is not there is simply missing.
#pragma once

#include "platform/http_client.h"

namespace lumen {

class OfflineHttpClient : public HttpClient {
public:
    void Send(HttpRequest request, std::function<void(HttpResponse)> onDone) override {
        if (onDone) onDone(SendBlocking(request));
    }
    HttpResponse SendBlocking(const HttpRequest& request) override {
        (void)request;
        HttpResponse response;
        response.status = 404;
        return response;
    }
};

}  // namespace lumen
