#pragma once

#include "native/Dib.h"

#include <cstdint>

class QPixmap;
class XPixelBuffer;

/// A packed bitmap made from a device bitmap: 32-bit device pixels become a 24-bit bitmap with
/// no colour table, rows bottom-up.
class GalvDIB : public Dib
{
public:
    /// Empty when the bitmap is empty or too large for a bitmap block.
    explicit GalvDIB(const XPixelBuffer& bitmap);
    /// The pixmap's size, not its padded row width.
    explicit GalvDIB(const QPixmap& bitmap);
    ~GalvDIB() override = default;

private:
    void Pack(const std::uint32_t* pixels, int width, int height, int stride);
};
