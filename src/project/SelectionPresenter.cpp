/*
 * Routes requests for a choice to the installed presenter, or to a built-in one that opens an
 * NDialogSelector. Callers go through Get for each request, so a presenter swapped in by Install
 * takes effect from the next Get.
 */
#include "project/SelectionPresenter.h"

#include "base/NStringArray.h"
#include "ui/NDialogSelector.h"

namespace
{
class DialogPresenter : public SelectionPresenter
{
public:
    bool SelectOne(const NBaseString& title, const NBaseString& message, const NStringArray& texts,
                   int selected, int& chosen) override
    {
        NDialogSelector dialog(title, message, texts, false, nullptr);
        // An index outside the list, such as -1, leaves no row preselected.
        if (selected >= 0 && selected < texts.GetCount())
            dialog.SetRowSelected(selected, true);
        return dialog.SelectOne(chosen, nullptr);
    }

    bool SelectRows(const NBaseString& title, const NBaseString& message,
                    const NDynamicArray<NStringArray*>& rows, const std::vector<int>& selected,
                    bool several, const RowsCheck& check, std::vector<int>& chosen) override
    {
        chosen.clear();
        NDialogSelector dialog(title, message, rows, several, nullptr);
        for (const int row : selected)
            dialog.SetRowSelected(row, true);
        // The same dialog object runs again after each refusal, until check accepts the rows or
        // the user cancels. A cancel after a refusal leaves the refused rows in chosen, so it
        // counts only when the result is true.
        for (;;)
        {
            NDynamicArray<int> picked;
            if (!dialog.SelectMany(picked))
                return false;
            chosen.assign(picked.begin(), picked.end());
            if (!check || check(chosen))
                return true;
        }
    }
};

DialogPresenter g_dialog;
SelectionPresenter* g_installed = nullptr;
} // namespace

bool SelectionPresenter::SelectRows(const NBaseString&, const NBaseString&,
                                    const NDynamicArray<NStringArray*>&, const std::vector<int>&,
                                    bool, const RowsCheck&, std::vector<int>& chosen)
{
    // Emptied so that no rows from an earlier call remain.
    chosen.clear();
    return false;
}

SelectionPresenter& SelectionPresenter::Get()
{
    return g_installed != nullptr ? *g_installed : g_dialog;
}

SelectionPresenter* SelectionPresenter::Install(SelectionPresenter* presenter)
{
    SelectionPresenter* previous = g_installed;
    // Only the pointer is kept, so the presenter must outlive its installation.
    g_installed = presenter;
    return previous;
}
