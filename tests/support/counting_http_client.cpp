/*
 * Counts an exchange as sent before passing it on and as completed once its answer is there, for
 * Send after the callback returned.
 */
#include "counting_http_client.h"

namespace lumen::testing {

void CountingHttpClient::Send(HttpRequest request, std::function<void(HttpResponse)> onDone) {
    ++counts_->sent;
    inner_->Send(std::move(request), [counts = counts_, onDone = std::move(onDone)](HttpResponse response) {
        onDone(std::move(response));
        ++counts->completed;
    });
}

HttpResponse CountingHttpClient::SendBlocking(const HttpRequest& request) {
    ++counts_->sent;
    HttpResponse response = inner_->SendBlocking(request);
    ++counts_->completed;
    // Taken after the count has risen, so a loop woken by the post already sees this exchange as
    // completed.
    std::lock_guard lock(counts_->wakeMutex);
    if (counts_->wake) counts_->wake->Post([] {});
    return response;
}

void CountingHttpClient::WakeOnBlockingEnd(MainThreadQueue* queue) {
    std::lock_guard lock(counts_->wakeMutex);
    counts_->wake = queue;
}

}  // namespace lumen::testing
