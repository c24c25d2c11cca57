/*
 * Opens scalable fonts through FreeType, measures text in font units and renders glyphs on demand
 * into shared atlas pages. Glyph checks its caches, renders, asks Pack for a place and writes the
 * coverage into the page's alpha. Measuring never touches the pixel size that rendering sets on
 * the face. The caches and the face have no lock, so calls on one font must not overlap. The
 * default set is loaded on first use behind a mutex, and a generation number tells holders when
 * its path has changed.
 */
#include "platform/ui/font.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "platform/debug_log.h"

namespace lumen {
namespace {

constexpr int kPageSize = 1024;
// Empty pixels between glyphs, so that filtered sampling at a glyph's edge does not pick up its
// neighbour.
constexpr int kPadding = 1;
constexpr size_t kMaxPages = 8;  // 32 MiB of glyphs

FT_Library Library() {
    // Started once, by the first caller; a failure is remembered as null and logged once. The
    // library is never shut down, so a face released late in program exit still has it.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) DebugLog::Error("font: cannot start FreeType");
        return lib;
    }();
    return library;
}

// The size is widened before the shift, as shifting a 32-bit value by 32 is undefined. Size 20 and
// codepoint 65 give 20 * 2^32 + 65.
uint64_t GlyphKey(uint32_t codepoint, int pixelSize) { return (uint64_t(pixelSize) << 32) | codepoint; }

}  // namespace

