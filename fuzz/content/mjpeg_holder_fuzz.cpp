// Any stream: frames lie inside the stream, start with FF D8, end with FF D9, in order.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "content/mjpeg_holder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    lumen::MJPEGHolder holder(bytes);
    const uint8_t* last = bytes->data();
    for (auto frame : holder.Frames()) {
        if (frame.size() < 4 || frame.data() < last || frame.data() + frame.size() > bytes->data() + bytes->size()) {
            std::abort();
        }
        if (frame[0] != 0xFF || frame[1] != 0xD8 || frame[frame.size() - 2] != 0xFF || frame.back() != 0xD9) {
            std::abort();
        }
        last = frame.data() + frame.size();
    }
    return 0;
}
