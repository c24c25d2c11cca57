/*
 * Cuts JPEG frames out of a byte stream by searching for their start and end markers, without
 * copying.
 */
#include "content/mjpeg_holder.h"

#include <cstring>

namespace lumen {

namespace {

// First index i >= from with bytes[i] == 0xFF and bytes[i + 1] == second, or nullopt.
std::optional<size_t> FindMarker(const std::vector<uint8_t>& bytes, size_t from, uint8_t second) {
    const size_t n = bytes.size();
    const uint8_t* base = bytes.data();
    while (from + 1 < n) {
        // The last byte is left out of the search, so reading base[i + 1] stays in range.
        const void* hit = std::memchr(base + from, 0xFF, n - 1 - from);
        if (!hit) return std::nullopt;
        size_t i = size_t(static_cast<const uint8_t*>(hit) - base);
        if (base[i + 1] == second) return i;
        // Moves on by one byte only, so in FF FF D8 the marker at index 1 is found.
        from = i + 1;
    }
    return std::nullopt;
}

}  // namespace

MJPEGHolder::MJPEGHolder(std::shared_ptr<const std::vector<uint8_t>> bytes)
    : mjpegFile(bytes ? std::move(bytes) : std::make_shared<const std::vector<uint8_t>>()) {}

std::optional<std::span<const uint8_t>> MJPEGHolder::NextFrame(size_t& position) const {
    const auto& bytes = *mjpegFile;
    auto start = FindMarker(bytes, position, 0xD8);
    if (!start) return std::nullopt;
    auto end = FindMarker(bytes, *start + 2, 0xD9);
    if (!end) return std::nullopt;
    // Changed only on success.
    position = *end + 2;
    return std::span<const uint8_t>(bytes.data() + *start, *end + 2 - *start);
}

}  // namespace lumen
