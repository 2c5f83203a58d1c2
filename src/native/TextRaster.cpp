#include "native/TextRaster.h"

#include "base/NString.h"
#include "base/QColor.h"
#include "native/XPixelBuffer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

namespace
{

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix)
    {
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix)
        {
            return false;
        }
    }
    return true;
}

// Glyph coverage laid out on an 8-bit surface: `x`, `y` is where its top-left pixel goes.
struct Coverage
{
    cairo_surface_t* surface = nullptr;
    int x = 0;
    int y = 0;
};

void Composite(XPixelBuffer& target, const QRect& clip, const Coverage& coverage,
               const QColor& colour)
{
    cairo_surface_flush(coverage.surface);
    const unsigned char* data = cairo_image_surface_get_data(coverage.surface);
    const int width = cairo_image_surface_get_width(coverage.surface);
    const int height = cairo_image_surface_get_height(coverage.surface);
    const int stride = cairo_image_surface_get_stride(coverage.surface);
    QRect area(coverage.x, coverage.y, coverage.x + width - 1, coverage.y + height - 1);
    area.Intersect(clip);
    area.Intersect(target.GetBounds());
    if (data == nullptr || area.IsEmpty())
    {
        return;
    }
    const std::uint32_t red = colour.red;
    const std::uint32_t green = colour.green;
    const std::uint32_t blue = colour.blue;
    for (int y = area.top; y <= area.bottom; ++y)
    {
        const unsigned char* src = data + std::ptrdiff_t(y - coverage.y) * stride;
        std::uint32_t* dst = target.GetRow(y);
        for (int x = area.left; x <= area.right; ++x)
        {
            const std::uint32_t a = src[x - coverage.x];
            if (a == 0)
            {
                continue;
            }
            const std::uint32_t old = dst[x];
            const std::uint32_t na = 255 - a;
            const std::uint32_t r = (red * a + ((old >> 16) & 0xFF) * na + 127) / 255;
            const std::uint32_t g = (green * a + ((old >> 8) & 0xFF) * na + 127) / 255;
            const std::uint32_t b = (blue * a + (old & 0xFF) * na + 127) / 255;
            dst[x] = (old & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
    }
}

} // namespace

struct TextRaster::Impl
{
    // Pixel sizes of one font record: em size for Pango, ascent and line height.
    struct Sizes
    {
        double em = 0;
        int ascent = 0;
        int lineHeight = 0;
    };

    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    std::map<std::tuple<std::string, int, int, int>, Sizes> sizes;

    Impl()
    {
        fontMap = pango_cairo_font_map_new();
        context = pango_font_map_create_context(fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 96.0);
        layout = pango_layout_new(context);
    }

    ~Impl()
    {
        g_object_unref(layout);
        g_object_unref(context);
        g_object_unref(fontMap);
    }

    static PangoFontDescription* Describe(const QFontRecord& font, double em)
    {
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, MapFaceName(font.faceName));
        pango_font_description_set_weight(
            description, font.weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(
            description, font.italic != 0 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_font_description_set_absolute_size(description, em * PANGO_SCALE);
        return description;
    }

    // A positive height is the cell height (ascent + descent), a negative one the em size.
    const Sizes& GetSizes(const QFontRecord& font)
    {
        const int height = font.height != 0 ? font.height : 13;
        const auto key = std::make_tuple(std::string(MapFaceName(font.faceName)), height,
                                         font.weight >= 600 ? 1 : 0, font.italic != 0 ? 1 : 0);
        const auto found = sizes.find(key);
        if (found != sizes.end())
        {
            return found->second;
        }
        // Proportions from a large size, where rounding of the hinted metrics does not matter.
        constexpr double reference = 1000.0;
        PangoFontDescription* description = Describe(font, reference);
        PangoFontMetrics* metrics = pango_context_get_metrics(context, description, nullptr);
        double ascent = double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE / reference;
        double cell = ascent + double(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE /
                                   reference;
        pango_font_metrics_unref(metrics);
        pango_font_description_free(description);
        if (cell <= 0)
        {
            ascent = 0.8;
            cell = 1.0;
        }
        Sizes result;
        result.em = height > 0 ? height / cell : -height;
        const double internalLeading = std::max(0.0, (cell - 1.0) * result.em);
        result.ascent = int(std::lround(ascent * result.em));
        result.lineHeight = std::max(1, int(std::lround(ascent * result.em + internalLeading)));
        return sizes.emplace(key, result).first->second;
    }

    // Lays one text out in the font; returns its logical width in pixels.
    int Layout(const QFontRecord& font, const char* text, int length)
    {
        PangoFontDescription* description = Describe(font, GetSizes(font).em);
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
        pango_layout_set_text(layout, text, length);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        return logical.width;
    }

    // Rasterises the current layout turned by `degrees` counter-clockwise around the layout's
    // origin, which lands at `originX`, `originY`.
    Coverage Rasterise(int originX, int originY, double degrees)
    {
        PangoRectangle ink;
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        const int left = std::min(ink.x, logical.x) - 1;
        const int top = std::min(ink.y, logical.y) - 1;
        const int right = std::max(ink.x + ink.width, logical.x + logical.width) + 1;
        const int bottom = std::max(ink.y + ink.height, logical.y + logical.height) + 1;
        const double angle = degrees * M_PI / 180.0;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        double minX = 1e9;
        double minY = 1e9;
        double maxX = -1e9;
        double maxY = -1e9;
        for (const int cx : {left, right})
        {
            for (const int cy : {top, bottom})
            {
                // Counter-clockwise on a screen whose y axis points down.
                const double x = cx * c + cy * s;
                const double y = -cx * s + cy * c;
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
        const int x0 = int(std::floor(minX));
        const int y0 = int(std::floor(minY));
        const int width = std::max(1, int(std::ceil(maxX)) - x0);
        const int height = std::max(1, int(std::ceil(maxY)) - y0);
        Coverage coverage;
        coverage.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
        coverage.x = originX + x0;
        coverage.y = originY + y0;
        cairo_t* cr = cairo_create(coverage.surface);
        cairo_translate(cr, -x0, -y0);
        cairo_rotate(cr, -angle);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout(cr, layout);
        cairo_destroy(cr);
        return coverage;
    }
};

TextRaster::TextRaster()
    : m_impl(std::make_unique<Impl>())
{
}

TextRaster::~TextRaster() = default;

const char* TextRaster::MapFaceName(const char* faceName)
{
    if (StartsWithNoCase(faceName, "times"))
    {
        return "Liberation Serif";
    }
    if (StartsWithNoCase(faceName, "courier"))
    {
        return "Liberation Mono";
    }
    return "Liberation Sans";
}

std::string TextRaster::GetLoadedFamily(const QFontRecord& font)
{
    PangoFontDescription* description = Impl::Describe(font, m_impl->GetSizes(font).em);
    PangoFont* loaded = pango_context_load_font(m_impl->context, description);
    pango_font_description_free(description);
    if (loaded == nullptr)
    {
        return {};
    }
    PangoFontDescription* actual = pango_font_describe(loaded);
    const char* family = pango_font_description_get_family(actual);
    std::string result = family != nullptr ? family : "";
    pango_font_description_free(actual);
    g_object_unref(loaded);
    return result;
}

int TextRaster::GetTextExtent(const QFontRecord& font, const char* text, int length)
{
    return length > 0 ? m_impl->Layout(font, text, length) : 0;
}

int TextRaster::GetLineHeight(const QFontRecord& font)
{
    return m_impl->GetSizes(font).lineHeight;
}

void TextRaster::DrawTextInBox(XPixelBuffer& target, const QRect& clip, const QRect& box,
                               const NBaseString& text, const QFontRecord& font,
                               const QColor& colour, unsigned format)
{
    QRect area = clip;
    if ((format & TextFormat::kNoClip) == 0)
    {
        area.Intersect(box);
    }
    if (area.IsEmpty())
    {
        return;
    }
    const Impl::Sizes& sizes = m_impl->GetSizes(font);
    const bool single = (format & TextFormat::kSingleLine) != 0;
    std::string all(text.GetText(), std::size_t(text.GetLength()));
    if (single)
    {
        all.erase(std::remove(all.begin(), all.end(), '\n'), all.end());
    }
    int top = box.top;
    if (single && (format & TextFormat::kBottom) != 0)
    {
        top = box.bottom + 1 - sizes.lineHeight;
    }
    else if (single && (format & TextFormat::kVCenter) != 0)
    {
        top = box.top + (box.bottom + 1 - box.top - sizes.lineHeight) / 2;
    }
    std::size_t start = 0;
    while (start < all.size())
    {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos)
        {
            end = all.size();
        }
        if (end > start && top <= area.bottom && top + sizes.lineHeight > area.top)
        {
            const int width = m_impl->Layout(font, all.data() + start, int(end - start));
            int left = box.left;
            if ((format & TextFormat::kRight) != 0)
            {
                left = box.right + 1 - width;
            }
            else if ((format & TextFormat::kCenter) != 0)
            {
                left = box.left + (box.right + 1 - box.left - width) / 2;
            }
            const int baseline = pango_layout_get_baseline(m_impl->layout) / PANGO_SCALE;
            Coverage coverage = m_impl->Rasterise(left, top + sizes.ascent - baseline, 0.0);
            Composite(target, area, coverage, colour);
            cairo_surface_destroy(coverage.surface);
        }
        top += sizes.lineHeight;
        start = end + 1;
    }
}

void TextRaster::DrawTextAtPoint(XPixelBuffer& target, const QRect& clip, const QPoint& point,
                                 const NBaseString& text, const QFontRecord& font,
                                 const QColor& colour)
{
    if (clip.IsEmpty() || text.GetLength() == 0)
    {
        return;
    }
    const Impl::Sizes& sizes = m_impl->GetSizes(font);
    m_impl->Layout(font, text.GetText(), text.GetLength());
    const int baseline = pango_layout_get_baseline(m_impl->layout) / PANGO_SCALE;
    // The layout's top is moved so that its baseline sits the font's ascent below the point,
    // before turning.
    const double angle = font.escapement / 10.0;
    const double radians = angle * M_PI / 180.0;
    const int shift = sizes.ascent - baseline;
    const int dx = int(std::lround(shift * std::sin(radians)));
    const int dy = int(std::lround(shift * std::cos(radians)));
    Coverage coverage = m_impl->Rasterise(point.x + dx, point.y + dy, angle);
    Composite(target, clip, coverage, colour);
    cairo_surface_destroy(coverage.surface);
}

bool TextRaster::RasterizeGlyph(const QFontRecord& font, std::uint8_t code, QGlyphBitmap& out)
{
    out = QGlyphBitmap();
    if (code < 0x20 || (code >= 0x7F && code < 0xA0))
        return true;
    char text[3] = {};
    int length = 1;
    if (code < 0x80)
        text[0] = char(code);
    else
    {
        text[0] = char(0xC0 | code >> 6);
        text[1] = char(0x80 | (code & 0x3F));
        length = 2;
    }
    const Impl::Sizes& sizes = m_impl->GetSizes(font);
    out.advance = GetTextExtent(font, text, length);
    // Room below the line for descenders.
    out.width = out.advance + 2;
    out.height = sizes.lineHeight + (sizes.lineHeight + 1) / 2;
    XPixelBuffer buffer(out.width, out.height, 0xFFFFFF);
    DrawTextAtPoint(buffer, QRect(0, 0, out.width - 1, out.height - 1), QPoint(0, 0),
                    NString(text), font, QColor(0, 0, 0));
    out.originY = out.height - sizes.ascent;
    const int rowBytes = (out.width + 7) / 8;
    out.bits.assign(std::size_t(rowBytes) * std::size_t(out.height), 0);
    for (int row = 0; row < out.height; ++row)
    {
        const int y = out.height - 1 - row;
        for (int x = 0; x < out.width; ++x)
            if (((buffer.Get(x, y) >> 8) & 0xFF) < 128)
                out.bits[std::size_t(row) * std::size_t(rowBytes) + std::size_t(x / 8)] |=
                    std::uint8_t(0x80 >> (x % 8));
    }
    return true;
}
