/*
 * Connects the desktop state's stored sheets to the restore functions of the match-set sheets, and
 * carries the enabled-peaks setting over to a restored sheet.
 */
#include "sheets/MatchSetStoredSheets.h"

#include "base/NStr.h"
#include "sheets/MatchSetSheet.h"

Sheet* MatchSetStoredSheets::CreateMatchSetSheet(const NDynamicArray<Sheet::StackData*>& stacks)
{
    // The sheet is named after the match set it finds, not after the stored name.
    return RestoreMatchSetSheet(NStr(""), stacks);
}

Sheet* MatchSetStoredSheets::CreateAnalysisSetSheet(const NBaseString& name,
                                                    const NDynamicArray<Sheet::StackData*>& stacks)
{
    return RestoreAnalysisSetSheet(name, stacks);
}

void MatchSetStoredSheets::SetShowOnlyEnabledPeaks(Sheet& sheet, bool on)
{
    auto* matchSet = static_cast<MatchSetSheet*>(sheet.RuntimeCast(MatchSetSheet::s_runtimeInfo));
    // An unchanged flag ends here, which spares the filter's pass over the peaks of the sheet.
    if (matchSet == nullptr || matchSet->ShowsOnlyEnabledPeaks() == on)
        return;
    matchSet->SetShowOnlyEnabledPeaks(on);
    matchSet->ApplyEnabledPeaksFilter();
}
