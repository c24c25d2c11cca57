/*
 * Compresses RGBA frames one by one and appends each finished JPEG to a growing byte stream,
 * keeping the reason when a frame fails.
 */
#include "demo-content/mjpeg_writer.h"

#include <turbojpeg.h>

namespace lumen::demo {

MjpegWriter::MjpegWriter() : handle_(tjInitCompress()) {}

MjpegWriter::~MjpegWriter() {
    if (handle_) tjDestroy(static_cast<tjhandle>(handle_));
}

bool MjpegWriter::AddFrame(const std::vector<uint8_t>& rgba, int width, int height, int quality) {
    if (!handle_) {
        error_ = "jpeg: cannot create the encoder";
        return false;
    }
    // Widening to size_t before multiplying keeps large sizes from overflowing int.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        error_ = "jpeg: pixel buffer does not match the size";
        return false;
    }
    // Starting from null lets the library allocate the output, which must go back through tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    int rc = tjCompress2(static_cast<tjhandle>(handle_), rgba.data(), width, 0, height, TJPF_RGBA, &jpeg, &size,
                         TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
    if (rc != 0) {
        error_ = std::string("jpeg: ") + tjGetErrorStr2(static_cast<tjhandle>(handle_));
        if (jpeg) tjFree(jpeg);
        return false;
    }
    bytes_.insert(bytes_.end(), jpeg, jpeg + size);
    tjFree(jpeg);
    ++frames_;
    return true;
}

}  // namespace lumen::demo
