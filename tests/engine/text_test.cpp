// Rich-text markup and layout: tags, wrapping, inline sprite widths, alignment.
#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw_context.h"
#include "platform/ui/text_element.h"

namespace lumen {
namespace {

using Kind = RichTextItem::Kind;

// Follows text from markup to screen. RichText::Parse is checked on plain strings, then
// TextElement is given a box and options and its Layout result is read, and where drawing matters
// the quads of a canvas are counted. Expected distances are taken from the font itself through
// LineHeight and Advance, not written in as numbers. The default font is shared by all these
// tests, so the one that changes its path has to put it back before it ends.
struct ParseCase {
    const char* name;
    const char* text;
    // One item per character or sprite; tags that are understood count for nothing.
    size_t items;
    Kind firstKind;
    const char* plain;  // StripTags
};

// GoogleTest runs the parameterized cases under the name Cases/Markup, so the plain TEST further
// down can use the suite name Markup as well.
class Markup : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Markup, ParsesTagsAndKeepsUnknownOnesAsText) {
    const ParseCase& c = GetParam();
    const auto items = RichText::Parse(c.text);
    EXPECT_EQ(items.size(), c.items);
    // Stops here on an empty result, because front() on an empty vector is undefined.
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().kind, c.firstKind);
    EXPECT_EQ(RichText::StripTags(c.text), c.plain);
}

// A few counts worked out: the quoted sprite gives the sprite, a space and 5, so 3 items; the
// unknown tag stays as six characters plus x, so 7; a br tag becomes one newline item. The invalid
// byte turns into a single replacement character, U+FFFD. Its literal is split in two because the
// letter a would otherwise be read as another hex digit of the escape. The names become test
// names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, Markup,
                         ::testing::Values(ParseCase{"bold", "<b>Да</b>", 2, Kind::Character, "Да"},
                                           ParseCase{"spriteQuoted", "<sprite name=\"coins\"> 5", 3, Kind::Sprite,
                                                     " 5"},
                                           ParseCase{"spriteBare", "<sprite name=Charisma> +2", 4, Kind::Sprite, " +2"},
                                           ParseCase{"unknownTag", "<wave>x", 7, Kind::Character, "<wave>x"},
                                           ParseCase{"lonelyBracket", "a < b", 5, Kind::Character, "a < b"},
                                           ParseCase{"noparse", "<noparse><b></noparse>", 3, Kind::Character, "<b>"},
                                           ParseCase{"lineBreaks", "a\nb<br>c", 5, Kind::Character, "a\nb\nc"},
                                           ParseCase{"badUtf8",
                                                     "\xff"
                                                     "a",
                                                     2, Kind::Character,
                                                     "\xEF\xBF\xBD"
                                                     "a"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Markup, StylesNestAndPop) {
    // The three items are r, B and n. B carries both the color and the bold style, and n, after
    // both closing tags, carries neither.
    const auto items = RichText::Parse("<color=#FF0000>r<b>B</b></color>n");
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(items[0].style.color);
    EXPECT_FLOAT_EQ(items[0].style.color->r, 1.0f);
    EXPECT_TRUE(items[1].style.bold);
    EXPECT_TRUE(items[1].style.color);
    EXPECT_FALSE(items[2].style.bold);
    EXPECT_FALSE(items[2].style.color);
}

class TextLayoutTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test measures text without
    // a font.
    void SetUp() override { ASSERT_FALSE(FontLibrary::Default().Empty()) << "DejaVu Sans is missing"; }

    // Holds a single sprite, twice as wide as it is high, on an opaque white image. Any name other
    // than wide is therefore a missing sprite.
    std::shared_ptr<SpriteSet> Sprites() {
        auto set = std::make_shared<SpriteSet>("test");
        auto img = std::make_shared<Image>();
        img->width = 128;
        img->height = 64;
        img->pixels.assign(size_t(128 * 64 * 4), 255);
        auto wide = std::make_shared<Sprite>();
        wide->image = img;
        wide->width = 128;
        wide->height = 64;
        set->Add("wide", wide);
        return set;
    }
};