struct Font::Face {
    FT_Face face = nullptr;
    // 0 means no size set yet; Glyph asks for at least 1, so its first call sets one.
    int currentPixelSize = 0;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// Defined here because deleting face_ needs the complete Face type.
Font::~Font() = default;

Result<std::shared_ptr<Font>> Font::Load(const std::string& path) {
    FT_Library lib = Library();
    if (!lib) return Failure{"font: FreeType is not available"};
    auto font = std::shared_ptr<Font>(new Font());
    font->path_ = path;
    font->face_ = std::make_unique<Face>();
    if (FT_New_Face(lib, path.c_str(), 0, &font->face_->face) != 0) {
        return Failure{"font: cannot open " + path};
    }
    FT_Face f = font->face_->face;
    // Every measure below divides by unitsPerEm_, which FreeType defines only for scalable faces.
    if (!FT_IS_SCALABLE(f)) return Failure{"font: not a scalable font: " + path};
    font->unitsPerEm_ = float(f->units_per_EM);
    font->ascender_ = float(f->ascender);
    font->descender_ = float(f->descender);
    font->height_ = float(f->height);
    return font;
}

// Font units to the caller's size: an ascender of 1900 in an em of 2048 is 29.6875 at size 32. The
// descender is usually negative, as it lies below the baseline.
float Font::Ascender(float size) const { return ascender_ * size / unitsPerEm_; }
float Font::Descender(float size) const { return descender_ * size / unitsPerEm_; }
float Font::LineHeight(float size) const { return height_ * size / unitsPerEm_; }

bool Font::HasGlyph(uint32_t codepoint) const { return FT_Get_Char_Index(face_->face, codepoint) != 0; }

float Font::Advance(uint32_t codepoint, float size) const {
    // Cached in font units, so one entry serves every size. A codepoint the font lacks maps to
    // glyph 0 and gets the advance of the missing-glyph shape.
    auto it = advanceCache_.find(codepoint);
    if (it == advanceCache_.end()) {
        FT_Fixed adv = 0;
        const FT_UInt index = FT_Get_Char_Index(face_->face, codepoint);
        FT_Get_Advance(face_->face, index, FT_LOAD_NO_SCALE, &adv);
        it = advanceCache_.emplace(codepoint, float(adv)).first;
    }
    return it->second * size / unitsPerEm_;
}

float Font::Kerning(uint32_t left, uint32_t right, float size) const {
    if (!FT_HAS_KERNING(face_->face)) return 0.0f;
    FT_Vector k{};
    const FT_UInt a = FT_Get_Char_Index(face_->face, left), b = FT_Get_Char_Index(face_->face, right);
    if (FT_Get_Kerning(face_->face, a, b, FT_KERNING_UNSCALED, &k) != 0) return 0.0f;
    return float(k.x) * size / unitsPerEm_;
}

// Fills a page in rows ("shelves") from the top. On a fresh page a 30 x 40 glyph goes to (1, 1)
// and a 20 x 50 one to (32, 1); the next shelf then starts at y = 1 + 50 + 1 = 52. Only the last
// page is tried.
bool Font::Pack(int w, int h, int& pageIndex, int& x, int& y) {
    // Anything up to 1022 pixels a side passes, which ensures that the last fits() call, on a new
    // page, succeeds.
    if (w + 2 * kPadding > kPageSize || h + 2 * kPadding > kPageSize) return false;
    auto fits = [&](Page& p) {
        if (p.shelfX + w + kPadding > kPageSize) {  // next shelf
            p.shelfY += p.shelfHeight + kPadding;
            p.shelfX = kPadding;
            p.shelfHeight = 0;
        }
        if (p.shelfY + h + kPadding > kPageSize) return false;
        x = p.shelfX;
        y = p.shelfY;
        p.shelfX += w + kPadding;
        p.shelfHeight = std::max(p.shelfHeight, h);
        return true;
    };
    if (!pages_.empty() && fits(*pages_.back())) {
        pageIndex = int(pages_.size()) - 1;
        return true;
    }
    if (pages_.size() >= kMaxPages) {
        // Text animated through many sizes would otherwise grow the atlas without end: start
        // over. Quads already made keep their pages alive until they are drawn.
        glyphs_.clear();
        emptyGlyphs_.clear();
        pages_.clear();
    }
    auto page = std::make_unique<Page>();
    page->image = std::make_shared<Image>();
    page->image->width = kPageSize;
    page->image->height = kPageSize;
    page->image->pixels.assign(size_t(kPageSize) * kPageSize * 4, 0);
    // White with zero alpha: the tint alone gives the colour, and Glyph has only alpha to write.
    for (size_t i = 0; i < page->image->pixels.size(); i += 4) {
        page->image->pixels[i] = page->image->pixels[i + 1] = page->image->pixels[i + 2] = 255;
    }
    page->shelfX = kPadding;
    page->shelfY = kPadding;
    pages_.push_back(std::move(page));
    pageIndex = int(pages_.size()) - 1;
    return fits(*pages_.back());
}

// Returns nullptr when there is nothing to draw: a blank such as a space, a failed load, or a
// bitmap that is not 8-bit grey or too large for a page. The cache owns the result, so the pointer
// holds only until a later call makes Pack start the atlas over.
const GlyphBitmap* Font::Glyph(uint32_t codepoint, int pixelSize) {
    // Clamped before the key is made, so sizes 600 and 512 share one entry.
    pixelSize = std::clamp(pixelSize, 1, 512);
    const uint64_t key = GlyphKey(codepoint, pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second.get();
    if (emptyGlyphs_.contains(key)) return nullptr;

    FT_Face f = face_->face;
    if (face_->currentPixelSize != pixelSize) {
        FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixelSize));
        face_->currentPixelSize = pixelSize;
    }
    const FT_UInt index = FT_Get_Char_Index(f, codepoint);
    if (FT_Load_Glyph(f, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
        emptyGlyphs_[key] = true;
        return nullptr;
    }
    const FT_Bitmap& bm = f->glyph->bitmap;
    if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) {
        emptyGlyphs_[key] = true;
        return nullptr;
    }
    int pageIndex = 0, x = 0, y = 0;
    // May clear glyphs_ and pages_, so the page is looked up only afterwards. The bitmap belongs
    // to the face and is not affected.
    if (!Pack(int(bm.width), int(bm.rows), pageIndex, x, y)) {
        emptyGlyphs_[key] = true;
        return nullptr;
    }
    Page& page = *pages_[size_t(pageIndex)];
    for (unsigned row = 0; row < bm.rows; ++row) {
        // Rows are pitch bytes apart, which can be more than the width.
        const uint8_t* src = bm.buffer + ptrdiff_t(row) * bm.pitch;
        uint8_t* dst = page.image->pixels.data() + (size_t(y + int(row)) * kPageSize + size_t(x)) * 4;
        for (unsigned col = 0; col < bm.width; ++col) dst[col * 4 + 3] = src[col];
    }
    // Tells holders of the image that its pixels changed. Glyphs point at this counter, so those
    // made earlier see the change too.
    ++page.revision;
    auto glyph = std::make_unique<GlyphBitmap>();
    glyph->page = page.image;
    glyph->pageRevision = &page.revision;
    glyph->source = {float(x), float(y), float(bm.width), float(bm.rows)};
    glyph->left = float(f->glyph->bitmap_left);
    glyph->top = float(f->glyph->bitmap_top);
    const GlyphBitmap* out = glyph.get();
    glyphs_.emplace(key, std::move(glyph));
    return out;
}

