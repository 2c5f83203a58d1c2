#pragma once

#include "base/NBaseString.h"

#include <cstdint>
#include <vector>

/// A platform font description: the cell height (positive) in pixels, weight, italic flag and
/// face name; the remaining fields are kept for the font system and are 0 here.
struct QFontRecord
{
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;   ///< tenths of a degree, counter-clockwise
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    char faceName[32] = {};
};

/// Text metrics of a font system: what text measuring needs from it.
class QTextMetrics
{
public:
    virtual ~QTextMetrics() = default;

    /// Width in pixels of one line of text (no line feeds) drawn in the font.
    [[nodiscard]] virtual int GetTextExtent(const QFontRecord& font, const char* text,
                                            int length) = 0;
    /// Ascent plus internal leading of the font.
    [[nodiscard]] virtual int GetLineHeight(const QFontRecord& font) = 0;
};

/// One character as a bitmap for OpenGL bitmap text: rows from the bottom up, each padded to
/// whole bytes, the leftmost pixel in the high bit of its byte; origin is the pen position
/// counted from the bitmap's left and bottom edges, advance the pen's move.
struct QGlyphBitmap
{
    int width = 0;
    int height = 0;
    int originX = 0;
    int originY = 0;
    int advance = 0;
    std::vector<std::uint8_t> bits;
};

/// Rasterises single characters for bitmap text; the drawing layer installs one.
class QGlyphRaster
{
public:
    virtual ~QGlyphRaster() = default;
    /// The glyph of a Latin-1 code in the font; false when it cannot be made.
    virtual bool RasterizeGlyph(const QFontRecord& font, std::uint8_t code, QGlyphBitmap& out) = 0;

    /// Installs raster (null: none); returns the previous one.
    static QGlyphRaster* Install(QGlyphRaster* raster);
    [[nodiscard]] static QGlyphRaster* Get();
};

/// Width and height of a text in a font: the text is cut at line feeds, the width is the widest
/// line + 2, the height is the line height times the line count (a final line feed adds a line).
void MeasureText(int& width, int& height, const NBaseString& text, const QFontRecord& font,
                 QTextMetrics& metrics);

/// A font: face kind, size and style, kept with the matching font record.
class QFont
{
public:
    enum Face
    {
        kTimes = 0,
        kSansSerif = 1,
        kTahoma = 2,
    };
    enum Style
    {
        kNormal = 0,
        kBold = 1,
        kItalic = 2,
    };
    struct Description
    {
        int face = kTimes;
        int size = 14;
        int style = kNormal;
    };

    QFont();
    QFont(int face, int size, int style);

    void Set(int face, int size, int style);
    void SetFrom(const Description& description);
    void SetFace(int face);
    void SetSize(int size);
    void SetStyle(int style);

    [[nodiscard]] int GetFace() const { return m_face; }
    [[nodiscard]] int GetSize() const { return m_size; }
    [[nodiscard]] int GetStyle() const { return m_style; }
    [[nodiscard]] const QFontRecord& GetRecord() const { return m_record; }

    /// Measured with the installed text metrics; width 2 and height 0 without them.
    void GetTextSize(int& width, int& height, const NBaseString& text) const;
    [[nodiscard]] int GetLineHeight() const;

    /// The font system's metrics used by all fonts; the drawing layer installs them.
    static void SetTextMetrics(QTextMetrics* metrics);
    [[nodiscard]] static QTextMetrics* GetTextMetrics();

private:
    int m_face = kTimes;
    int m_size = 14;
    int m_style = kNormal;
    QFontRecord m_record;
};
