// Any bytes: a picture whose pixel count matches its size, or a failure.
#include <cstdint>
#include <cstdlib>

#include "platform/codec/image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image = lumen::ImageDecoder::Decode({data, size});
    if (image && image->pixels.size() != size_t(image->width) * size_t(image->height) * 4) std::abort();
    return 0;
}
