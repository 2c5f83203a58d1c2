/*
 * Checks how text is measured, placed, clipped and kept by comparing drawings and extents with one
 * another instead of with stored pictures. Helpers build the font records and strings, draw black
 * text on a white 400 x 200 buffer and reduce the outcome to the bounding box of its ink.
 * GoogleTest constructs the fixture anew for each test, so each starts with a new m_raster, while
 * the calls within a test share it. The test of kept texts relies on that: it sets the shared
 * raster against a fresh one.
 */
#include "native/TextRaster.h"

#include "base/NString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Draw fills its buffer with this value and Ink takes it for untouched, so both must go on using
// the same one.
constexpr std::uint32_t kWhite = 0x00FFFFFF;
const QColor kBlack(0, 0, 0);

NString Text(const char* text)
{
    NString out;
    out.SetText(text, int(std::strlen(text)));
    return out;
}

// A positive height means the cell height and a negative one the em size; weight 400 is regular
// and 700 bold.
QFontRecord Font(const char* face, int height, int weight = 400)
{
    QFontRecord record;
    // The limit leaves the last byte as the record was constructed, since strncpy adds no
    // terminator when a name fills the space it is given.
    std::strncpy(record.faceName, face, sizeof(record.faceName) - 1);
    record.height = height;
    record.weight = weight;
    return record;
}

// The bounding box of the pixels that are no longer white; empty when none changed.
QRect Ink(const XPixelBuffer& buffer)
{
    QRect ink = kEmptyRect;
    bool any = false;
    for (int y = 0; y < buffer.GetHeight(); ++y)
    {
        for (int x = 0; x < buffer.GetWidth(); ++x)
        {
            if (buffer.Get(x, y) != kWhite)
            {
                // The first ink pixel replaces the empty rectangle, so kEmptyRect's own corners
                // never widen the bounds. Ink at (12, 5) and (10, 7) gives 10, 5, 12, 7, with
                // right and bottom inclusive.
                if (!any)
                {
                    ink = QRect(x, y, x, y);
                    any = true;
                }
                ink.Include(QPoint(x, y));
            }
        }
    }
    return ink;
}

class TextRasterTest : public ::testing::Test
{
protected:
    int Extent(const QFontRecord& font, const char* text)
    {
        return m_raster.GetTextExtent(font, text, int(std::strlen(text)));
    }

    // Every call paints on a new white buffer, so earlier calls can influence the pixels just
    // through what m_raster keeps. The default clip is the whole buffer, its corners inclusive.
    XPixelBuffer Draw(const QRect& box, const char* text, unsigned format,
                      const QRect& clip = QRect(0, 0, 399, 199))
    {
        XPixelBuffer buffer(400, 200, kWhite);
        m_raster.DrawTextInBox(buffer, clip, box, Text(text), m_font, kBlack, format);
        return buffer;
    }

    TextRaster m_raster;
    QFontRecord m_font = Font("MS Sans Serif", 16);
};

} // namespace

