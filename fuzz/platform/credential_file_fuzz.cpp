// Any bytes as credentials.json (and its last good copy): the store holds exactly the texts of
// the object it could read, a damaged file is kept aside, and a secret stored reads back.
#include <cstdint>
#include <map>
#include <string>

#include "platform/file_credential_store.h"
#include "stores_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumen;
    fuzz::QuietLog();
    const fuzz::StoreFiles files = fuzz::WriteStoreFiles(fuzz::Text(data, size), "credentials.json");
    const Json expected = fuzz::ExpectedObject(files);

    FileCredentialStore store;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const auto held = store.Get(it.key());
        if (it.value().is_string()) {
            fuzz::Expect(held == it.value().get<std::string>(), "a secret of the file is not held");
        } else {
            fuzz::Expect(!held, "a value that is no text is held as a secret");
        }
    }
    fuzz::ExpectSetAside(files, "credentials.json");

    fuzz::Expect(bool(store.Set("password", "482913")), "a secret cannot be stored");
    FileCredentialStore reopened;
    fuzz::Expect(reopened.Get("password") == "482913", "a stored secret does not read back");
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (it.key() != "password" && it.value().is_string()) {
            fuzz::Expect(reopened.Get(it.key()) == it.value().get<std::string>(), "storing a secret lost another");
        }
    }
    return 0;
}
