// Helper of the crash test: writes the user data file through the real service, state after
// state, until it is killed. Each state is self-checking: its number is in totalAdsWatched and
// every liked story names it, so a reader can tell a whole state from a torn one.
//
//   lumen_user_data_crash_writer <data folder> <first state number>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "account/client_data_service.h"
#include "platform/json_record.h"

namespace {

std::string StateText(int n) {
    lumen::GameClientData data;
    data.totalAdsWatched = n;
    const int stories = 100 + n % 400;  // files of about 10 to 50 KB
    for (int j = 0; j < stories; ++j) {
        data.likedStories.push_back("story-" + std::to_string(n) + "-" + std::to_string(j) + std::string(80, 'x'));
    }
    return lumen::RecordToJsonText(data);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data folder> <first state number>\n", argv[0]);
        return 2;
    }
    lumen::ClientDataService::SetDataFolder(argv[1]);
    const int first = std::atoi(argv[2]);
    for (int n = first;; ++n) {
        lumen::ClientDataService::SaveDataAsync(StateText(n));
        if (n == first) {
            lumen::ClientDataService::WaitForPendingWrites();
            std::printf("ready\n");
            std::fflush(stdout);
        } else if (n % 4 == 0) {
            // Mostly one write at a time; now and then a queued state is superseded.
            lumen::ClientDataService::WaitForPendingWrites();
        }
    }
}
