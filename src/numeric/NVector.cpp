/*
 * Instantiates here, once, the element types that the header declares extern.
 */
#include "numeric/NVector.h"

template class NVector<int>;
template class NVector<float>;
template class NVector<double>;
template class NVector<std::uint32_t>;
template class NVector<std::uint16_t>;
template class NVector<std::uint8_t>;
