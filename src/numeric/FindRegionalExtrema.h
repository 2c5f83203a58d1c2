#pragma once

#include "numeric/NImage.h"

#include <cstdint>

/// Sets every mask pixel of a regional maximum of image (a regional minimum when maxima is
/// false) to label and all others to 0: a plateau of equal pixels, 4- or 8-connected, all of
/// whose outside neighbours are lower (higher). The image's margin is enlarged to at least 1 and
/// filled with its type's lowest (highest) value; its pixels are unchanged. The mask is
/// reallocated to the image's size with margin 1. False when the image's margin cannot grow or
/// the mask cannot be allocated.
[[nodiscard]] bool FindRegionalExtrema(NImage<int>& image, NImage<std::uint8_t>& mask,
                                       std::uint8_t label, bool eightConnected, bool maxima);