// --- [Font sets] --------------------------------------------------------------------------

const FontPtr& FontSet::For(bool isBold, bool isItalic) const {
    // Bold italic falls back to bold, then italic, then regular.
    if (isBold && isItalic && boldItalic) return boldItalic;
    if (isBold && bold) return bold;
    if (isItalic && italic) return italic;
    return regular;
}

namespace {

struct DefaultFonts {
    std::mutex mutex;
    std::string path = FontLibrary::kDefaultFontPath;
    bool loaded = false;
    FontSet set;
    // Atomic so that Generation() needs no lock; it starts at 1, so a holder that begins at 0 sees
    // a change on its first check.
    std::atomic<uint64_t> generation{1};
};

DefaultFonts& Defaults() {
    static DefaultFonts d;
    return d;
}

FontPtr TryLoad(const std::filesystem::path& p) {
    // With an error code the check does not throw; a missing variant is normal and gives nullptr
    // without a log line.
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) return nullptr;
    auto r = Font::Load(p.string());
    return r ? *r : nullptr;
}

}  // namespace

void FontLibrary::SetDefaultFontPath(std::string path) {
    DefaultFonts& d = Defaults();
    std::lock_guard lock(d.mutex);
    if (d.path == path) return;
    d.path = std::move(path);
    d.loaded = false;
    // Drops only the library's own references: a font still held elsewhere lives on.
    d.set = {};
    ++d.generation;
}

uint64_t FontLibrary::Generation() { return Defaults().generation.load(); }

const std::string& FontLibrary::DefaultFontPath() { return Defaults().path; }

const FontSet& FontLibrary::Default() {
    DefaultFonts& d = Defaults();
    std::lock_guard lock(d.mutex);
    if (!d.loaded) {
        // Set before the attempt, so a failed load is tried and logged once, not at every call,
        // until the path changes.
        d.loaded = true;
        d.set = LoadSet(d.path);
        if (d.set.Empty()) DebugLog::Error("font: cannot open " + d.path + "; texts will not be drawn");
    }
    // The reference is to the shared set, which a path change empties; copy a FontPtr to keep a
    // font.
    return d.set;
}

FontSet FontLibrary::LoadSet(const std::string& regularPath) {
    FontSet set;
    auto regular = Font::Load(regularPath);
    if (!regular) return set;
    set.regular = *regular;
    const std::filesystem::path p(regularPath);
    const auto stem = p.stem().string();
    const auto ext = p.extension().string();
    const auto dir = p.parent_path();
    // Variants sit beside the regular file: "Sans.ttf" leads to "Sans-Bold.ttf", and for italic to
    // "Sans-Oblique.ttf", then "Sans-Italic.ttf". Those not found stay null, and For() falls back.
    set.bold = TryLoad(dir / (stem + "-Bold" + ext));
    set.italic = TryLoad(dir / (stem + "-Oblique" + ext));
    if (!set.italic) set.italic = TryLoad(dir / (stem + "-Italic" + ext));
    set.boldItalic = TryLoad(dir / (stem + "-BoldOblique" + ext));
    if (!set.boldItalic) set.boldItalic = TryLoad(dir / (stem + "-BoldItalic" + ext));
    return set;
}

}  // namespace lumen