// The vertical axis points up: the first line's baseline minus the second's is a positive line
// height. The hundredth added to the width limit absorbs float rounding.
TEST_F(TextLayoutTest, WrapsCyrillicWithinTheBox) {
    TextElement text("Длинная строка переносится по словам, чтобы поместиться в рамку", 40);
    text.SetSizeDelta({400, 600});
    const TextLayoutResult& l = text.Layout();
    ASSERT_GT(l.lines.size(), 2u);
    for (const TextLine& line : l.lines) EXPECT_LE(line.width, 400.0f + 0.01f);
    // Lines step down by the font's line height.
    EXPECT_NEAR(l.lines[0].baseline - l.lines[1].baseline, FontLibrary::Default().regular->LineHeight(40), 0.01f);
    // With wrapping off the same text is one line wider than 400, which shows that the box was
    // what broke it before.
    text.SetWrap(false);
    EXPECT_EQ(text.Layout().lines.size(), 1u);
    EXPECT_GT(text.PreferredSize().x, 400.0f);
}

TEST_F(TextLayoutTest, CutsAWordWiderThanTheBox) {
    TextElement text("Превысокомногорассмотрительствующий", 40);
    text.SetSizeDelta({200, 600});
    const TextLayoutResult& l = text.Layout();
    EXPECT_GT(l.lines.size(), 1u);
    for (const TextLine& line : l.lines) EXPECT_LE(line.width, 200.01f);
    // The word has 35 letters, so cutting it neither drops a letter nor adds a hyphen glyph.
    EXPECT_EQ(l.glyphs.size(), 35u);
}

TEST_F(TextLayoutTest, InlineSpriteIsOneEmHighAndKeepsItsAspect) {
    TextElement text("a<sprite name=\"wide\">b", 50);
    text.SetSpriteSet(Sprites());
    text.SetWrap(false);
    text.SetSizeDelta({1000, 200});
    const TextLayoutResult& l = text.Layout();
    ASSERT_EQ(l.sprites.size(), 1u);
    ASSERT_EQ(l.glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(l.sprites[0].rect.width, 100.0f);  // 50 high, twice as wide
    EXPECT_FLOAT_EQ(l.sprites[0].rect.height, 50.0f);
    // At font size 50 the sprite is 50 high and 50 * 128 / 64 = 100 wide, so b starts one advance
    // of a plus 100 after a.
    const float advanceA = FontLibrary::Default().regular->Advance('a', 50);
    EXPECT_NEAR(l.glyphs[1].x - l.glyphs[0].x, advanceA + 100.0f, 0.01f);
    // Two glyphs and one sprite: an inline sprite counts as a visible character.
    EXPECT_EQ(l.visibleCount, 3);
}

TEST_F(TextLayoutTest, MissingSpriteIsReportedOnceAndTakesNoRoom) {
    LogCapture log;
    TextElement text("x<sprite name=nothing>y", 40);
    text.SetSpriteSet(Sprites());
    text.SetSizeDelta({1000, 200});
    const auto& l = text.Layout();
    EXPECT_TRUE(l.sprites.empty());
    // The added space makes this a new text, so it is laid out again and meets the unknown name a
    // second time. The warning count must still be 1.
    text.SetText("x<sprite name=nothing>y ");
    (void)text.Layout();
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "nothing"));
}

TEST_F(TextLayoutTest, AlignsLinesAndFitsHeight) {
    TextElement text("Да", 40);
    text.SetSizeDelta({600, 300});
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    // Copied, not referenced, because the alignment changes below lay the text out anew.
    const TextLine line = text.Layout().lines.at(0);
    const Rect box = text.LocalRect();
    // Measured from the box's left edge, as local coordinates need not start at 0. Centered text
    // leaves half of the spare width on its left.
    EXPECT_NEAR(line.x - box.x, (600.0f - line.width) / 2, 0.01f);
    text.SetAlignment(HorizontalAlignment::Right);
    EXPECT_NEAR(text.Layout().lines.at(0).x + text.Layout().lines.at(0).width, box.XMax(), 0.01f);
    // Replaces the height of 300 with that of the content, here one line, once the layout is
    // rebuilt.
    text.SetFitHeight(true);
    text.RebuildLayout();
    EXPECT_NEAR(text.Size().y, FontLibrary::Default().regular->LineHeight(40), 0.01f);
}

