/*
 * Instantiates the image template for the element types declared extern in its header.
 */
#include "numeric/NImage.h"

template class NImage<std::uint8_t>;
template class NImage<std::uint16_t>;
template class NImage<int>;
template class NImage<float>;
