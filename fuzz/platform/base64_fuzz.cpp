// Any text as strict Base64 and any bytes to encode: what decodes encodes to a text that
// decodes to the same bytes, and every encoding decodes back to its bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/crypto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using lumen::Crypto;
    namespace fuzz = lumen::fuzz;
    const std::string_view text = fuzz::Text(data, size);
    const std::string encoded = Crypto::Base64Encode(text);
    fuzz::Expect(encoded.size() == (size + 2) / 3 * 4, "an encoding of the wrong length");
    auto back = Crypto::Base64Decode(encoded);
    fuzz::Expect(back && std::string(back->begin(), back->end()) == text, "an encoding does not decode to its bytes");

    if (auto decoded = Crypto::Base64Decode(text)) {
        fuzz::Expect(size % 4 == 0, "a text whose length is not a multiple of 4 decoded");
        fuzz::Expect(decoded->size() <= size / 4 * 3, "more bytes decoded than the text holds");
        const std::string again = Crypto::Base64Encode(std::span<const uint8_t>(*decoded));
        fuzz::Expect(again.size() == size, "the bytes of a decoded text encode to another length");
        auto twice = Crypto::Base64Decode(again);
        fuzz::Expect(twice && *twice == *decoded, "a decoded text's bytes do not survive another round");
    }
    return 0;
}
