/*
 * Turns the values gathered for the pixel under the pointer into the texts of an information list,
 * and keeps the host that displays them. Format first collects the peak's measures, then fills one
 * text per requested row. Missing values are marked by sentinels, -1 or -FLT_MAX depending on
 * whether negative numbers are valid, and come out as "-". The host pointer falls back to a base
 * object that ignores what it is given.
 */
#include "display/CursorInformation.h"

#include "base/NNumberStr.h"
#include "base/Vocabulary.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"

#include <algorithm>

namespace
{
// User-interface thread only.
CursorInformationHost s_base;
CursorInformationHost* s_host = nullptr;

NString Integer(int value)
{
    return NString(NNumberStr(value, 0));
}

NString Real(double value, int digits)
{
    return NString(NNumberStr(value, digits, 3));
}

/// value when above 0 with 3 significant digits, else "-".
NString Measure(float value)
{
    return value > 0.0f ? Real(value, 3) : NString("-");
}

NString AxisValue(double value, const NString& unit)
{
    // Also catches the -FLT_MAX that stands for no axis value; 0 is a valid position and is
    // printed.
    if (value < 0.0)
        return NString("-");
    NString text = Real(value, 7);
    text.Append(NStr(" ["), unit, NStr("]"));
    return text;
}

NString Coordinate(float value)
{
    // Compared with the sentinel itself, because a negative coordinate is valid here and must be
    // printed.
    return value != -FLT_MAX ? Real(value, 7) : NString("-");
}
} // namespace

void CursorInformation::GetDefaultRows(NColumnArray& out)
{
    struct Row
    {
        int property;
        const char* name;
    };
    static constexpr Row kRows[] = {
        {kFileName, "FileName"}, {kPixelIntensity, "Pixel Intensity"},
        {kPixelX, "Pixel X"},    {kPixelY, "Pixel Y"},
        {kRealX, "Real X"},      {kRealY, "Real Y"},
        {kPeakId, "PeakID"},     {kMatchId, "Match ID"},
        {kArea, "Area"},         {kIntensity, "Intensity"},
        {kVol, "Vol"},           {kSpectrumId, "Spectrum ID"},
    };
    out.clear();
    for (const Row& row : kRows)
    {
        out.emplace_back(row.property, true, NStr(row.name), NStr(row.name));
    }
}

void CursorInformation::Format(const std::vector<int>& rows, std::vector<NString>& out) const
{
    // Measures 0 Intensity, 1 Area, 2 Vol, 3 %Vol, 4 Saliency, 5 Vol Ratio, 6 Slope.
    float measures[7] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -FLT_MAX, -1.0f};
    // Without a peak the sentinels stay, and the measure rows show "-".
    if (peak != nullptr)
    {
        for (int i = 0; i < 4; ++i)
            measures[i] = peak->GetValue(i);
        // Indices 5 and 6 are read only for a DIGE gel and index 4 only for others, so Saliency
        // shows "-" on a DIGE gel, and Vol Ratio and Slope show it elsewhere. A peak without a gel
        // counts as not DIGE.
        if (peak->GetGel() != nullptr && peak->GetGel()->IsDige())
        {
            measures[5] = peak->GetValue(5);
            measures[6] = peak->GetValue(6);
        }
        else
        {
            measures[4] = peak->GetValue(4);
        }
    }
    out.assign(rows.size(), NString(" "));
    for (std::size_t row = 0; row < rows.size(); ++row)
    {
        // Searches only the rows before this one. For the properties 31, 32, 31 the third row
        // finds the first and keeps its " ".
        if (std::find(rows.begin(), rows.begin() + std::ptrdiff_t(row), rows[row]) !=
            rows.begin() + std::ptrdiff_t(row))
            continue; // an earlier row takes the value
        NString& text = out[row];
        // The default for the cases below, which overwrite it only when they have a value; an
        // unknown property keeps it.
        text = "-";
        switch (rows[row])
        {
        case kFileName:
            if (hasName)
                text = name;
            else
                text.AssignConcat(NStr("mouse outside "), GetRunTerm());
            break;
        case kPeakId:
            text = peak != nullptr ? Integer(peak->GetId()) : NString("no peak");
            break;
        case kPixelX:
            if (pixel.x >= 0)
                text = Integer(pixel.x);
            break;
        case kPixelY:
            if (pixel.y >= 0)
                text = Integer(pixel.y);
            break;
        case kPixelIntensity:
            // raw only decides whether a pixel is loaded; the number printed is shown. A named
            // pane without a loaded pixel says "unloaded", and outside every pane the "-" stays.
            if (raw >= 0.0f)
                text = Real(shown, 5);
            else if (hasName)
                text = "unloaded";
            break;
        case kVol:
            text = Measure(measures[2]);
            break;
        case kPercentVol:
            text = Measure(measures[3]);
            break;
        case kArea:
            text = Measure(measures[1]);
            break;
        case kIntensity:
            text = Measure(measures[0]);
            break;
        case kRealX:
            text = AxisValue(values[0], xUnit);
            break;
        case kRealY:
            text = AxisValue(values[1], yUnit);
            break;
        case kVolRatio:
            // Not passed through Measure, which would turn a ratio of 0 or below into "-"; only
            // the sentinel means no value here.
            if (measures[5] > -FLT_MAX)
                text = Real(measures[5], 3);
            break;
        case kSlope:
            text = Measure(measures[6]);
            break;
        case kSaliency:
            text = Measure(measures[4]);
            break;
        case kMatchId:
            // Three outcomes: "no peak" without one, the index when the peak is matched, and "-"
            // for a peak with a negative index.
            if (peak == nullptr)
                text = "no peak";
            else if (matchIndex >= 0)
                text = Integer(matchIndex);
            break;
        case kSpectrumId:
            if (!spectrumId.IsEmpty())
                text = spectrumId;
            break;
        case kCmX:
        case kCmY:
            // Relies on kCmX and kCmY being consecutive, so the difference is 0 for x and 1 for y;
            // the inch rows below do the same.
            text = Coordinate(cm[rows[row] - kCmX]);
            break;
        case kInchX:
        case kInchY:
            text = Coordinate(inch[rows[row] - kInchX]);
            break;
        default:
            break;
        }
    }
}

CursorInformationHost& CursorInformationHost::Get()
{
    return s_host != nullptr ? *s_host : s_base;
}

CursorInformationHost* CursorInformationHost::Install(CursorInformationHost* host)
{
    CursorInformationHost* previous = s_host;
    // The caller keeps ownership and must install another host, or null, before destroying this
    // one.
    s_host = host;
    return previous;
}

bool CursorInformationHost::IsShown()
{
    return false;
}

void CursorInformationHost::SetCursorInformation(const CursorInformation&) {}
