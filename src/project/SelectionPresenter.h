#pragma once

#include "base/NDynamicArray.h"

#include <functional>
#include <vector>

class NBaseString;
class NStringArray;

/// Runs the selection dialog (NDialogSelector) with one column of texts for the match-set
/// choices. Tests install a presenter of their own; without one the dialog runs.
class SelectionPresenter
{
public:
    virtual ~SelectionPresenter() = default;

    /// Offers texts with the row selected (none when out of range) first; true with the
    /// chosen row, false when cancelled.
    virtual bool SelectOne(const NBaseString& title, const NBaseString& message,
                           const NStringArray& texts, int selected, int& chosen) = 0;

    /// Accepts or refuses the rows chosen (telling why); a refused choice is made again.
    using RowsCheck = std::function<bool(const std::vector<int>&)>;
    /// Offers rows of texts (one per column) with the rows of selected selected first, one
    /// row or several; true with the chosen rows in row order that check (when given)
    /// accepted, false when cancelled or nothing was chosen. A presenter that offers no such
    /// choice cancels.
    virtual bool SelectRows(const NBaseString& title, const NBaseString& message,
                            const NDynamicArray<NStringArray*>& rows,
                            const std::vector<int>& selected, bool several,
                            const RowsCheck& check, std::vector<int>& chosen);

    /// The installed presenter, or the dialog's.
    [[nodiscard]] static SelectionPresenter& Get();
    /// Installs presenter (null: the dialog's again) and answers the one it replaces.
    static SelectionPresenter* Install(SelectionPresenter* presenter);
};
