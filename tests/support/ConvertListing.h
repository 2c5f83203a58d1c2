/*
 * Turns ImageMagick's text listing of an image into a map from coordinates to colour, so that
 * single pixels can be looked up.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>

/// Pixels 0x00RRGGBB by (x, y), as ImageMagick's `convert ... -depth 8 txt:-` lists them.
using ConvertPixels = std::map<std::pair<int, int>, std::uint32_t>;

inline ConvertPixels ParseConvertListing(const std::string& listing)
{
    ConvertPixels pixels;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line))
    {
        int x = 0;
        int y = 0;
        const std::string::size_type hash = line.find('#');
        if (line.empty() || line[0] == '#' || hash == std::string::npos ||
            std::sscanf(line.c_str(), "%d,%d:", &x, &y) != 2)
            continue;
        // Only the six digits after '#' count: "3,5: (255,0,0,255) #FF0000FF red" stores 0xFF0000
        // at (3, 5).
        pixels[{x, y}] = std::uint32_t(std::stoul(line.substr(hash + 1, 6), nullptr, 16));
    }
    return pixels;
}
