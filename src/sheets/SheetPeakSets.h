#pragma once

#include "base/NDynamicArray.h"

class BaseSpot;
class CommandContext;
class Gel;
class NBaseString;
class NCmd;
class NStringArray;
class Sheet;

// The peak sets of one name over the MS-Runs of a sheet, and the peaks they bring along through
// the sheet's matches. User-interface thread only.

/// Appends the set names of every MS-Run of the sheet (the last MS-Run first), each once
/// ignoring case, "Current Active Peaks" left out.
void CollectSheetSetNames(const Sheet& sheet, NStringArray& names);
/// Replaces out by the alive peaks of the set of that name of every MS-Run of the sheet (the
/// last MS-Run first).
void CollectSheetSetPeaks(const Sheet& sheet, const NBaseString& name,
                          NDynamicArray<BaseSpot*>& out);
/// Without matches on the sheet, a copy of peaks. Otherwise every peak of each match holding
/// one of peaks (each match once, the last first), then the peaks of no match (the last first).
void ExpandPeaksThroughMatches(Sheet& sheet, const NDynamicArray<BaseSpot*>& peaks,
                               NDynamicArray<BaseSpot*>& result);
/// Selects each peak in every pane of the sheet that shows its MS-Run.
void SelectPeaksInSheet(Sheet& sheet, const NDynamicArray<BaseSpot*>& peaks);

/// The operators of CombinePeakSets, by their stored number.
enum class PeakSetOperator : int
{
    And = 0,
    Or = 1,
    NotEqual = 2,
    Exclude = 3,
};

/// The pseudo set name of the current peak selection (compared ignoring case).
inline constexpr char kCurrentSelection[] = "Current Selection";

/// Combines the peaks of first and second (set names or the current selection, brought along
/// through the matches) per MS-Run of the context's sheet: the result becomes the selection,
/// and, unless output is the current selection, the set output of each MS-Run (with its undo).
void CombinePeakSets(NCmd& command, CommandContext& context, const NBaseString& first,
                     const NBaseString& second, const NBaseString& output, PeakSetOperator op);
