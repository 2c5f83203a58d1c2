#pragma once

#include "base/NDynamicArray.h"

#include <vector>

class AnalysisSetSheet;
class GelPane;
class Sheet;

/// What the match-set and class guards need of the sheets: the sheet of a pane, the open
/// analysis sheets, and closing a sheet. The sheets install theirs; without one no sheet is
/// open and none can be closed.
class SheetCloser
{
public:
    virtual ~SheetCloser() = default;

    /// The sheet that shows pane, or null.
    [[nodiscard]] virtual Sheet* GetSheetOf(GelPane& pane) = 0;
    /// Every open analysis sheet.
    virtual void GetAnalysisSheets(std::vector<AnalysisSetSheet*>& out) = 0;
    /// Removes all the sheet's panes; false when it could not close.
    virtual bool CloseSheet(Sheet& sheet) = 0;
    virtual bool CloseAnalysisSheet(AnalysisSetSheet& sheet) = 0;

    /// The installed closer, or null; not owned.
    [[nodiscard]] static SheetCloser* Get();
    /// Installs closer (null for none) and answers the one it replaces.
    static SheetCloser* Install(SheetCloser* closer);
};
