/*
 * Lays text out with Pango, rasterises it to 8-bit coverage with cairo and blends that onto a
 * pixel buffer. Lay finds or makes the entry of a text in a font, Draw adds its ink at the wanted
 * angle, and Composite writes the ink inside the clip. Entries stay in a map until their counted
 * bytes pass a budget, then the older half goes. One Pango layout, the caches and the last font
 * are shared by the calls on an object without a lock, so calls on the same object must not
 * overlap.
 */
#include "native/TextRaster.h"

#include "base/NString.h"
#include "base/QColor.h"
#include "native/XPixelBuffer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace
{

// Only text is folded to lower case, so prefix must be given in lower case. A text shorter than
// the prefix fails at its terminating 0, before anything behind it is read.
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

// Glyph coverage of a laid-out text, cut to its ink: w x h bytes, row after row, whose top-left
// byte goes `x`, `y` from the layout's origin.
struct Ink
{
    int x = 0;
    int y = 0;
    // A width or height of 0 means there is no ink, as for a text of spaces; Composite then
    // returns at once.
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> bytes;
};

// The colour blended by coverage a onto a pixel: (colour * a + pixel * (255 - a)) / 255 rounded,
// per channel; the pixel's top byte is kept.
std::uint32_t BlendOnto(std::uint32_t old, std::uint32_t red, std::uint32_t green,
                        std::uint32_t blue, std::uint32_t a)
{
    // Adding 127 before the division rounds to the nearest value: black at coverage 128 onto a
    // channel of 255 gives (255 * 127 + 127) / 255 = 127. Coverage 0 returns the old channel and
    // 255 the colour's, both exactly.
    const std::uint32_t na = 255 - a;
    const std::uint32_t r = (red * a + ((old >> 16) & 0xFF) * na + 127) / 255;
    const std::uint32_t g = (green * a + ((old >> 8) & 0xFF) * na + 127) / 255;
    const std::uint32_t b = (blue * a + (old & 0xFF) * na + 127) / 255;
    return (old & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

// The pixels BlendOnto gives for each coverage onto one ground pixel.
using BlendTable = std::array<std::uint32_t, 256>;

// Blends the coverage with its top-left byte at `left`, `top` onto the target inside the clip;
// with a table, every pixel there holds the table's ground (its entry 0).
void Composite(XPixelBuffer& target, const QRect& clip, int left, int top, const Ink& ink,
               const QColor& colour, const BlendTable* table)
{
    if (ink.w <= 0 || ink.h <= 0)
    {
        return;
    }
    // The right and bottom of a QRect are its last column and row, hence the -1: ink 5 wide at
    // left 10 covers columns 10 to 14.
    QRect area(left, top, left + ink.w - 1, top + ink.h - 1);
    area.Intersect(clip);
    area.Intersect(target.GetBounds());
    if (area.IsEmpty())
    {
        return;
    }
    const std::uint32_t red = colour.red;
    const std::uint32_t green = colour.green;
    const std::uint32_t blue = colour.blue;
    for (int y = area.top; y <= area.bottom; ++y)
    {
        // Source bytes are counted from the ink's own corner, not from the clipped area: with left
        // = -3 and area.left = 0 the first byte read is src[3].
        const std::uint8_t* src = ink.bytes.data() + std::ptrdiff_t(y - top) * ink.w;
        std::uint32_t* dst = target.GetRow(y);
        if (table != nullptr)
        {
            // Coverage 0 gives the ground itself.
            for (int x = area.left; x <= area.right; ++x)
            {
                dst[x] = (*table)[src[x - left]];
            }
            continue;
        }
        for (int x = area.left; x <= area.right; ++x)
        {
            const std::uint32_t a = src[x - left];
            if (a != 0)
            {
                dst[x] = BlendOnto(dst[x], red, green, blue, a);
            }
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
        // Grey antialiasing gives one coverage value per pixel, which is what the A8 surface in
        // Rasterise and the blending work with.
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

    // The caller owns the description and must free it. em is in pixels and is scaled to Pango
    // units, so 12.5 becomes 12800. The weight limit of 600 and the italic test are repeated in
    // FindSizes and KeyPrefix; if they differ there, fonts that look different would share an
    // entry.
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
    const Sizes& GetSizes(const QFontRecord& font) { return *Remember(font).sizes; }

    // The last font record asked about, its sizes and the start of its texts' keys.
    struct LastFont
    {
        QFontRecord record;
        // Points into the sizes map. Its nodes do not move when others are added, and none is
        // erased, so the pointer stays valid.
        const Sizes* sizes = nullptr;
        std::array<char, 7> prefix{};
    };
    LastFont last;

    const LastFont& Remember(const QFontRecord& font)
    {
        // The whole record is compared, including members that do not affect the sizes, such as
        // escapement. A difference there costs a new lookup but cannot give a wrong result.
        if (last.sizes == nullptr || std::memcmp(&last.record, &font, sizeof font) != 0)
        {
            last.sizes = &FindSizes(font);
            last.prefix = KeyPrefix(font);
            last.record = font;
        }
        return last;
    }

    const Sizes& FindSizes(const QFontRecord& font)
    {
        // Height 0 stands for 13 here and in KeyPrefix; the two have to agree so that a key names
        // the size really laid out.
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
        // Measuring at 1000 pixels and dividing by it leaves ascent and cell as fractions of the
        // em, from which any height can be scaled.
        PangoFontDescription* description = Describe(font, reference);
        PangoFontMetrics* metrics = pango_context_get_metrics(context, description, nullptr);
        double ascent = double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE / reference;
        double cell = ascent + double(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE /
                                   reference;
        pango_font_metrics_unref(metrics);
        pango_font_description_free(description);
        // Guards the division by cell below when the font reports no usable metrics.
        if (cell <= 0)
        {
            ascent = 0.8;
            cell = 1.0;
        }
        Sizes result;
        // With ascent 0.9 and descent 0.2 the cell is 1.1, so height 22 gives em 20, and so does
        // height -20. The ascent is then 18, the internal leading (1.1 - 1) * 20 = 2 and the line
        // height 18 + 2 = 20, not the full cell of 22.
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
        // There is only one layout and this overwrites it, so a caller must point inLayout at the
        // entry of the new text afterwards, as Lay and Draw do.
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
        pango_layout_set_text(layout, text, length);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        return logical.width;
    }

    // Rasterises the current layout turned by `degrees` counter-clockwise around the layout's
    // origin; the ink is placed from that origin.
    Ink Rasterise(double degrees)
    {
        PangoRectangle ink;
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        // Ink can reach outside the logical box, as slanted letters do, so the union of both is
        // taken, with one pixel more on each side for antialiased edges.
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
                // At 90 degrees c is 0 and s is 1, so the corner (10, 0) goes to (0, -10), ten
                // pixels above the origin.
                const double y = -cx * s + cy * c;
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
        // Rounding outwards keeps the turned box whole on the surface. x0 and y0 are often
        // negative; they are taken off for drawing and added back to the ink's position
        // afterwards.
        const int x0 = int(std::floor(minX));
        const int y0 = int(std::floor(minY));
        const int width = std::max(1, int(std::ceil(maxX)) - x0);
        const int height = std::max(1, int(std::ceil(maxY)) - y0);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
        cairo_t* cr = cairo_create(surface);
        // cairo applies the transformation added last to the coordinates first: the layout is
        // turned around its origin and only then shifted onto the surface. A positive cairo angle
        // turns clockwise on a y axis pointing down, hence -angle.
        cairo_translate(cr, -x0, -y0);
        cairo_rotate(cr, -angle);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout(cr, layout);
        cairo_destroy(cr);
        // Pending drawing has to be finished before CutToInk reads the surface's memory directly.
        cairo_surface_flush(surface);
        Ink out = CutToInk(surface);
        out.x += x0;
        out.y += y0;
        cairo_surface_destroy(surface);
        return out;
    }

    // The surface's bytes inside the smallest rectangle holding all that are not 0.
    static Ink CutToInk(cairo_surface_t* surface)
    {
        Ink out;
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // cairo gives no data for a surface it could not create; the text then simply has no ink.
        if (data == nullptr)
        {
            return out;
        }
        const int width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // The bounds start inside out, so the first covered pixel sets all four. If right is still
        // -1 after the scan, nothing was covered.
        int left = width;
        int right = -1;
        int top = height;
        int bottom = -1;
        for (int y = 0; y < height; ++y)
        {
            const unsigned char* row = data + std::ptrdiff_t(y) * stride;
            for (int x = 0; x < width; ++x)
            {
                if (row[x] != 0)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = y;
                }
            }
        }
        if (right < 0)
        {
            return out;
        }
        out.x = left;
        out.y = top;
        out.w = right + 1 - left;
        out.h = bottom + 1 - top;
        out.bytes.resize(std::size_t(out.w) * std::size_t(out.h));
        for (int y = top; y <= bottom; ++y)
        {
            // Rows are copied one by one because the surface's stride may exceed its width, while
            // Ink rows follow each other without a gap.
            std::memcpy(out.bytes.data() + std::size_t(y - top) * std::size_t(out.w),
                        data + std::ptrdiff_t(y) * stride + left, std::size_t(out.w));
        }
        return out;
    }

    // A text laid out in a font: its logical width, its baseline from the layout's top, and
    // once drawn its ink at one angle.
    struct Laid
    {
        int width = 0;
        int baseline = 0;
        bool drawn = false;
        // Only one angle is kept per text; drawing the same text at two angles in turn rasterises
        // it each time.
        double degrees = 0;
        Ink ink;
        std::uint64_t used = 0;
    };

    // Bytes kept per text besides its key and ink: the map's node and bookkeeping.
    static constexpr std::size_t kLaidOverhead = 128;

    // Elements of an unordered_map keep their address when it grows, so the references from Lay
    // and the inLayout pointer hold until ForgetOlderHalf erases the entry.
    std::unordered_map<std::string, Laid> laid;
    // The sum over laid of key size, kLaidOverhead and ink bytes. Lay, Draw and ForgetOlderHalf
    // each change a part of it and have to keep it in step with the map.
    std::size_t laidBytes = 0;
    std::size_t laidBudget = 0;
    // Counts Lay calls. Each call stamps its entry with a new number, so no two entries share one
    // and a larger stamp means a later use.
    std::uint64_t uses = 0;
    const Laid* inLayout = nullptr; // the text the Pango layout holds now

    // What Layout reads of the record: family, height, weight class, slant.
    static std::array<char, 7> KeyPrefix(const QFontRecord& font)
    {
        // The names from MapFaceName share their first 11 characters, so indices 11 and 12 are the
        // first letters that tell them apart; Sans and Serif need the second one. Another family
        // there must be long enough and differ in these two letters.
        const char* family = MapFaceName(font.faceName);
        const std::int32_t height = font.height != 0 ? font.height : 13;
        std::array<char, 7> prefix{};
        prefix[0] = family[11]; // Liberation [S]ans, [S]erif, [M]ono
        prefix[1] = family[12];
        prefix[2] = char((font.weight >= 600 ? 1 : 0) | (font.italic != 0 ? 2 : 0));
        // The four raw bytes of the height fill the rest of the 7, after two letters and one byte
        // of flags.
        std::memcpy(prefix.data() + 3, &height, sizeof height);
        return prefix;
    }

    // The key of a text in a font: the font's prefix, then the text.
    std::string Key(const QFontRecord& font, const char* text, int length)
    {
        const std::array<char, 7>& prefix = Remember(font).prefix;
        // The prefix has a fixed length, so the text starts at the same place in each key and two
        // different pairs of font and text cannot give the same key. Height bytes may be 0, which
        // is why the parts are appended with their lengths.
        std::string key;
        key.reserve(prefix.size() + std::size_t(length));
        key.append(prefix.data(), prefix.size());
        key.append(text, std::size_t(length));
        return key;
    }

    // The text laid out in the font, from what is kept when it was laid out before.
    Laid& Lay(const QFontRecord& font, const char* text, int length)
    {
        std::string key = Key(font, text, length);
        const auto found = laid.find(key);
        if (found != laid.end())
        {
            found->second.used = ++uses;
            return found->second;
        }
        // Room is made before the new entry is added, so the entry returned cannot be erased by
        // its own call. References from earlier calls may end here. With a budget of 0, one text
        // is kept until a different one arrives and clears the map.
        if (laidBytes > laidBudget)
        {
            ForgetOlderHalf();
        }
        Laid entry;
        entry.width = Layout(font, text, length);
        entry.baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
        entry.used = ++uses;
        // Must run before key is moved into the map. The ink is still empty and is counted by
        // Draw.
        laidBytes += key.size() + kLaidOverhead;
        Laid& placed = laid.emplace(std::move(key), std::move(entry)).first->second;
        inLayout = &placed;
        return placed;
    }

    // The ink of a text Lay gave, turned by `degrees`, rasterised when not kept yet.
    const Ink& Draw(Laid& entry, const QFontRecord& font, const char* text, int length,
                    double degrees)
    {
        // Comparing doubles exactly works because the angle is either 0.0 or escapement / 10.0,
        // and equal escapements give equal values.
        if (!entry.drawn || entry.degrees != degrees)
        {
            // Lay does not touch the Pango layout when it finds a kept text, so the layout may
            // hold a different one and has to be set again before rasterising.
            if (inLayout != &entry)
            {
                (void)Layout(font, text, length);
                inLayout = &entry;
            }
            // The old ink's bytes are taken off before it is replaced, or a text redrawn at
            // another angle would be counted twice.
            laidBytes -= entry.ink.bytes.size();
            entry.ink = Rasterise(degrees);
            entry.degrees = degrees;
            entry.drawn = true;
            laidBytes += entry.ink.bytes.size();
        }
        return entry.ink;
    }

    // The lines of a text in a box; with a table, every pixel of the box inside the clip holds
    // the table's ground until the first line is drawn.
    void DrawInBox(XPixelBuffer& target, const QRect& clip, const QRect& box,
                   const NBaseString& text, const QFontRecord& font, const QColor& colour,
                   unsigned format, const BlendTable* table)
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
        const Sizes& sizes = GetSizes(font);
        const bool single = (format & TextFormat::kSingleLine) != 0;
        std::string all(text.GetText(), std::size_t(text.GetLength()));
        if (single)
        {
            // Line breaks are dropped, not replaced by spaces: "a\nb" is drawn as "ab".
            all.erase(std::remove(all.begin(), all.end(), '\n'), all.end());
        }
        int top = box.top;
        // Vertical alignment applies to single-line text only; otherwise the first line starts at
        // the box's top. For a box from 10 to 29 and a line height of 14, kBottom gives top 30 -
        // 14 = 16 and kVCenter 10 + (20 - 14) / 2 = 13.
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
            // Empty lines and lines wholly outside the area are not laid out, but they still move
            // top down below.
            if (end > start && top <= area.bottom && top + sizes.lineHeight > area.top)
            {
                const char* line = all.data() + start;
                const int length = int(end - start);
                Laid& laid = Lay(font, line, length);
                const int width = laid.width;
                int left = box.left;
                if ((format & TextFormat::kRight) != 0)
                {
                    left = box.right + 1 - width;
                }
                else if ((format & TextFormat::kCenter) != 0)
                {
                    left = box.left + (box.right + 1 - box.left - width) / 2;
                }
                const Ink& ink = Draw(laid, font, line, length, 0.0);
                // Puts the baseline the font's ascent below top, whatever baseline Pango chose:
                // with top 10, ascent 12, baseline 13 and ink.y 3 the ink starts at row 12.
                Composite(target, area, left + ink.x, top + sizes.ascent - laid.baseline + ink.y,
                          ink, colour, table);
                // Lines may overlap: the next one blends onto what this one left.
                table = nullptr;
            }
            top += sizes.lineHeight;
            start = end + 1;
        }
    }

    // Blend tables of the colours and grounds drawn lately.
    struct Blends
    {
        std::uint32_t colour = 0;
        std::uint32_t ground = 0;
        BlendTable table{};
    };
    static constexpr std::size_t kBlendTables = 8;
    std::vector<Blends> blends;

    const BlendTable& GetBlends(const QColor& colour, std::uint32_t ground)
    {
        const std::uint32_t packed =
            (std::uint32_t(colour.red) << 16) | (std::uint32_t(colour.green) << 8) | colour.blue;
        for (const Blends& known : blends)
        {
            if (known.colour == packed && known.ground == ground)
            {
                return known.table;
            }
        }
        // The tables are dropped together when eight are held. The reference returned is valid
        // only until the next call, which may clear or move them.
        if (blends.size() >= kBlendTables)
        {
            blends.clear();
        }
        Blends& made = blends.emplace_back();
        made.colour = packed;
        made.ground = ground;
        for (std::uint32_t a = 0; a < 256; ++a)
        {
            made.table[a] = BlendOnto(ground, colour.red, colour.green, colour.blue, a);
        }
        return made.table;
    }

    // Keeps the texts used most recently, half of them.
    void ForgetOlderHalf()
    {
        // The entry it points to may be erased below. A later entry at the same address would then
        // pass for the text in the layout.
        inLayout = nullptr;
        // A single entry is its own median and would survive the loop below, so it is removed
        // here.
        if (laid.size() < 2)
        {
            laid.clear();
            laidBytes = 0;
            return;
        }
        std::vector<std::uint64_t> stamps;
        stamps.reserve(laid.size());
        for (const auto& [key, entry] : laid)
        {
            stamps.push_back(entry.used);
        }
        // The median stamp is the limit: of 3, 8, 5, 9 and 1 it is 5, so 1 and 3 go and three
        // texts stay.
        const auto middle = stamps.begin() + std::ptrdiff_t(stamps.size() / 2);
        std::nth_element(stamps.begin(), middle, stamps.end());
        const std::uint64_t oldest = *middle;
        // Counted afresh from the survivors. The sum may still exceed the budget; the next new
        // text then halves the map again.
        laidBytes = 0;
        for (auto it = laid.begin(); it != laid.end();)
        {
            if (it->second.used < oldest)
            {
                it = laid.erase(it);
                continue;
            }
            laidBytes += it->first.size() + kLaidOverhead + it->second.ink.bytes.size();
            ++it;
        }
    }
};

TextRaster::TextRaster(std::size_t keptBytes)
    : m_impl(std::make_unique<Impl>())
{
    // A threshold, not a hard limit: Lay compares it before adding a text, and Draw adds ink
    // without looking at it.
    m_impl->laidBudget = keptBytes;
}

std::size_t TextRaster::GetKeptBytes() const
{
    return m_impl->laidBytes;
}

// Defined here because destroying Impl needs its full definition.
TextRaster::~TextRaster() = default;

// Matches beginnings, so "Times New Roman" gives the serif family and "Courier New" the
// fixed-width one; other names, the empty one included, give Sans. KeyPrefix relies on the
// spelling of these results.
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

// Asks Pango which font it really loads, which can differ from the family requested when that one
// is not installed.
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
    // The family string belongs to actual, so it is copied before actual is freed.
    std::string result = family != nullptr ? family : "";
    pango_font_description_free(actual);
    g_object_unref(loaded);
    return result;
}

int TextRaster::GetTextExtent(const QFontRecord& font, const char* text, int length)
{
    // Lengths of 0 or less stop here, as Key would turn a negative one into a huge size. The text
    // measured stays in the cache for a later draw.
    return length > 0 ? m_impl->Lay(font, text, length).width : 0;
}

int TextRaster::GetLineHeight(const QFontRecord& font)
{
    return m_impl->GetSizes(font).lineHeight;
}

void TextRaster::DrawTextInBox(XPixelBuffer& target, const QRect& clip, const QRect& box,
                               const NBaseString& text, const QFontRecord& font,
                               const QColor& colour, unsigned format)
{
    m_impl->DrawInBox(target, clip, box, text, font, colour, format, nullptr);
}

void TextRaster::DrawTextOnGround(XPixelBuffer& target, const QRect& clip, const QRect& box,
                                  const NBaseString& text, const QFontRecord& font,
                                  const QColor& colour, std::uint32_t ground, unsigned format)
{
    // Without the box's clip, text may land outside the ground.
    const bool onGround = (format & TextFormat::kNoClip) == 0;
    // The table pointer holds through the call because DrawInBox never calls GetBlends.
    m_impl->DrawInBox(target, clip, box, text, font, colour, format,
                      onGround ? &m_impl->GetBlends(colour, ground) : nullptr);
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
    Impl::Laid& laid = m_impl->Lay(font, text.GetText(), text.GetLength());
    const int baseline = laid.baseline;
    // The layout's top is moved so that its baseline sits the font's ascent below the point,
    // before turning.
    const double angle = font.escapement / 10.0;
    const double radians = angle * M_PI / 180.0;
    // The offset (0, shift) is turned along with the text. With a shift of 2, angle 0 moves the
    // layout 2 down, while an escapement of 900, which is 90 degrees, moves it 2 to the right.
    const int shift = sizes.ascent - baseline;
    const int dx = int(std::lround(shift * std::sin(radians)));
    const int dy = int(std::lround(shift * std::cos(radians)));
    const Ink& ink = m_impl->Draw(laid, font, text.GetText(), text.GetLength(), angle);
    Composite(target, clip, point.x + dx + ink.x, point.y + dy + ink.y, ink, colour, nullptr);
}

bool TextRaster::RasterizeGlyph(const QFontRecord& font, std::uint8_t code, QGlyphBitmap& out)
{
    // Control codes leave this empty bitmap with advance 0 and still count as success.
    out = QGlyphBitmap();
    if (code < 0x20 || (code >= 0x7F && code < 0xA0))
        return true;
    char text[3] = {};
    int length = 1;
    if (code < 0x80)
        text[0] = char(code);
    else
    {
        // Codes from 0xA0 up are written as two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9. The third
        // byte of text stays 0 and ends the string.
        text[0] = char(0xC0 | code >> 6);
        text[1] = char(0x80 | (code & 0x3F));
        length = 2;
    }
    const Impl::Sizes& sizes = m_impl->GetSizes(font);
    out.advance = GetTextExtent(font, text, length);
    // Room below the line for descenders.
    out.width = out.advance + 2;
    // A line height of 15 gives 15 + 8 = 23 rows.
    out.height = sizes.lineHeight + (sizes.lineHeight + 1) / 2;
    XPixelBuffer buffer(out.width, out.height, 0xFFFFFF);
    DrawTextAtPoint(buffer, QRect(0, 0, out.width - 1, out.height - 1), QPoint(0, 0),
                    NString(text), font, QColor(0, 0, 0));
    // Counted from the bottom edge, as the rows are stored: with 23 rows and an ascent of 12 the
    // origin is at 11.
    out.originY = out.height - sizes.ascent;
    const int rowBytes = (out.width + 7) / 8;
    out.bits.assign(std::size_t(rowBytes) * std::size_t(out.height), 0);
    for (int row = 0; row < out.height; ++row)
    {
        // Row 0 of the bits is the bottom row of the buffer.
        const int y = out.height - 1 - row;
        // Black on white leaves 255 - coverage in each channel, so a value below 128 means
        // coverage of at least 128. The leftmost pixel of a byte is its highest bit: x = 9 sets
        // 0x40 in the second byte.
        for (int x = 0; x < out.width; ++x)
            if (((buffer.Get(x, y) >> 8) & 0xFF) < 128)
                out.bits[std::size_t(row) * std::size_t(rowBytes) + std::size_t(x / 8)] |=
                    std::uint8_t(0x80 >> (x % 8));
    }
    return true;
}
