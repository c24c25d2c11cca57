// What the bytes of one requested file are turned into.
#pragma once

#include <cstdint>

namespace lumen {

enum class AssetType : int32_t {
    Texture = 0,        // raw bytes, decoded to a picture when first asked for
    Audio = 1,          // raw bytes, decoded from WAV when first asked for
    Text = 2,           // a text asset (the bytes read as UTF-8)
    FrameSequence = 3,  // raw bytes of an MJPEG stream
};

}  // namespace lumen
