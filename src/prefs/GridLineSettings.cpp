/*
 * Keeps the grid settings and moves them to and from a "Grid" parameter list. Defaults come from
 * the schema, and values read from a list pass through Set, which drops those out of range.
 * Writing takes the fields as they are, so code that assigns the public fields directly must keep
 * them in range itself.
 */
#include "prefs/GridLineSettings.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "prefs/PreferenceSchemas.h"

namespace
{
// Index 1 is left out on purpose: it is neither read nor filled, so a written list carries the
// schema's default there.
constexpr int kTypeItem = 0;
constexpr int kHorizontalItem = 2;
constexpr int kVerticalItem = 3;
} // namespace

void GridLineSettings::SetDefaults()
{
    const std::unique_ptr<NParameterList> list = GridParam::Instance().NewList();
    gridType = list->GetAt(kTypeItem)->GetInt();
    horizontalSubdivisions = list->GetAt(kHorizontalItem)->GetInt();
    verticalSubdivisions = list->GetAt(kVerticalItem)->GetInt();
}

void GridLineSettings::Write(NOutputXML& writer) const
{
    const std::unique_ptr<NParameterList> list = GridParam::Instance().NewList();
    FillGridLinesParam(*this, *list);
    writer.WriteParameters(*list);
}

bool GridLineSettings::Read(NInputXML& reader)
{
    const std::unique_ptr<NParameterList> list = GridParam::Instance().NewList();
    if (!reader.ReadParameters(*list))
    {
        // A failed read does not keep the previous settings; they go back to the schema's
        // defaults.
        SetDefaults();
        return false;
    }
    ReadGridLinesParam(*list, *this);
    return true;
}

void GridLineSettings::Set(int type, int horizontal, int vertical)
{
    // Each argument is judged alone and a refused one keeps the present value, not the default:
    // from 0, 10, 10, Set(2, 0, 5) gives 0, 10, 5.
    if (type == 0 || type == 1)
        gridType = type;
    if (horizontal > 0)
        horizontalSubdivisions = horizontal;
    if (vertical > 0)
        verticalSubdivisions = vertical;
}

void ReadGridLinesParam(NParameterList& list, GridLineSettings& settings)
{
    settings.Set(list.GetAt(kTypeItem)->GetInt(), list.GetAt(kHorizontalItem)->GetInt(),
                 list.GetAt(kVerticalItem)->GetInt());
}

void FillGridLinesParam(const GridLineSettings& settings, NParameterList& list)
{
    list.GetAt(kTypeItem)->SetInt(settings.gridType);
    list.GetAt(kHorizontalItem)->SetInt(settings.horizontalSubdivisions);
    list.GetAt(kVerticalItem)->SetInt(settings.verticalSubdivisions);
}
