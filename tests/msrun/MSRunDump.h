/*
 * Flattens a Gel into one string, so that two runs can be compared as plain text. Describe goes
 * through the accessors in a fixed order and appends to a single string; DumpAxis adds the axis
 * lines to it and Real spells the floating values. Lists keep the order in which the gel gives
 * them, so a change of order shows as a difference. Pointers appear as ids or as present or
 * absent, since addresses differ between processes.
 */
#pragma once

// A text of what an MS-Run holds, part by part, taken through its accessors: two processes that
// describe the same MS-Run write the same text.

#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/NGelProperties.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "numeric/MappingImageToPixmap.h"
#include "prefs/MSMatchingParameters.h"

#include <cstdio>
#include <string>

namespace msrun_dump
{
// Seventeen significant digits tell any two finite doubles apart, so 0.1 gives
// 0.10000000000000001. std::to_string stops at six decimals and would print 1e-9 as 0.000000,
// hiding a difference.
inline std::string Real(double value)
{
    // The longest finite text has 24 characters, as in -1.2345678901234567e-308, plus the
    // terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

inline void DumpAxis(const char* name, const ImageAxes::Axis* axis, std::string& out)
{
    out += name;
    // A missing axis reads "none" and an empty one "size 0:", so the two stay distinct.
    if (axis == nullptr)
    {
        out += " none\n";
        return;
    }
    out += " size " + std::to_string(axis->GetSize()) + ":";
    for (int i = 0; i < axis->GetSize(); ++i)
        out += " " + Real(axis->GetValue(i));
    out += "\n";
}

// The axes, contrast mapping and spots manager must exist, as they are dereferenced untested;
// parameter texts, matching parameters and annotations may be absent.
inline std::string Describe(Gel& gel)
{
    std::string out;
    MSImageAxes* axes = gel.GetAxes();
    out += "axes units " + std::to_string(axes->GetXUnit()) + " " +
           std::to_string(axes->GetYUnit()) + "\n";
    DumpAxis("x", axes->GetXAxis(), out);
    DumpAxis("y", axes->GetYAxis(), out);
    out += "labels:";
    for (const NString* label : axes->GetRowLabels())
        out += std::string(" ") + label->GetText();
    out += "\n";

    const MappingImageToPixmap& contrast = *gel.GetContrastMapping();
    out += "contrast " + std::to_string(contrast.maxGray) + " " + std::to_string(contrast.minGray) +
           " " + Real(contrast.bending) + " " + std::to_string(contrast.colorTable) + " " +
           std::to_string(contrast.invert) + "\n";
    const QRect& box = gel.GetSelectionBox();
    out += "box " + std::to_string(box.left) + " " + std::to_string(box.top) + " " +
           std::to_string(box.right) + " " + std::to_string(box.bottom) + "\n";
    out += "scale " + Real(gel.GetIntensityFactor()) + " " + Real(gel.GetIntensityOffset()) + "\n";
    for (const GrayLevel& level : gel.GetGrayLevels().GetLevels())
        out += "gray level " + std::to_string(level.level) + " " + Real(level.intensity) + "\n";
    const CategoryArray<CategoryDataValue>& values = gel.GetProperties().GetValues();
    for (int i = 0; i < values.GetCount(); ++i)
        out += std::string("property ") + values[i].GetName().GetText() + " = " +
               values[i].GetValue().GetText() + "\n";
    for (int slot : {GelMS::kDetectionSlot, GelMS::kDeisotopeSlot, GelMS::kMatchingSlot})
    {
        const std::string* text = gel.GetParameterSetText(slot);
        out += "parameters " + std::to_string(slot) + ": " + (text ? *text : "(none)") + "\n";
    }
    // Without matching parameters the whole line is left out, unlike the parameter texts above,
    // which print "(none)".
    if (const MSMatchingParameters* matching = gel.GetMatchingParameters())
        out += "matching " + std::to_string(int(matching->IsDefined())) + " " +
               Real(matching->tolerances.massTolerance) + " " +
               Real(matching->tolerances.timeTolerance) + "\n";

    SpotsManager& spots = *gel.GetSpotsManager();
    for (const BaseSpot* spot : spots.GetSpots())
    {
        const QRect& bounds = spot->GetBounds();
        out += "peak " + std::to_string(spot->GetId()) + " kind " +
               std::to_string(spot->GetKind()) + " at " + std::to_string(spot->GetX()) + "," +
               std::to_string(spot->GetY()) + " box " + std::to_string(bounds.left) + "," +
               std::to_string(bounds.top) + "," + std::to_string(bounds.right) + "," +
               std::to_string(bounds.bottom) + " area " + std::to_string(spot->GetArea()) +
               " value " + Real(spot->GetValue(0)) + " children";
        // Children are given by id alone; their details are not expanded here.
        for (const BaseSpot* child : spot->GetChildren())
            out += " " + std::to_string(child->GetId());
        out += "\n";
    }
    out += "pairs:";
    // An empty entry prints as -1 and so keeps its place: 7, null, 9 gives "pairs: 7 -1 9".
    for (const BaseSpot* spot : spots.GetPairs())
        out += " " + std::to_string(spot != nullptr ? spot->GetId() : -1);
    out += "\n";
    // Floats widen to double exactly, so Real shows the stored value: 0.1f prints as
    // 0.10000000149011612.
    float slope = 0.0f;
    float offset = 0.0f;
    spots.GetNormalization(slope, offset);
    out += "normalization " + Real(slope) + " " + Real(offset) + " record " +
           std::to_string(spots.GetNormalizationRecord() != nullptr) + "\n";
    const SpotsSetManager& sets = gel.GetSpotsSetManager();
    for (int i = 0; i < sets.GetCount(); ++i)
    {
        // A new array for each set, so that no peak of the previous set can remain in it.
        NDynamicArray<BaseSpot*> members;
        sets.GetAt(i).GetPeaks(members);
        out += std::string("peak set ") + sets.GetAt(i).GetName().GetText() + ":";
        for (const BaseSpot* member : members)
            out += " " + std::to_string(member->GetId());
        out += "\n";
    }
    const std::string* annotations = gel.GetKeptPart(Gel::kAnnotationsSlot);
    out += "annotations: " + (annotations != nullptr ? *annotations : "(none)") + "\n";
    out += "data version " + std::to_string(gel.GetDataVersion()) + "\n";
    return out;
}
} // namespace msrun_dump
