#pragma once

#include "display/GelPaneMS.h"
#include "native/XBufferDrawContext.h"
#include "native/XImageWriters.h"
#include "native/XPixelBuffer.h"

#include "ConvertListing.h"
#include "ShellRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>

// Panes drawn into our raster, written as PNG and read back with ImageMagick's convert.

using Pixels = ConvertPixels;

/// Every pixel of the PNG as convert lists it, 0x00RRGGBB by (x, y).
inline Pixels ReadBack(const std::string& path)
{
    std::string listing;
    EXPECT_EQ(RunShell("/usr/bin/convert '" + path + "' -depth 8 txt:-", listing), 0) << listing;
    return ParseConvertListing(listing);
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
