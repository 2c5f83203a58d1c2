/*
 * Passes deisotoping of a pane on to its MS-Run; without a pane it returns false.
 */
#include "detection/Deisotope.h"

#include "display/GelPane.h"

bool Deisotope(NCmd* /*command*/, GelPane* pane, const DeisotopeValues& values,
               const QRect& region, NDynamicArray<BaseSpot*>& newGroups)
{
    if (pane == nullptr)
        return false;
    return Deisotope(pane->GetGel(), values, region, newGroups);
}
