/*
 * Keeps a font's face, size and style together with the platform record derived from them, and
 * measures text by passing that record to one process-wide metrics object. Each part setter writes
 * its own fields of the record, so their order does not matter. The glyph rasteriser is a second
 * process-wide pointer, independent of the metrics.
 */
#include "ui/QFont.h"

#include <cstring>

namespace
{

QTextMetrics* s_metrics = nullptr;

} // namespace

void MeasureText(int& width, int& height, const NBaseString& text, const QFontRecord& font,
                 QTextMetrics& metrics)
{
    const char* p = text.GetText();
    const int length = text.GetLength();
    int widest = 0;
    int lines = 0;
    int start = 0;
    while (start < length)
    {
        int end = start;
        while (end < length && p[end] != '\n')
        {
            ++end;
        }
        const int extent = metrics.GetTextExtent(font, p + start, end - start);
        if (extent > widest)
        {
            widest = extent;
        }
        ++lines;
        // Steps over the line feed. "ab\n\ncd" is cut into "ab", "" and "cd", so an empty line in
        // between counts too.
        start = end + 1;
    }
    // A final line feed leaves start equal to length, so the loop ends before the empty line after
    // it: "ab\n" gives 1 line there and 2 here.
    if (length > 0 && p[length - 1] == '\n')
    {
        ++lines;
    }
    width = widest + 2;
    height = lines > 0 ? metrics.GetLineHeight(font) * lines : 0;
}

QFont::QFont()
    : QFont(kTimes, 14, kNormal)
{
}

QFont::QFont(int face, int size, int style)
{
    Set(face, size, style);
}

void QFont::Set(int face, int size, int style)
{
    SetFace(face);
    SetSize(size);
    SetStyle(style);
}

void QFont::SetFrom(const Description& description)
{
    Set(description.face, description.size, description.style);
}

void QFont::SetFace(int face)
{
    m_face = face;
    const char* name = nullptr;
    switch (face)
    {
    case kTimes:
        name = "times";
        break;
    case kSansSerif:
        name = "MS Sans Serif";
        break;
    case kTahoma:
        name = "Tahoma";
        break;
    default:
        // An unknown face is kept in m_face, while the record retains its previous face name.
        return;
    }
    // Clearing the array first removes the tail of a longer earlier name, and copying at most 31
    // characters keeps the last byte as terminator.
    std::memset(m_record.faceName, 0, sizeof(m_record.faceName));
    std::strncpy(m_record.faceName, name, sizeof(m_record.faceName) - 1);
}

void QFont::SetSize(int size)
{
    m_size = size;
    m_record.height = size;
}

void QFont::SetStyle(int style)
{
    m_style = style;
    m_record.weight = style == kBold ? 700 : 400;
    m_record.italic = style == kItalic ? 1 : 0;
}

void QFont::GetTextSize(int& width, int& height, const NBaseString& text) const
{
    if (s_metrics == nullptr)
    {
        width = 2;
        height = 0;
        return;
    }
    MeasureText(width, height, text, m_record, *s_metrics);
}

int QFont::GetLineHeight() const
{
    return s_metrics != nullptr ? s_metrics->GetLineHeight(m_record) : 0;
}

void QFont::SetTextMetrics(QTextMetrics* metrics)
{
    s_metrics = metrics;
}

QTextMetrics* QFont::GetTextMetrics()
{
    return s_metrics;
}

namespace
{
QGlyphRaster* s_glyphRaster = nullptr; // not owned
} // namespace

QGlyphRaster* QGlyphRaster::Install(QGlyphRaster* raster)
{
    QGlyphRaster* previous = s_glyphRaster;
    s_glyphRaster = raster;
    return previous;
}

QGlyphRaster* QGlyphRaster::Get()
{
    return s_glyphRaster;
}
