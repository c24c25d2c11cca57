// Any request body as a URL-encoded form: the pairs it decodes to survive the client's encoder
// and the server's decoder again, and the strict numbers take decimal digits only.
#include <cstdint>
#include <string>

#include "backend/form_fields.h"
#include "fuzz_support.h"
#include "platform/http_client.h"

namespace {

bool Decimal(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumen;
    const std::string_view body = fuzz::Text(data, size);
    const FormFields form = backend::DecodeForm(body);
    fuzz::Expect(backend::DecodeForm(EncodeForm(form)) == form, "a decoded form does not survive encoding again");
    for (const auto& [name, value] : form) {
        const std::string* first = backend::FindField(form, name);
        fuzz::Expect(first != nullptr, "a decoded name is not found");
        if (auto n = backend::ParseInt64(value)) {
            fuzz::Expect(Decimal(value), "a number that is not decimal digits was taken: " + value);
            fuzz::Expect(backend::ParseInt64(std::to_string(*n)) == n, "a number does not read back");
        }
        if (auto n = backend::ParseInt32(value)) {
            fuzz::Expect(backend::ParseInt64(value) == int64_t(*n), "the 32- and 64-bit readings differ");
        }
    }
    return 0;
}
