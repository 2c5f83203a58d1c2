#pragma once

#include "base/QRect.h"

#include <memory>

class Gel;
class Isotope;

/// A new isotope at the strongest pixel within columnMargin columns and rowMargin rows of box
/// (MS-Run pixels); not yet attached to msRun. An empty or one-pixel box makes a box of 11 x 11
/// pixels; a larger box keeps its size, centred on the strongest pixel. The volume sums the
/// final box. When nothing can be read, the peak sits at the box's centre with the value 0.
[[nodiscard]] std::unique_ptr<Isotope> CreatePeakFromBox(Gel& msRun, const QRect& box,
                                                         int columnMargin, int rowMargin);

/// A new isotope at the strongest pixel of rect grown by halfWidth columns and halfHeight rows
/// on each side (MS-Run pixels, cut to the image), with a box of that one pixel; not yet
/// attached to msRun. Null when nothing can be read there.
[[nodiscard]] std::unique_ptr<Isotope> CreatePeakAround(Gel& msRun, const QRect& rect,
                                                        int halfWidth, int halfHeight);
