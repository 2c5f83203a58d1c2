#pragma once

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

    /// The installed presenter, or the dialog's.
    [[nodiscard]] static SelectionPresenter& Get();
    /// Installs presenter (null: the dialog's again) and answers the one it replaces.
    static SelectionPresenter* Install(SelectionPresenter* presenter);
};
