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
        if (selected >= 0 && selected < texts.GetCount())
            dialog.SetRowSelected(selected, true);
        return dialog.SelectOne(chosen, nullptr);
    }
};

DialogPresenter g_dialog;
SelectionPresenter* g_installed = nullptr;
} // namespace

SelectionPresenter& SelectionPresenter::Get()
{
    return g_installed != nullptr ? *g_installed : g_dialog;
}

SelectionPresenter* SelectionPresenter::Install(SelectionPresenter* presenter)
{
    SelectionPresenter* previous = g_installed;
    g_installed = presenter;
    return previous;
}
