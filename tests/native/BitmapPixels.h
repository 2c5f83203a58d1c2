#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cstddef>
#include <cstdint>
#include <vector>

/// The RGBA bytes of a bitmap row by row; a bitmap without alpha or mask is opaque.
inline std::vector<std::uint8_t> RgbaOf(const wxBitmap& bitmap)
{
    wxImage image = bitmap.ConvertToImage();
    if (image.HasMask() && !image.HasAlpha())
        image.InitAlpha();
    const std::size_t count = std::size_t(image.GetWidth()) * std::size_t(image.GetHeight());
    std::vector<std::uint8_t> rgba(count * 4);
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    for (std::size_t i = 0; i < count; ++i)
    {
        rgba[i * 4] = rgb[i * 3];
        rgba[i * 4 + 1] = rgb[i * 3 + 1];
        rgba[i * 4 + 2] = rgb[i * 3 + 2];
        rgba[i * 4 + 3] = alpha != nullptr ? alpha[i] : 255;
    }
    return rgba;
}

/// How many pixels are at least half opaque.
inline int CountOpaque(const std::vector<std::uint8_t>& rgba)
{
    int count = 0;
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        count += rgba[i] >= 128 ? 1 : 0;
    return count;
}

/// How many distinct colours the opaque pixels have, each channel taken to 5 bits.
inline int CountColours(const std::vector<std::uint8_t>& rgba)
{
    std::vector<bool> seen(1 << 15);
    int count = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
    {
        if (rgba[i + 3] < 128)
            continue;
        const int key = (rgba[i] >> 3) << 10 | (rgba[i + 1] >> 3) << 5 | rgba[i + 2] >> 3;
        if (!seen[std::size_t(key)])
            ++count;
        seen[std::size_t(key)] = true;
    }
    return count;
}
