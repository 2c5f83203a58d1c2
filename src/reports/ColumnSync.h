#pragma once

#include "ui/NColumn.h"

class NStringArray;

/// The peak-set columns follow the sets of the current sheet's MS-Runs (none without a sheet):
/// see the overload.
bool SyncPeakSetColumns(NColumnArray& list);
/// From the last column to the first, a peak-set column whose caption (letter case ignored) is
/// not in wanted goes; each wanted name without a column is appended as a Boolean column.
/// Answers whether a column was appended.
bool SyncPeakSetColumns(NColumnArray& list, const NStringArray& wanted);
