// Any bytes as settings.json (and its last good copy): the store holds exactly the texts and
// 32-bit integers of the object it could read, a damaged file is kept aside, and what it
// saves reads back the same.
#include <cstdint>
#include <limits>
#include <string>

#include "platform/file_settings_store.h"
#include "stores_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumen;
    fuzz::QuietLog();
    const fuzz::StoreFiles files = fuzz::WriteStoreFiles(fuzz::Text(data, size), "settings.json");
    const Json expected = fuzz::ExpectedObject(files);

    FileSettingsStore store;
    MemorySettingsStore::Values wanted;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const Json& v = it.value();
        if (v.is_string()) {
            wanted.insert_or_assign(it.key(), v.get<std::string>());
        } else if (v.is_number_unsigned()) {
            if (v.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max())) {
                wanted.insert_or_assign(it.key(), int32_t(v.get<uint64_t>()));
            }
        } else if (v.is_number_integer()) {
            const int64_t n = v.get<int64_t>();
            if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
                wanted.insert_or_assign(it.key(), int32_t(n));
            }
        }
    }
    fuzz::Expect(store.Snapshot() == wanted, "the store does not hold the file's texts and integers");
    fuzz::ExpectSetAside(files, "settings.json");

    fuzz::Expect(bool(store.Save()), "the settings cannot be saved");
    fuzz::Expect(FileSettingsStore().Snapshot() == wanted, "saved settings read back otherwise");
    return 0;
}