TEST_F(TextRasterTest, FaceNamesMapOntoLiberationFamilies)
{
    struct Case
    {
        const char* face;
        const char* family;
    };
    const Case cases[] = {
        {"MS Sans Serif", "Liberation Sans"},
        {"Tahoma", "Liberation Sans"},
        {"Arial", "Liberation Sans"},
        {"times", "Liberation Serif"},
        {"Times", "Liberation Serif"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier", "Liberation Mono"},
        {"Courier New", "Liberation Mono"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.face);
        // MapFaceName is called without a raster, so this checks the mapping alone; the next
        // expectation also depends on the fonts installed.
        EXPECT_STREQ(TextRaster::MapFaceName(c.face), c.family);
        // The font system really loads that family (it is installed and found).
        EXPECT_EQ(m_raster.GetLoadedFamily(Font(c.face, 14)), c.family);
    }
}

TEST_F(TextRasterTest, MeasuringIsSelfConsistent)
{
    const QFontRecord regular = Font("Tahoma", 14);
    const QFontRecord bold = Font("Tahoma", 14, 700);
    const QFontRecord twice = Font("Tahoma", 28);
    const char* sentence = "Retention time 12.5 min";

    EXPECT_EQ(Extent(regular, ""), 0);
    EXPECT_LT(Extent(regular, "ab"), Extent(regular, "abc"));
    EXPECT_LT(Extent(regular, "iiii"), Extent(regular, "WWWW"));
    EXPECT_GE(Extent(bold, sentence), Extent(regular, sentence));
    const int single = Extent(regular, sentence);
    // Scaling need not be exact, as rounding differs between sizes; a sentence 130 wide may come
    // out at 247 to 273 when doubled.
    EXPECT_NEAR(Extent(twice, sentence), 2 * single, single / 10);

    // Line height is ascent + internal leading: a little below the cell height.
    for (const int height : {10, 14, 20, 28, 40})
    {
        SCOPED_TRACE(height);
        const int line = m_raster.GetLineHeight(Font("Tahoma", height));
        EXPECT_LE(line, height);
        EXPECT_GE(line, height * 8 / 10);
    }
    EXPECT_NEAR(m_raster.GetLineHeight(twice), 2 * m_raster.GetLineHeight(regular), 1);
}

TEST_F(TextRasterTest, FontMeasuresWithInstalledRaster)
{
    // The installed metrics are shared by all fonts, so the former pointer is put back before the
    // fixture, and m_raster with it, is destroyed.
    QTextMetrics* previous = QFont::GetTextMetrics();
    QFont::SetTextMetrics(&m_raster);
    const QFont font(QFont::kSansSerif, 16, QFont::kNormal);
    int width = 0;
    int height = 0;
    font.GetTextSize(width, height, Text("W\n"));
    QFont::SetTextMetrics(previous);
    // GetTextSize adds 2 to the width of the text, and the trailing line break counts as a second,
    // empty line in the height.
    EXPECT_EQ(width, Extent(font.GetRecord(), "W") + 2);
    EXPECT_EQ(height, 2 * m_raster.GetLineHeight(font.GetRecord()));
}

TEST_F(TextRasterTest, SameTextRendersSamePixels)
{
    const QRect box(10, 10, 300, 100);
    const XPixelBuffer first = Draw(box, "Peak 1024.5\nm/z", 0);
    // Something else drawn in between must not change the result.
    Draw(box, "other text", TextFormat::kCenter);
    const XPixelBuffer second = Draw(box, "Peak 1024.5\nm/z", 0);
    // Two blank buffers would compare equal as well, so there has to be ink before the comparison
    // means anything.
    EXPECT_FALSE(Ink(first).IsEmpty());
    EXPECT_EQ(first.GetPixels(), second.GetPixels());
}

TEST_F(TextRasterTest, NothingOutsideClipOrBox)
{
    const char* text = "WWWWWWWWWWWWWWWW\nWWWWWWWWWWWWWWWW";
    struct Case
    {
        const char* name;
        QRect box;
        QRect clip;
        unsigned format;
        // The area ink may touch: the overlap of box and clip, or the clip alone with kNoClip. For
        // the third case columns 10 to 50 and 30 to 399 leave 30 to 50, and rows 10 to 30 and 0 to
        // 15 leave 10 to 15.
        QRect allowed;
    };
    const Case cases[] = {
        {"clip inside box", QRect(0, 0, 399, 199), QRect(20, 5, 60, 20), 0, QRect(20, 5, 60, 20)},
        {"box smaller than text", QRect(10, 10, 50, 20), QRect(0, 0, 399, 199), 0,
         QRect(10, 10, 50, 20)},
        {"clip and box overlap", QRect(10, 10, 50, 30), QRect(30, 0, 399, 15), 0,
         QRect(30, 10, 50, 15)},
        {"no-clip leaves only the clip", QRect(10, 10, 50, 20), QRect(0, 0, 120, 60),
         TextFormat::kNoClip, QRect(0, 0, 120, 60)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const XPixelBuffer buffer = Draw(c.box, text, c.format, c.clip);
        const QRect ink = Ink(buffer);
        ASSERT_FALSE(ink.IsEmpty());
        // Cutting the ink to the allowed area changes nothing exactly when it already lies inside.
        EXPECT_EQ(QRect::Intersected(ink, c.allowed), ink);
    }
    // Without the flag the text spills past a small box.
    const QRect spilled = Ink(Draw(QRect(10, 10, 50, 20), text, TextFormat::kNoClip));
    EXPECT_GT(spilled.right, 50);
    EXPECT_GT(spilled.bottom, 20);
}

TEST_F(TextRasterTest, TextHangingOffTheBufferIsCut)
{
    // Box and clip both reach past the buffer on all four sides, leaving its own bounds as the
    // only limit to the drawing.
    const XPixelBuffer buffer = Draw(QRect(-20, -5, 1000, 1000), "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
                                     0, QRect(-100, -100, 1000, 1000));
    EXPECT_FALSE(Ink(buffer).IsEmpty());
}

TEST_F(TextRasterTest, AlignmentMovesText)
{
    const char* text = "Mass";
    const QRect box(20, 30, 219, 129);  // 200 x 100
    const int width = Extent(m_font, text);
    const int line = m_raster.GetLineHeight(m_font);
    struct Case
    {
        const char* name;
        unsigned format;
        int dx;
        int dy;
    };
    // Shifts are relative to top-left text in the 200 x 100 box; a text 37 wide would move by (200
    // - 37) / 2 = 81 when centred. Vertical flags count only together with kSingleLine.
    const Case cases[] = {
        {"centre", TextFormat::kCenter, (200 - width) / 2, 0},
        {"right", TextFormat::kRight, 200 - width, 0},
        {"vertical centre needs single line", TextFormat::kVCenter, 0, 0},
        {"bottom needs single line", TextFormat::kBottom, 0, 0},
        {"single line, vertical centre", TextFormat::kSingleLine | TextFormat::kVCenter, 0,
         (100 - line) / 2},
        {"single line, bottom", TextFormat::kSingleLine | TextFormat::kBottom, 0, 100 - line},
        {"single line, bottom right",
         TextFormat::kSingleLine | TextFormat::kBottom | TextFormat::kRight, 200 - width,
         100 - line},
    };
    // Ink need not start exactly at the box corner, because glyphs have side bearings and space
    // above them. Measuring from a plain drawing cancels that.
    const QRect reference = Ink(Draw(box, text, 0));
    ASSERT_FALSE(reference.IsEmpty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QRect ink = Ink(Draw(box, text, c.format));
        EXPECT_EQ(ink.left - reference.left, c.dx);
        EXPECT_EQ(ink.top - reference.top, c.dy);
        EXPECT_EQ(ink.GetSize(), reference.GetSize());
    }
}

TEST_F(TextRasterTest, LinesAreOneLineHeightApart)
{
    const int line = m_raster.GetLineHeight(m_font);
    // The empty first line moves the text down by one line height, so a box that starts that much
    // lower must give identical pixels.
    const XPixelBuffer second = Draw(QRect(10, 10, 300, 150), "\nXy", 0);
    const XPixelBuffer moved = Draw(QRect(10, 10 + line, 300, 150), "Xy", 0);
    EXPECT_EQ(second.GetPixels(), moved.GetPixels());
    // Single-line format joins the lines.
    const QRect joined = Ink(Draw(QRect(10, 10, 300, 150), "Xy\nXy", TextFormat::kSingleLine));
    const QRect twice = Ink(Draw(QRect(10, 10, 300, 150), "XyXy", 0));
    EXPECT_EQ(joined, twice);
}

TEST_F(TextRasterTest, TextAtPointTurnsByEscapement)
{
    const QPoint point(100, 150);
    const QRect all(0, 0, 399, 199);
    XPixelBuffer level(400, 200, kWhite);
    m_raster.DrawTextAtPoint(level, all, point, Text("Intensity"), m_font, kBlack);
    // Unturned, the text sits where a box at the point would put it.
    EXPECT_EQ(level.GetPixels(), Draw(QRect(100, 150, 399, 199), "Intensity", 0).GetPixels());

    QFontRecord turned = m_font;
    // Tenths of a degree: 900 is a quarter turn.
    turned.escapement = 900;
    XPixelBuffer upward(400, 200, kWhite);
    m_raster.DrawTextAtPoint(upward, all, point, Text("Intensity"), turned, kBlack);
    const QRect ink = Ink(upward);
    const QRect flat = Ink(level);
    ASSERT_FALSE(ink.IsEmpty());
    // Turned a quarter counter-clockwise: it reads upwards from the point, its top to the left.
    EXPECT_LE(ink.bottom, point.y + 1);
    EXPECT_GE(ink.left, point.x - 1);
    // A quarter turn swaps the ink's width and height; the 2 pixels of slack allow for glyphs
    // being rasterised differently when turned.
    EXPECT_NEAR(ink.bottom - ink.top, flat.right - flat.left, 2);
    EXPECT_NEAR(ink.right - ink.left, flat.bottom - flat.top, 2);
}

// Bitmap glyphs: ink where the character is drawn, below the baseline only for descenders, the
// pen's advance as the text's width; control codes are empty.
TEST_F(TextRasterTest, GlyphBitmapsHoldTheDrawnCharacter)
{
    // Counts the set bits in rows fromRow up to but excluding toRow. Rows are padded to whole
    // bytes, so a glyph 9 wide takes (9 + 7) / 8 = 2 bytes a row.
    const auto ink = [](const QGlyphBitmap& glyph, int fromRow, int toRow)
    {
        const int rowBytes = (glyph.width + 7) / 8;
        int count = 0;
        for (int row = fromRow; row < toRow; ++row)
            for (int b = 0; b < rowBytes; ++b)
                count += __builtin_popcount(glyph.bits[std::size_t(row * rowBytes + b)]);
        return count;
    };
    QGlyphBitmap l;
    ASSERT_TRUE(m_raster.RasterizeGlyph(m_font, 'l', l));
    EXPECT_EQ(l.advance, Extent(m_font, "l"));
    // Row 0 is the bottom one, so the rows before originY lie under the baseline: empty for 'l',
    // inked by the tail of 'g' further on.
    EXPECT_GT(ink(l, l.originY, l.height), 8);
    EXPECT_EQ(ink(l, 0, l.originY), 0);
    QGlyphBitmap g;
    ASSERT_TRUE(m_raster.RasterizeGlyph(m_font, 'g', g));
    EXPECT_GT(ink(g, 0, g.originY), 0);
    QGlyphBitmap degree;
    ASSERT_TRUE(m_raster.RasterizeGlyph(m_font, 0xB0, degree));
    // The raster takes a character code for a glyph and UTF-8 bytes for an extent; 0xB0 and C2 B0
    // are the same character.
    EXPECT_EQ(degree.advance, Extent(m_font, "\xC2\xB0"));
    EXPECT_GT(ink(degree, degree.originY, degree.height), 0);

    QGlyphBitmap space;
    ASSERT_TRUE(m_raster.RasterizeGlyph(m_font, ' ', space));
    EXPECT_GT(space.advance, 0);
    EXPECT_EQ(ink(space, 0, space.height), 0);
    QGlyphBitmap control;
    ASSERT_TRUE(m_raster.RasterizeGlyph(m_font, 0x01, control));
    EXPECT_EQ(control.advance, 0);
    EXPECT_TRUE(control.bits.empty());
}

// Texts laid out before are drawn from what was kept: whatever came before, each draw gives the
// pixels and extents of a raster that lays the text out for the first time.
TEST_F(TextRasterTest, KeptTextsDrawAsFreshlyLaidOut)
{
    struct Case
    {
        const char* name;
        QFontRecord font;
        const char* text;
    };
    QFontRecord italic = Font("Tahoma", 16);
    italic.italic = 1;
    // Every other case differs from the first in one font field or in the text, so a key that
    // ignored the difference would bring back the wrong pixels.
    const Case cases[] = {
        {"sans", Font("Tahoma", 16), "1234"},
        {"taller", Font("Tahoma", 20), "1234"},
        {"em size", Font("Tahoma", -16), "1234"},
        {"bold", Font("Tahoma", 16, 700), "1234"},
        {"italic", italic, "1234"},
        {"serif", Font("Times New Roman", 16), "1234"},
        {"mono", Font("Courier", 16), "1234"},
        {"other text", Font("Tahoma", 16), "1243"},
        {"longer", Font("Tahoma", 16), "12345"},
    };
    const QRect box(10, 10, 120, 40);
    const QRect all(0, 0, 399, 199);
    const QRect cut(10, 10, 18, 22);
    const auto draw = [&](TextRaster& raster, const Case& c, const QRect& clip)
    {
        XPixelBuffer buffer(400, 200, kWhite);
        raster.DrawTextInBox(buffer, clip, box, Text(c.text), c.font, kBlack, 0);
        return buffer.GetPixels();
    };
    // Cut by a clip first, then whole, then again after all the others.
    for (const QRect& clip : {cut, all, all})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            TextRaster fresh;
            EXPECT_EQ(draw(m_raster, c, clip), draw(fresh, c, clip));
            // This raster has drawn nothing, so its extent cannot come from a text kept by
            // drawing.
            TextRaster measuring;
            const int length = int(std::strlen(c.text));
            EXPECT_EQ(m_raster.GetTextExtent(c.font, c.text, length),
                      measuring.GetTextExtent(c.font, c.text, length));
        }
    EXPECT_GT(m_raster.GetKeptBytes(), 0u);

    // Turned text is kept per angle.
    for (const int escapement : {0, 900, 0, 450})
    {
        SCOPED_TRACE(escapement);
        QFontRecord font = m_font;
        font.escapement = escapement;
        XPixelBuffer kept(400, 200, kWhite);
        m_raster.DrawTextAtPoint(kept, all, QPoint(150, 150), Text("Turn 1"), font, kBlack);
        XPixelBuffer laidOut(400, 200, kWhite);
        TextRaster fresh;
        fresh.DrawTextAtPoint(laidOut, all, QPoint(150, 150), Text("Turn 1"), font, kBlack);
        EXPECT_EQ(kept.GetPixels(), laidOut.GetPixels());
    }
}

// Past its budget the raster forgets the texts used longest ago; a forgotten text is laid out
// again as before.
TEST_F(TextRasterTest, KeptTextsStayWithinTheirBudget)
{
    constexpr std::size_t kBudget = 64 << 10;
    TextRaster raster(kBudget);
    const QRect box(10, 10, 200, 60);
    const auto draw = [&](TextRaster& target, int number)
    {
        XPixelBuffer buffer(400, 200, kWhite);
        const std::string text = std::to_string(number);
        target.DrawTextInBox(buffer, buffer.GetBounds(), box, Text(text.c_str()), m_font,
                             kBlack, 0);
        return buffer.GetPixels();
    };
    const std::vector<std::uint32_t> first = draw(raster, 100000);
    std::size_t most = 0;
    for (int number = 100001; number < 103000; ++number)
    {
        (void)draw(raster, number);
        most = std::max(most, raster.GetKeptBytes());
    }
    // One text more than the budget at most.
    EXPECT_LE(most, kBudget + 4096);
    // Forgetting has to stop early: more than a quarter of the budget, 16384 bytes, is still held.
    EXPECT_GT(raster.GetKeptBytes(), kBudget / 4);
    EXPECT_EQ(draw(raster, 100000), first);

    // A text in use stays when others are forgotten.
    std::size_t kept = raster.GetKeptBytes();
    // Runs until a draw leaves fewer bytes than were held before it, the sign that texts were
    // forgotten. Text 100000 is drawn again at every sixteenth number, starting with 200000, which
    // keeps it among the recently used.
    for (int number = 200000; raster.GetKeptBytes() >= kept; ++number)
    {
        if (number % 16 == 0)
            (void)draw(raster, 100000);
        kept = raster.GetKeptBytes();
        (void)draw(raster, number);
    }
    kept = raster.GetKeptBytes();
    EXPECT_EQ(draw(raster, 100000), first);
    // An unchanged count shows the text was still kept; laying it out again would have added
    // bytes.
    EXPECT_EQ(raster.GetKeptBytes(), kept);
}

// Onto a box that holds one pixel value, text gives what blending it onto the box gives: lines
// that overlap, clips, alignment, and text let out of the box onto other pixels.
TEST_F(TextRasterTest, TextOnGroundIsTextBlendedOntoTheBox)
{
    struct Case
    {
        const char* name;
        const char* text;
        QRect box;
        QRect clip;
        unsigned format;
        std::uint32_t ground;
        QColor colour;
    };
    const QRect all(0, 0, 399, 199);
    const Case cases[] = {
        {"label", "12345", QRect(20, 30, 70, 45), all, 0, 0x00C0C0C0, QColor(200, 0, 0)},
        {"top byte kept", "12345", QRect(20, 30, 70, 45), all, 0, 0x7F102030,
         QColor(255, 255, 0)},
        {"clipped", "12345", QRect(20, 30, 70, 45), QRect(25, 33, 40, 40), 0, 0x00C0C0C0,
         kBlack},
        {"overlapping lines", "gjpqy\n\xC3\x80\xC3\x89\xC3\x8E|", QRect(20, 30, 160, 90), all, 0,
         0x00FFFF00, QColor(0, 0, 255)},
        {"centred", "Peak", QRect(20, 30, 160, 90), all,
         TextFormat::kSingleLine | TextFormat::kVCenter | TextFormat::kCenter, 0x00FFFF00,
         kBlack},
        {"out of the box", "WWWWWWWWWWWW\nWWWWWWWWWWWW", QRect(20, 30, 50, 40), all,
         TextFormat::kNoClip, 0x00FFFF00, kBlack},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        XPixelBuffer blended(400, 200, kWhite);
        // Both buffers get the ground only where box and clip meet and stay white elsewhere, so
        // text let out of the box must blend with white there, not with the ground.
        const QRect filled = QRect::Intersected(c.box, c.clip);
        for (int y = filled.top; y <= filled.bottom; ++y)
            std::fill(blended.GetRow(y) + filled.left, blended.GetRow(y) + filled.right + 1,
                      c.ground);
        const XPixelBuffer before = blended;
        XPixelBuffer onGround = blended;
        m_raster.DrawTextInBox(blended, c.clip, c.box, Text(c.text), m_font, c.colour, c.format);
        m_raster.DrawTextOnGround(onGround, c.clip, c.box, Text(c.text), m_font, c.colour,
                                  c.ground, c.format);
        // Rules out a case in which neither call drew anything.
        EXPECT_NE(blended.GetPixels(), before.GetPixels());
        EXPECT_EQ(onGround.GetPixels(), blended.GetPixels());
    }
}
