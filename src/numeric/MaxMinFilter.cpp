/*
 * Instantiates the sliding extreme filter for int, matching the header's extern declaration.
 */
#include "numeric/MaxMinFilter.h"

template class MaxMinFilter<int>;
