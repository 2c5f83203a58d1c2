#include "reports/ColumnSync.h"

#include "base/NDynamicArray.h"
#include "base/NStringArray.h"
#include "msrun/Gel.h"
#include "msrun/SpotsSet.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

#include <vector>

bool SyncPeakSetColumns(NColumnArray& list)
{
    NStringArray wanted;
    if (const Sheet* sheet = GetCurrentSheet())
    {
        NDynamicArray<Gel*> gels;
        sheet->GetAllGels(gels);
        for (int i = 0; i < gels.GetCount(); ++i)
            gels[i]->GetSpotsSetManager().CollectNames(wanted);
    }
    return SyncPeakSetColumns(list, wanted);
}

bool SyncPeakSetColumns(NColumnArray& list, const NStringArray& wanted)
{
    std::vector<bool> struck(std::size_t(wanted.GetCount()), false);
    for (int i = int(list.size()) - 1; i >= 0; --i)
    {
        const NColumn& column = list[std::size_t(i)];
        if (column.propertyId != kSpotsSetProperty)
            continue;
        const int found = wanted.IndexOf(column.caption, false);
        if (found < 0)
            list.erase(list.begin() + i);
        else
            struck[std::size_t(found)] = true;
    }
    bool appended = false;
    for (int i = 0; i < wanted.GetCount(); ++i)
    {
        if (struck[std::size_t(i)])
            continue;
        NColumn& column = list.emplace_back(kSpotsSetProperty, true, *wanted[i]);
        column.SetKind(kKindBoolean);
        appended = true;
    }
    return appended;
}
