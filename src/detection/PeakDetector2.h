#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"

class BaseSpot;
class Gel;
class RowExtractManager;
struct MSDetectionValues2;

/// The second peak detector: follows the stretches of the smoothed rows of region (MS-Run
/// pixels, inclusive) through time and cuts each chain's profile into elution peaks, one new
/// isotope per peak appended to peaks (the caller owns them). False, appending nothing, when the
/// MS-Run has no m/z axis or its rows cannot be read; false with peaks emptied after Esc in the
/// run progress.
bool DetectPeaksByRowExtrema(Gel& msRun, const MSDetectionValues2& values, const QRect& region,
                             NDynamicArray<BaseSpot*>& peaks);
/// The same with the rows read by reader, made for msRun.
bool DetectPeaksByRowExtrema(Gel& msRun, const MSDetectionValues2& values, const QRect& region,
                             RowExtractManager& reader, NDynamicArray<BaseSpot*>& peaks);
