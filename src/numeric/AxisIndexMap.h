#pragma once

#include <span>

template <class T> class NVector;

/// Mapping between two sampled axes (for instance the retention times per scan of two runs).

/// The index of targetAxis (non-decreasing) nearest to value, as a whole number: below the first
/// sample the indices run from 0 downwards, beyond the last one from the last index upwards.
/// The search starts at hint and leaves it where it stopped; it never moves back, so callers
/// looking up non-decreasing values pass the same hint along. Repeated axis values (closer than
/// 1e-6) count as one sample position when a step is needed; an axis without such a step gives
/// the hint's own index (or the last index beyond the end). Results lie within +-2^30.
float FindAxisIndex(double value, std::span<const double> targetAxis, int& hint);

/// For each source sample, the nearest target index, through the axis values: piecewise linear
/// between the accepted anchor pairs (sourceIndices[k], targetIndices[k]) and shifted by the
/// nearest pair outside them; without pairs the plain lookup of each source value. A pair takes
/// part only when both its indices exceed those of the last pair that did. The result gets one
/// element per source sample plus margins that continue the map one index per element until it
/// covers the target axis (none when the ends already map onto the target's ends). Both axes are non-decreasing; the caller passes the pairs
/// with source indices increasing and target indices non-decreasing. False when the result
/// cannot be sized (it is then empty).
[[nodiscard]] bool BuildAxisIndexMap(std::span<const int> sourceIndices,
                                     std::span<const int> targetIndices,
                                     std::span<const double> sourceAxis,
                                     std::span<const double> targetAxis, NVector<float>& result);
