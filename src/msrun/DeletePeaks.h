#pragma once

#include "base/NDynamicArray.h"

class BaseSpot;
class NString;
class Sheet;

/// Deletes peaks chosen by the user across MS-Runs ("Delete Peak"): the charges that go with
/// them, the peaks of the same identifier in the other MS-Runs of a match set (followMatches,
/// unless the match set detects MS-Run by MS-Run) or the peaks a DIGE node links to them. With
/// confirm, asks first; charges cut by the deletion keep their first run of two or more
/// isotopes and every later such run becomes a new charge. False when the user said no.
bool DeletePeaks(Sheet* sheet, const NDynamicArray<BaseSpot*>& peaks, bool followMatches,
                 bool confirm);
/// The confirmation's detail: "You will delete 3 peaks and 1 peptides from 2 MS-Runs and lose
/// the associated matches." (total counts the peptides too).
void FormatDeletePeaksDetail(int total, int peptides, int gels, bool matched, NString& out);
