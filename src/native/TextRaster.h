#pragma once

#include "base/NBaseString.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "native/XPixelBuffer.h"
#include "ui/QFont.h"
#include "base/QColor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

/// Text format flags of text drawn in a box.
namespace TextFormat
{
inline constexpr unsigned kLeft = 0x0;
inline constexpr unsigned kTop = 0x0;
inline constexpr unsigned kCenter = 0x1;
inline constexpr unsigned kRight = 0x2;
inline constexpr unsigned kVCenter = 0x4;   ///< only with kSingleLine
inline constexpr unsigned kBottom = 0x8;    ///< only with kSingleLine
inline constexpr unsigned kSingleLine = 0x20;
inline constexpr unsigned kNoClip = 0x100;
} // namespace TextFormat

/// Text measuring and rasterising with Pango/cairo. Face names are mapped onto the Liberation
/// family; a positive record height is the cell height (ascent + descent), a negative one the
/// em size. Pixels are the buffer's 0x00RRGGBB; the top byte is left as found.
/// Texts laid out before are kept (per text and font) with their coverage, the least recently
/// used forgotten past a budget, so that text drawn again is not laid out again.
/// User-interface thread only.
class TextRaster : public QTextMetrics, public QGlyphRaster
{
public:
    /// What the laid-out texts may keep, about, before older ones are forgotten.
    static constexpr std::size_t kKeptBytes = std::size_t(8) << 20;

    explicit TextRaster(std::size_t keptBytes = kKeptBytes);
    ~TextRaster() override;
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;

    /// The Liberation family drawn for a face name: names starting with "times" give the serif,
    /// "courier" the monospace, every other name the sans-serif face (case ignored).
    [[nodiscard]] static const char* MapFaceName(const char* faceName);

    /// The family the font system actually loads for a font record.
    [[nodiscard]] std::string GetLoadedFamily(const QFontRecord& font);

    /// The bytes kept of laid-out texts.
    [[nodiscard]] std::size_t GetKeptBytes() const;

    [[nodiscard]] int GetTextExtent(const QFontRecord& font, const char* text,
                                    int length) override;
    [[nodiscard]] int GetLineHeight(const QFontRecord& font) override;
    /// The character drawn black on white, pixels darker than mid-grey set; control codes
    /// give an empty glyph.
    bool RasterizeGlyph(const QFontRecord& font, std::uint8_t code, QGlyphBitmap& out) override;

    /// Draws a text into an inclusive box with the format flags, lines cut at line feeds and
    /// `GetLineHeight` apart. Box and clip are inclusive, in buffer coordinates; only pixels
    /// inside the clip and, without kNoClip, inside the box change. Glyph coverage is blended
    /// with the colour (anti-aliased grey edges), so draw text in copy mode only.
    void DrawTextInBox(XPixelBuffer& target, const QRect& clip, const QRect& box,
                       const NBaseString& text, const QFontRecord& font, const QColor& colour,
                       unsigned format);

    /// DrawTextInBox onto a box whose pixels inside the clip all hold `ground` (a buffer pixel),
    /// as just after filling it: the same pixels, blended from a table.
    void DrawTextOnGround(XPixelBuffer& target, const QRect& clip, const QRect& box,
                          const NBaseString& text, const QFontRecord& font, const QColor& colour,
                          std::uint32_t ground, unsigned format);

    /// Writes a text with its top-left reference point at `point`, turned by the record's
    /// escapement around that point; only pixels inside `clip` change.
    void DrawTextAtPoint(XPixelBuffer& target, const QRect& clip, const QPoint& point,
                         const NBaseString& text, const QFontRecord& font, const QColor& colour);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
