// Fonts from TrueType files: scalable metrics for layout and glyph pictures rasterized at
// the pixel size they are drawn at, packed into atlas pictures shared by all texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/image.h"
#include "platform/result.h"
#include "platform/ui/rect.h"

namespace lumen {

/// A rasterized glyph: where it lies in its atlas page and how it sits on the pen position.
struct GlyphBitmap {
    std::shared_ptr<const Image> page;  // white RGB, coverage in alpha
    const uint64_t* pageRevision = nullptr;
    Rect source;        // pixels in the page, rows from the top
    float left = 0.0f;  // from the pen to the bitmap's left edge, pixels
    float top = 0.0f;   // from the baseline up to the bitmap's top edge, pixels
};

class Font {
public:
    /// Opens a TrueType or OpenType file; fails when the file is missing or not a font.
    static Result<std::shared_ptr<Font>> Load(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Path() const { return path_; }

    // Metrics at a size (the em size, in the units the text is laid out in).
    float Ascender(float size) const;
    float Descender(float size) const;  // negative: below the baseline
    float LineHeight(float size) const;
    float Advance(uint32_t codepoint, float size) const;
    float Kerning(uint32_t left, uint32_t right, float size) const;
    bool HasGlyph(uint32_t codepoint) const;

    /// The glyph rasterized at an integer pixel size; nullptr for an empty glyph (space).
    /// The pointer is good until the next call (the atlas may start over when full).
    const GlyphBitmap* Glyph(uint32_t codepoint, int pixelSize);
    /// Atlas pages in use.
    size_t PageCount() const { return pages_.size(); }

private:
    Font() = default;
    struct Face;
    struct Page {
        std::shared_ptr<Image> image;
        uint64_t revision = 1;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
    };
    bool Pack(int w, int h, int& pageIndex, int& x, int& y);

    std::string path_;
    std::unique_ptr<Face> face_;
    float unitsPerEm_ = 2048.0f;
    float ascender_ = 0.0f, descender_ = 0.0f, height_ = 0.0f;  // font units
    mutable std::unordered_map<uint32_t, float> advanceCache_;  // font units
    std::unordered_map<uint64_t, std::unique_ptr<GlyphBitmap>> glyphs_;
    std::unordered_map<uint64_t, bool> emptyGlyphs_;
    std::vector<std::unique_ptr<Page>> pages_;  // stable addresses: glyphs point at revisions
};

using FontPtr = std::shared_ptr<Font>;

/// The four styles of one family; a missing style falls back to the regular face.
struct FontSet {
    FontPtr regular, bold, italic, boldItalic;

    const FontPtr& For(bool isBold, bool isItalic) const;
    bool Empty() const { return !regular; }
};

/// The process's default font set, loaded on first use from a path that can be changed (the
/// program's option, tests). Styles are looked for beside the regular file as "<stem>-Bold",
/// "<stem>-Oblique" and "<stem>-BoldOblique" with the same extension.
class FontLibrary {
public:
    static constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    static void SetDefaultFontPath(std::string path);
    static const std::string& DefaultFontPath();
    /// The default set; empty (and an error logged once) when the font cannot be opened.
    static const FontSet& Default();
    static FontSet LoadSet(const std::string& regularPath);
    /// Grows whenever the default font changes, so texts know to lay themselves out again.
    static uint64_t Generation();
};

}  // namespace lumen
