#pragma once

#include "base/NDynamicArray.h"
#include "base/NFilePath.h"
#include "base/NString.h"
#include "msrun/NewMSRunFactory.h"
#include "numeric/NImage.h"
#include "numeric/NVector.h"

#include <cstdint>
#include <memory>
#include <vector>

class Gel;
class MSImageAxes;
class NLCMSPreferences;
class QPoint;
class QRect;
class ShowProgress;

/// A mapping of pixel positions of a reference MS-Run onto another MS-Run; -32000 marks a
/// coordinate without one.
class ImageToolWarp
{
public:
    virtual ~ImageToolWarp() = default;
    virtual void Map(const QPoint& in, QPoint& out) const = 0;
};

/// What the image tools need from the layers above them: the sheets, the warps and the
/// dialogs of the 1D plots. The shell installs one; without it results are written and not
/// shown, no MS-Run is warped and nothing is asked.
class ImageToolsHost
{
public:
    virtual ~ImageToolsHost() = default;
    /// Opens the written MS-Run file in the current sheet, or in a new sheet, and extracts its
    /// whole image.
    virtual void ShowResult(const NFilePath& path) = 0;
    /// The MS-Run of the current sheet's display reference, chosen by the user; null without
    /// a sheet or when cancelled.
    virtual Gel* ChooseReference() = 0;
    /// The warp from reference onto other; null when none can be made.
    virtual std::unique_ptr<ImageToolWarp> BuildWarp(Gel& reference, Gel& other) = 0;
    /// Two numbers of an interval of reference along its rows, titled title: pixels is true
    /// when they are rows, false when they are retention-time values. False when cancelled.
    virtual bool ChooseRowInterval(Gel& reference, const NBaseString& title, double& first,
                                   double& last, bool& pixels) = 0;
    /// The LC-MS preferences; null when none.
    virtual NLCMSPreferences* GetLCMSPreferences() = 0;

    /// Installs host (null: none) and answers the one it replaces.
    static ImageToolsHost* Install(ImageToolsHost* host);
    [[nodiscard]] static ImageToolsHost* Get();
};

/// What the result writer is given: one result image and how to store and show it.
struct CombinedMSRun
{
    const NImage<std::int32_t>* image = nullptr;
    std::unique_ptr<MSImageAxes> axes;
    bool hasMzPair = false;
    AxisValues mzPair;
    bool hasRtPair = false;
    AxisValues rtPair;
    NFilePath destination;
    bool open = false;
    /// The intensity scale of the stored values; kIntensityNotGiven for none.
    float low = kIntensityNotGiven;
    float high = kIntensityNotGiven;
    /// The title of the message that refuses a destination.
    NString title;
};

/// 32-bit signed saturation of a wider value.
[[nodiscard]] std::int32_t SaturateToInt32(std::int64_t value);

/// The sum of every row of rect of gel, one value per row in a one-pixel-wide image,
/// saturating at 2147483647. progress (may be null) goes to counter after each row, which then
/// grows by one. False when a row cannot be read or Esc was pressed.
bool ComputeTICColumn(Gel& gel, const QRect& rect, NImage<std::int32_t>& image,
                      ShowProgress* progress, int& counter);
/// rect of gel with the rows whose TIC dips below both neighbours scaled up to their mean; the
/// first and last rows are never scaled. tic holds one value per row of rect.
bool NormaliseRowsByTIC(Gel& gel, const QRect& rect, const NImage<std::int32_t>& tic,
                        NImage<std::int32_t>& image, ShowProgress* progress, int& counter);
/// rect of gel less each row's background (EstimateRowBackground with a and b); the
/// backgrounds go into background when given.
bool SubtractRowBackground(Gel& gel, const QRect& rect, int a, int b, NImage<std::int32_t>& image,
                           ShowProgress* progress, int& counter, NImage<std::int32_t>* background);
/// Large pages for the pixels of a large result image, provided at once: its rows are written
/// once each, and the faults of small pages cost more than the writing.
void AdviseLargePages(NImage<std::int32_t>& image);
/// A closing of half-width a then an opening of half-width b of row, windows cut to the row.
void EstimateRowBackground(const NVector<std::int32_t>& row, int a, int b,
                           NVector<std::int32_t>& background);

/// Writes the result as a new MS-Run file (its folder made when missing), through a temporary
/// that replaces the destination only when complete; the file of an MS-Run open in the program
/// is never replaced (refused in a message). The new MS-Run is released; with open it is shown
/// through the host. True when the file was written.
bool CreateCombinedMSRun(CombinedMSRun& description);
/// The file of an open MS-Run is at path.
[[nodiscard]] bool IsFileOfOpenMSRun(const NFilePath& path);
/// The path of gel's file with suffix (ending in '.') between its name and its extension.
[[nodiscard]] NFilePath MakeToolDestination(const Gel& gel, const char* suffix);

/// One TIC MS-Run ("_TIC.") per MS-Run, each shown. False when a row pass failed.
bool ComputeTIC(const NDynamicArray<Gel*>& gels);
/// One TIC-normalised MS-Run per MS-Run: into destinations (parallel to gels, not shown) or
/// "_Normalised." beside each (shown).
bool NormaliseImagesUsingTIC(const NDynamicArray<Gel*>& gels,
                             const std::vector<NFilePath>* destinations);
/// One MS-Run without its background per MS-Run (destinations or "_noBackground."), and with
/// keepBackground the background ("_Background.").
bool RemoveBackground(const NDynamicArray<Gel*>& gels, const std::vector<NFilePath>* destinations,
                      int a, int b, bool keepBackground);
