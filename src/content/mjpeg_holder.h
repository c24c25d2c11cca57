// The raw bytes of a motion-JPEG stream, and the cutting of its JPEG frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace lumen {

class MJPEGHolder {
public:
    explicit MJPEGHolder(std::shared_ptr<const std::vector<uint8_t>> bytes);

    /// The whole stream.
    std::shared_ptr<const std::vector<uint8_t>> mjpegFile;

    /// The next frame at or after `position`: from the first 0xFF 0xD8 up to and including the
    /// first 0xFF 0xD9 after it; `position` moves past the frame. Bytes between frames are
    /// skipped; a frame without its end marker ends the stream (nullopt).
    std::optional<std::span<const uint8_t>> NextFrame(size_t& position) const;

    class FrameIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::span<const uint8_t>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        FrameIterator() = default;
        reference operator*() const { return *current_; }
        pointer operator->() const { return &*current_; }
        FrameIterator& operator++() {
            Advance();
            return *this;
        }
        FrameIterator operator++(int) {
            FrameIterator old = *this;
            Advance();
            return old;
        }
        bool operator==(const FrameIterator& other) const {
            return current_.has_value() == other.current_.has_value() &&
                   (!current_ || current_->data() == other.current_->data());
        }

    private:
        friend class MJPEGHolder;
        explicit FrameIterator(const MJPEGHolder* holder) : holder_(holder) { Advance(); }
        void Advance() { current_ = holder_->NextFrame(position_); }
        const MJPEGHolder* holder_ = nullptr;
        size_t position_ = 0;
        std::optional<std::span<const uint8_t>> current_;
    };

    struct FrameRange {
        const MJPEGHolder* holder;
        FrameIterator begin() const { return FrameIterator(holder); }
        FrameIterator end() const { return FrameIterator(); }
    };

    /// The frames in stream order: `for (auto jpeg : holder.Frames())`. The spans point into
    /// `mjpegFile`, which the holder keeps alive.
    FrameRange Frames() const { return FrameRange{this}; }
};

}  // namespace lumen