TEST_F(TextLayoutTest, TypingShowsOnlyTheFirstCharacters) {
    auto canvas = std::make_shared<Canvas>();
    auto& text = canvas->Add<TextElement>("Привет", 40);
    text.SetSizeDelta({600, 100});
    auto quads = [&] {
        // A fresh list on each call, so quads from earlier calls are not counted again.
        DrawList list;
        canvas->BuildDrawList(list);
        return list.QuadCount();
    };
    EXPECT_EQ(quads(), 6u);
    text.SetMaxVisibleCharacters(2);
    EXPECT_EQ(quads(), 2u);
    // Zero hides the whole text; it does not mean that there is no limit.
    text.SetMaxVisibleCharacters(0);
    EXPECT_EQ(quads(), 0u);
}

}  // namespace
}  // namespace lumen

namespace lumen {
namespace {

TEST(TextAutoSize, ShrinksUntilTheTextFits) {
    TextElement text("Очень длинная подпись на маленькой кнопке", 60);
    text.SetSizeDelta({300, 80});
    EXPECT_FLOAT_EQ(text.ShownFontSize(), 60.0f);
    EXPECT_GT(text.Layout().preferredSize.y, 80.0f);
    // The argument is the smallest size allowed. The text still wraps at 300, so the height of 80
    // is what forces the size down from 60.
    text.SetAutoSize(10.0f);
    const float shown = text.ShownFontSize();
    EXPECT_LT(shown, 60.0f);
    EXPECT_GE(shown, 10.0f);
    EXPECT_LE(text.Layout().preferredSize.y, 80.0f + 0.01f);
    text.SetText("Да");  // a short text needs no shrinking
    // Shrinking starts from the size that was set, not from the last one shown, so a shorter text
    // returns to 60.
    EXPECT_FLOAT_EQ(text.ShownFontSize(), 60.0f);
}

}  // namespace
}  // namespace lumen

namespace lumen {
namespace {

TEST(GlyphAtlas, TextAnimatedThroughManySizesKeepsTheAtlasBounded) {
    auto font = Font::Load(FontLibrary::kDefaultFontPath);
    ASSERT_TRUE(font.ok());
    size_t most = 0;
    // 196 sizes from 8 to 398, times three letters, ask for 588 different glyphs, enough to reach
    // the page limit.
    for (int size = 8; size < 400; size += 2) {
        for (uint32_t cp : {uint32_t(0x416), uint32_t('W'), uint32_t(0x44F)}) {  // Ж W я
            const GlyphBitmap* g = (*font)->Glyph(cp, size);
            ASSERT_NE(g, nullptr);
            EXPECT_LE(g->source.XMax(), float(g->page->width));
            // The highest count is kept because the number of pages can fall again when the atlas
            // starts over.
            most = std::max(most, (*font)->PageCount());
        }
    }
    EXPECT_EQ(most, 8u);  // filled up to the limit, then started over
    // This glyph was already asked for during the loop; after the atlas has started over it must
    // still come back with a real width.
    const GlyphBitmap* again = (*font)->Glyph('W', 40);
    ASSERT_NE(again, nullptr);
    EXPECT_GT(again->source.width, 10.0f);
}

}  // namespace
}  // namespace lumen

namespace lumen {
namespace {

TEST(Fonts, AMissingFontFileLogsOnceAndDrawsNoText) {
    LogCapture log;
    auto canvas = std::make_shared<Canvas>();
    auto& live = canvas->Add<TextElement>("Живой текст", 40);
    live.SetSizeDelta({800, 100});
    // Checked before the path changes, so stopping here leaves the shared font as it was. The
    // later checks are not fatal, which lets the test reach the line that restores the path.
    ASSERT_FALSE(live.Layout().glyphs.empty());
    FontLibrary::SetDefaultFontPath("/nonexistent/NoSuchFont.ttf");
    DrawList list;
    canvas->BuildDrawList(list);  // a text laid out with the old font lays itself out again
    EXPECT_EQ(list.QuadCount(), 0u);
    TextElement text("Привет", 40);
    EXPECT_TRUE(text.Layout().glyphs.empty());
    TextElement other("Ещё", 40);
    EXPECT_TRUE(other.Layout().glyphs.empty());
    // Three texts met the missing file, the live one and two new ones, yet it is reported once.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "/nonexistent/NoSuchFont.ttf"));
    // The path is shared, so without this line later tests in the same process would find no font.
    // The six glyphs below show that a failed load does not stick.
    FontLibrary::SetDefaultFontPath(FontLibrary::kDefaultFontPath);
    TextElement back("Привет", 40);
    EXPECT_EQ(back.Layout().glyphs.size(), 6u);
}

}  // namespace
}  // namespace lumen
