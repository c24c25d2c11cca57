// Any bytes as lumen-backend's configuration file: a config or an error that names the file;
// a config keeps every value the file gave it, and the folders it names are taken relative
// to the file's own folder.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "backend/backend_config.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumen;
    namespace fs = std::filesystem;
    fuzz::QuietLog();
    const std::string_view text = fuzz::Text(data, size);
    const fs::path folder = fuzz::ScratchFolder() / "etc";
    fs::create_directories(folder);
    const fs::path file = folder / "lumen-backend.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    auto config = backend::LoadBackendConfig(file);
    if (!config) {
        fuzz::Expect(config.error().find(file.string()) != std::string::npos, "an error that does not name the file");
        return 0;
    }
    auto read = fuzz::CheckRecordRoundTrip<backend::BackendConfig>(text, "the configuration");
    fuzz::Expect(read.has_value(), "a configuration that is no record was taken");
    const bool named = ParseJson(text)->contains("db");
    if (named && fs::path(read->db).is_relative()) {
        fuzz::Expect(fs::path(config->db) == folder / read->db, "the database was not taken relative to the file");
    }
    return 0;
}
