#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace msimage_test
{
/// The bytes of an MS image file with the given info block fields and one row table entry per
/// row size, the rows of zero bytes one after another: as a hostile file may announce sizes its
/// bytes never hold.
inline std::string CraftedImageFile(std::int32_t width, std::int32_t height,
                                    std::int32_t horizontalLevels, std::int32_t verticalLevels,
                                    const std::vector<std::uint32_t>& rowSizes)
{
    const auto put = [](std::string& b, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(char(value >> (8 * i) & 0xFF));
    };
    std::uint32_t rowBytes = 0;
    for (const std::uint32_t size : rowSizes)
        rowBytes += size;
    const std::uint32_t infoOffset = 16 + rowBytes;
    std::string b;
    put(b, 0x0001DCBAu); // magic, version 1
    put(b, 0);
    put(b, infoOffset);
    put(b, infoOffset + 56 + 8 * std::uint32_t(rowSizes.size()));
    b.append(rowBytes, '\0');
    for (const std::int32_t field : {width, height, horizontalLevels, verticalLevels})
        put(b, std::uint32_t(field));
    b.append(32, '\0'); // the four axis values
    put(b, 0);
    put(b, 0);
    std::uint32_t offset = 16;
    for (const std::uint32_t size : rowSizes)
    {
        put(b, offset);
        put(b, size);
        offset += size;
    }
    return b;
}
} // namespace msimage_test
