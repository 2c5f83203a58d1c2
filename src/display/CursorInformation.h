#pragma once

#include "base/NString.h"
#include "base/QPoint.h"
#include "ui/NColumn.h"

#include <cfloat>
#include <vector>

class BaseSpot;

/// What the cursor information window lists of the pixel under the pointer. As made, it holds
/// the values of a pointer outside every MS-Run.
struct CursorInformation
{
    bool hasName = false; // false: outside every pane
    NString name;
    QPoint pixel{-1, -1};
    double values[2] = {-FLT_MAX, -FLT_MAX}; // axis values; negative: none
    float raw = -1.0f;                        // negative: no loaded pixel
    float shown = -1.0f;
    NString xUnit;
    NString yUnit;
    const BaseSpot* peak = nullptr;
    int matchIndex = -1;
    NString spectrumId;
    float cm[2] = {-FLT_MAX, -FLT_MAX};
    float inch[2] = {-FLT_MAX, -FLT_MAX};

    /// The row properties the window knows.
    static constexpr int kFileName = 2;
    static constexpr int kPeakId = 30;
    static constexpr int kPixelX = 31;
    static constexpr int kPixelY = 32;
    static constexpr int kPixelIntensity = 35;
    static constexpr int kVol = 36;
    static constexpr int kPercentVol = 37;
    static constexpr int kArea = 38;
    static constexpr int kIntensity = 39;
    static constexpr int kRealX = 40;
    static constexpr int kRealY = 41;
    static constexpr int kVolRatio = 47;
    static constexpr int kSlope = 48;
    static constexpr int kSaliency = 49;
    static constexpr int kMatchId = 50;
    static constexpr int kSpectrumId = 90;
    static constexpr int kCmX = 91;
    static constexpr int kCmY = 92;
    static constexpr int kInchX = 93;
    static constexpr int kInchY = 94;

    /// The built-in rows, every one shown: "FileName", "Pixel Intensity", "Pixel X", "Pixel Y",
    /// "Real X", "Real Y", "PeakID", "Match ID", "Area", "Intensity", "Vol", "Spectrum ID".
    static void GetDefaultRows(NColumnArray& out);

    /// One value text per row property, in row order: "-" where the property has no value, and
    /// " " for a property that an earlier row shows already.
    void Format(const std::vector<int>& rows, std::vector<NString>& out) const;
};

/// The cursor information window as the panes feed it. The application installs the window's
/// own; the base has no window: nothing is shown. User-interface thread only.
class CursorInformationHost
{
public:
    virtual ~CursorInformationHost() = default;

    /// The installed host, or the base one.
    [[nodiscard]] static CursorInformationHost& Get();
    /// Installs host (null: the base one again) and answers the one it replaces; not owned.
    static CursorInformationHost* Install(CursorInformationHost* host);

    /// Whether the window is shown; the panes format nothing for it otherwise.
    [[nodiscard]] virtual bool IsShown();
    /// The window lists information; nothing while it is not shown.
    virtual void SetCursorInformation(const CursorInformation& information);
};
