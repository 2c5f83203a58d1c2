/*
 * Moves the five values of a contrast mapping to and from the command manager, so that a change
 * can be recorded and later replayed by a script. Values travel by position: the order of the Add
 * calls in the constructor fixes the indices 0 to 4 that RecordParameters and ReadScriptParameters
 * both use, so the three must change together.
 */
#include "display/ConstrastMappingParam.h"

#include "command/NCommandManager.h"
#include "numeric/MappingImageToPixmap.h"

#include <limits>

ConstrastMappingParam::ConstrastMappingParam()
{
    constexpr int kMax = std::numeric_limits<int>::max();
    AddInt(NStr("Min Gray"), 0, 0, kMax);
    AddInt(NStr("Max Gray"), 4096, 0, kMax);
    AddFloat(NStr("Bending"), 1.0, 0.0f, 10.0f);
    AddInt(NStr("Colors"), 0, 0, kMax);
    AddInt(NStr("Invert"), 0, 0, 1);
}

const ConstrastMappingParam& ConstrastMappingParam::Instance()
{
    static const ConstrastMappingParam instance;
    return instance;
}

float ConstrastMappingParam::ValidBending(float bending)
{
    // Tested as "above 0" so that a NaN, which fails the comparison, also becomes kMinBending.
    return bending > 0.0f ? bending : kMinBending;
}

void ConstrastMappingParam::RecordParameters(const MappingImageToPixmap& mapping)
{
    const std::unique_ptr<NParameterList> list = Instance().NewList();
    list->GetAt(0)->SetInt(mapping.minGray);
    list->GetAt(1)->SetInt(mapping.maxGray);
    list->GetAt(2)->SetFloat(mapping.bending);
    list->GetAt(3)->SetInt(mapping.colorTable);
    list->GetAt(4)->SetInt(mapping.invert ? 1 : 0);
    NCommandManager::Instance().RecordParameters(*list);
}

bool ConstrastMappingParam::ReadScriptParameters(MappingImageToPixmap& mapping)
{
    const std::unique_ptr<NParameterList> list = Instance().NewList();
    if (!NCommandManager::Instance().GetScriptParameters(*list))
        return false;
    mapping.minGray = list->GetAt(0)->GetInt();
    mapping.maxGray = list->GetAt(1)->GetInt();
    mapping.bending = ValidBending(list->GetAt(2)->GetFloat());
    mapping.colorTable = ColorMapping::ValidTable(list->GetAt(3)->GetInt());
    mapping.invert = list->GetAt(4)->GetInt() > 0;
    // Comes after the assignments, so that the levels are built from the new values.
    mapping.BuildLevels();
    return true;
}
