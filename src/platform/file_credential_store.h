// Secrets in a file of the data folder that only the user may read (mode 0600), with a last
// good copy beside it (see JsonObjectFile). Opening the store narrows the mode of a file that
// others could read. Safe from any thread.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/credential_store.h"
#include "platform/json_object_file.h"

namespace lumen {

class FileCredentialStore : public CredentialStore {
public:
    static constexpr const char* kDefaultPath = "credentials.json";

    explicit FileCredentialStore(std::string path = kDefaultPath);

    std::optional<std::string> Get(std::string_view name) const override;
    Status Set(std::string_view name, std::string_view secret) override;
    Status Delete(std::string_view name) override;

private:
    Status WriteLocked();

    std::string path_;
    JsonObjectFile file_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> secrets_;
};

}  // namespace lumen
