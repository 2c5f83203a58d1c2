#include "prefs/GridLineSettings.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "prefs/PreferenceSchemas.h"

namespace
{
constexpr int kTypeItem = 0;
constexpr int kHorizontalItem = 2;
constexpr int kVerticalItem = 3;
} // namespace

void GridLineSettings::Reset()
{
    const std::unique_ptr<NParameterList> list = GridParam::Instance().NewList();
    gridType = list->GetAt(kTypeItem)->GetInt();
    horizontalSubdivisions = list->GetAt(kHorizontalItem)->GetInt();
    verticalSubdivisions = list->GetAt(kVerticalItem)->GetInt();
}

void GridLineSettings::Write(NOutputXML& writer) const
{
    const std::unique_ptr<NParameterList> list = GridParam::Instance().NewList();
    list->GetAt(kTypeItem)->SetInt(gridType);
    list->GetAt(kHorizontalItem)->SetInt(horizontalSubdivisions);
    list->GetAt(kVerticalItem)->SetInt(verticalSubdivisions);
    writer.WriteParameters(*list);
}

bool GridLineSettings::Read(NInputXML& reader)
{
    const std::unique_ptr<NParameterList> list = GridParam::Instance().NewList();
    if (!reader.ReadParameters(*list))
    {
        Reset();
        return false;
    }
    const int type = list->GetAt(kTypeItem)->GetInt();
    if (type == 0 || type == 1)
        gridType = type;
    if (const int h = list->GetAt(kHorizontalItem)->GetInt(); h > 0)
        horizontalSubdivisions = h;
    if (const int v = list->GetAt(kVerticalItem)->GetInt(); v > 0)
        verticalSubdivisions = v;
    return true;
}
