/*
 * Turns what is on the display or on the clipboard into plain pixel vectors that a test can
 * compare. Both readers go through a wxImage and store rows one after another, so pixel (x, y)
 * stands at y * width + x, and the size comes back through reference parameters because the vector
 * alone does not tell it. A separate helper leads from a program window to its native side.
 */
#pragma once

#include "TestOutput.h"
#include "native/XWindowPeer.h"
#include "ui/QBaseWindow.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

/// The native peer of a window shown by a display test.
inline XWindowPeer& PeerOf(const QBaseWindow& window)
{
    auto* peer = dynamic_cast<XWindowPeer*>(window.GetPeer());
    // Null stands for a missing peer as well as for one of another type.
    if (peer == nullptr)
        throw std::runtime_error("the window has no native peer");
    return *peer;
}

/// What the X server shows of window, as 0x00RRGGBB pixels.
inline std::vector<std::uint32_t> Grab(wxWindow* window, wxSize& size)
{
    size = window->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The inner block ends both device contexts first: a bitmap still selected into a memory
        // context must not be converted.
        wxClientDC source(window);
        wxMemoryDC memory(bitmap);
        (void)memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    const wxImage image = bitmap.ConvertToImage();
    std::vector<std::uint32_t> pixels(std::size_t(size.x) * std::size_t(size.y));
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            pixels[std::size_t(y) * std::size_t(size.x) + std::size_t(x)] =
                std::uint32_t(image.GetRed(x, y)) << 16 | std::uint32_t(image.GetGreen(x, y)) << 8 |
                image.GetBlue(x, y);
    return pixels;
}

/// The clipboard's bitmap as 0x00RRGGBB pixels, rows top-down; empty when there is none.
inline std::vector<std::uint32_t> ClipboardPixels(int& width, int& height)
{
    // Zeroed before the early returns, so that an empty answer comes with a size of 0 by 0.
    width = height = 0;
    wxClipboardLocker locker;
    if (!locker || !wxTheClipboard->IsSupported(wxDF_BITMAP))
        return {};
    wxBitmapDataObject data;
    if (!wxTheClipboard->GetData(data))
        return {};
    const wxImage image = data.GetBitmap().ConvertToImage();
    width = image.GetWidth();
    height = image.GetHeight();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(std::uint32_t(image.GetRed(x, y)) << 16 |
                             std::uint32_t(image.GetGreen(x, y)) << 8 | image.GetBlue(x, y));
    return pixels;
}
