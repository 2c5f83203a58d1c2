/*
 * Turns a PNG found by BitmapResources into the pixels of a pixmap and can recolour three greys to
 * the system's theme. Load looks the bytes up, Decode checks the size, allocates the pixmap and
 * unpacks RGB triples into its rows, then Load replaces the greys in place. A failed Load ends
 * with a cleared pixmap.
 */
#include "native/QResourcePixmap.h"

#include "resources/BitmapResources.h"
#include "ui/QResource.h"

#include <png.h>
#include <wx/app.h>
#include <wx/settings.h>

#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace
{
constexpr std::uint32_t Pack(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // Pack(255, 128, 0) gives 0x00FF8000.
    return std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | blue;
}

std::uint32_t SystemColour(wxSystemColour index, std::uint32_t fallback)
{
    // The toolkit knows its theme's colours only once it runs.
    if (wxTheApp == nullptr)
        return fallback;
    const wxColour colour = wxSystemSettings::GetColour(index);
    if (!colour.IsOk())
        return fallback;
    return Pack(colour.Red(), colour.Green(), colour.Blue());
}

/// Decodes PNG bytes into the pixmap; false when they are not a readable PNG.
bool Decode(std::span<const std::uint8_t> png, QPixmap& pixmap)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return false;
    image.format = PNG_FORMAT_RGB;
    // Bytes of the decoded rows, counted before libpng counts them in 32 bits.
    const std::uint64_t bytes = std::uint64_t(image.width) * image.height * 3;
    // The bound is checked before Create, which takes int sides. From here until
    // png_image_finish_read, an early return has to free what libpng keeps behind image.
    if (image.width == 0 || image.height == 0 || bytes > 0x7FFFFFFFu ||
        !pixmap.Create(int(image.width), int(image.height), int(image.width)))
    {
        png_image_free(&image);
        return false;
    }
    std::vector<std::uint8_t> rgb;
    try
    {
        rgb.resize(PNG_IMAGE_SIZE(image));
    }
    catch (const std::bad_alloc&)
    {
        png_image_free(&image);
        return false;
    }
    // libpng frees its own state here, on failure too, so this return needs no png_image_free.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return false;
    const std::size_t width = image.width;
    for (int y = 0; y < int(image.height); ++y)
    {
        const std::uint8_t* from = rgb.data() + std::size_t(y) * width * 3;
        std::uint32_t* row = pixmap.GetRow(y);
        for (std::size_t x = 0; x < width; ++x)
            row[x] = Pack(from[x * 3], from[x * 3 + 1], from[x * 3 + 2]);
    }
    return true;
}
} // namespace

bool QResourcePixmap::Load(const QResource& resource, bool mapSystemColours)
{
    Clear();
    const std::span<const std::uint8_t> png = BitmapResources::Find(resource.GetIdentifier());
    if (png.empty() || !Decode(png, *this))
    {
        // Decode may fail after Create has already given the pixmap a size.
        Clear();
        return false;
    }
    if (!mapSystemColours)
        return true;
    struct Shade
    {
        std::uint32_t grey;
        std::uint32_t system;
    };
    // Without a running toolkit each grey maps to itself and the pixels stay as they are.
    const std::array<Shade, 3> shades = {
        Shade{Pack(128, 128, 128), SystemColour(wxSYS_COLOUR_3DSHADOW, Pack(128, 128, 128))},
        Shade{Pack(192, 192, 192), SystemColour(wxSYS_COLOUR_3DFACE, Pack(192, 192, 192))},
        Shade{Pack(223, 223, 223), SystemColour(wxSYS_COLOUR_3DLIGHT, Pack(223, 223, 223))},
    };
    for (int y = 0; y < GetSize().y; ++y)
    {
        std::uint32_t* row = GetRow(y);
        for (int x = 0; x < GetSize().x; ++x)
        {
            for (const Shade& shade : shades)
            {
                if (row[x] == shade.grey)
                {
                    row[x] = shade.system;
                    // Stops a second mapping: if the shadow colour is (192, 192, 192), a pixel
                    // changed from 128 would otherwise match the face grey next.
                    break;
                }
            }
        }
    }
    return true;
}
