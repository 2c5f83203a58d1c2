/*
 * Encodes a small generated picture as PNG bytes in memory with libpng's simplified API, calling
 * the writer once to learn the size and once to fill a buffer.
 */
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

/// A 16 x 16 RGB PNG of one colour whose left half of the top row is white.
inline std::vector<std::uint8_t> MakePng(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    std::vector<std::uint8_t> rgb(16 * 16 * 3);
    for (int i = 0; i < 16 * 16; ++i)
    {
        const bool white = i < 8;
        rgb[std::size_t(i) * 3] = white ? 255 : red;
        rgb[std::size_t(i) * 3 + 1] = white ? 255 : green;
        rgb[std::size_t(i) * 3 + 2] = white ? 255 : blue;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 16;
    image.height = 16;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // A null buffer makes libpng only report the byte count in size; the second call needs at
    // least that much room.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr));
    std::vector<std::uint8_t> bytes(size);
    EXPECT_TRUE(
        png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}
