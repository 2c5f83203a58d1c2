#pragma once

#include "sheets/DesktopState.h"

/// The stored match-set and analysis-set sheets of the desktop state, rebuilt by the match-set
/// sheets' own restore. The sheets' desktop installs one while it lives.
class MatchSetStoredSheets : public StoredSetSheets
{
public:
    Sheet* CreateMatchSetSheet(const NDynamicArray<Sheet::StackData*>& stacks) override;
    Sheet* CreateAnalysisSetSheet(const NBaseString& name,
                                  const NDynamicArray<Sheet::StackData*>& stacks) override;
    /// Nothing for a sheet that is no match-set sheet.
    void SetShowOnlyEnabledPeaks(Sheet& sheet, bool on) override;
};
