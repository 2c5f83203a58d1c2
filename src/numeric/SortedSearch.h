#pragma once

/// Searches in sorted arrays of doubles.

/// The index at which x would be inserted into the ascending values: count when x lies above
/// the last value, else the first index whose value is at least x.
[[nodiscard]] int FindInsertPosition(const double* values, int count, double x);

/// In descending values: -1 when x lies above the first value, else the last index whose value
/// is at least x.
[[nodiscard]] int FindLastNotBelow(const double* values, int count, double x);

/// The index of the value nearest x in values sorted either way; -32000 when there is none or
/// x lies outside the values' span. Ends match within 1e-6; a tie goes to the later index of an
/// ascending array and the earlier one of a descending array.
[[nodiscard]] int FindNearestIndex(const double* values, int count, double x);
