#pragma once

#include "display/GelPaneMS.h"
#include "native/XBufferDrawContext.h"
#include "native/XImageWriters.h"
#include "native/XPixelBuffer.h"

#include "ShellRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>

// Panes drawn into our raster, written as PNG and read back with ImageMagick's convert.

using Pixels = std::map<std::pair<int, int>, std::uint32_t>;

/// Every pixel of the PNG as convert lists it, 0x00RRGGBB by (x, y).
inline Pixels ReadBack(const std::string& path)
{
    std::string listing;
    EXPECT_EQ(RunShell("/usr/bin/convert '" + path + "' -depth 8 txt:-", listing), 0) << listing;
    Pixels pixels;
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
        pixels[{x, y}] = std::uint32_t(std::stoul(line.substr(hash + 1, 6), nullptr, 16));
    }
    return pixels;
}

/// The pane drawn alone into a raster of its size.
inline XPixelBuffer DrawPane(GelPaneMS& pane)
{
    const QPoint size = pane.GetSize();
    XPixelBuffer buffer(size.x, size.y, 0);
    XBufferDrawContext context(buffer, &pane);
    pane.Draw(context, QRect(0, 0, size.x - 1, size.y - 1));
    return buffer;
}

/// The pane drawn alone into a raster of its size, written as PNG and read back.
inline Pixels DrawAndReadBack(GelPaneMS& pane, const std::string& path)
{
    EXPECT_TRUE(WritePNG(ViewOf(DrawPane(pane)), path.c_str()));
    return ReadBack(path);
}
