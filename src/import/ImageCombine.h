#pragma once

#include "base/NDynamicArray.h"
#include "numeric/NImage.h"

#include <cstdint>
#include <memory>
#include <vector>

class Gel;
class ImageToolWarp;
class MSImageAxes;
class NFilePath;
class NString;

/// The warps of a list of MS-Runs onto a reference: empty for the reference itself and where
/// none could be made.
using ReferenceWarps = std::vector<std::unique_ptr<ImageToolWarp>>;

/// A pair (first, last) of reference rows.
struct RowRange
{
    int first = 0;
    int last = 0;
};

/// One warp per MS-Run of gels (through the installed host), none for reference.
void BuildReferenceWarps(Gel& reference, const NDynamicArray<Gel*>& gels, ReferenceWarps& warps);
void DeleteWarps(ReferenceWarps& warps);

/// Element-wise sum (or another interval function) of rows, each width long (a null row counts
/// as zeros), saturated to 32 bits into out.
void CombineRowsSaturated(const std::vector<const std::int32_t*>& rows, int width, int code,
                          std::int32_t* out);

/// The rows of gels one under the other on the m/z columns of reference (axes give the width),
/// with rows the reference rows of the range taken from each, else every row. image grows by
/// doubling its capacity. False after Esc (with progress), or when the image would pass the
/// largest image (told once).
bool ConcatenateImages(Gel& reference, const NDynamicArray<Gel*>& gels, const MSImageAxes& axes,
                       NImage<std::int32_t>& image, const RowRange* rows, bool progress);
/// The aligned rows of gels summed on the grid of reference (axes give the size).
bool MergeImages(Gel& reference, const NDynamicArray<Gel*>& gels, const MSImageAxes& axes,
                 NImage<std::int32_t>& image, bool progress);

/// Without destination: the user chooses the reference, the result goes beside it as
/// "concatenatedImage.ims" and is shown. With one: the first MS-Run is the reference and
/// destination the file, not shown. False when nothing was written.
bool ConcatenateImagesToFile(const NDynamicArray<Gel*>& gels, NFilePath* destination);
/// One retention-time interval of each MS-Run ("concatenatedSpectra.ims"), asked in the
/// interval dialog.
bool ConcatenateSpectra(const NDynamicArray<Gel*>& gels, NFilePath* destination);
/// "mergedImage.ims".
bool MergeImagesToFile(const NDynamicArray<Gel*>& gels, NFilePath* destination);

/// The names of folder's subfolders, or of its files ending in ".ims" (with case), sorted by
/// name ignoring case.
void ListSubfolders(const NFilePath& folder, std::vector<NString>& out);
void ListImageFiles(const NFilePath& folder, std::vector<NString>& out);
/// Asks a parent folder and the result P; in each subfolder removes the background of its
/// MS-Runs and merges them; concatenates the merged runs and normalises them into P, listed
/// among the imported files. True when P was written.
bool CreateImageFromSubfolders();
