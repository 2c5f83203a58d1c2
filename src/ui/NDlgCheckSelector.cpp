/*
 * Wraps one checkable list in a dialog that passes its rows straight through: the constructor
 * makes the list, AddRows fills it, and GetRows reads it back after the dialog has run.
 */
#include "ui/NDlgCheckSelector.h"

#include "ui/CtrlCheckSelector.h"
#include "ui/QApplication.h"
#include "ui/QResource.h"

NDlgCheckSelector::NDlgCheckSelector(const NBaseString& title, QBaseWindow* parent,
                                     bool withToolBar, bool allowReordering)
    : QDialog(QWindowResource(kResourceId), parent,
              parent != nullptr ? static_cast<QCommander*>(parent) : QApplication::Get(),
              withToolBar, nullptr)
{
    SetTitle(title);
    m_selector = std::make_unique<CtrlCheckSelector>(*this, kListId, allowReordering, true);
    // The table and its columns take the dialog's geometry.
    SetSize(GetSize());
    Center(true, true, nullptr);
}

NDlgCheckSelector::~NDlgCheckSelector() = default;

void NDlgCheckSelector::AddRows(const NStringArray& names, const NDynamicArray<bool>& checks)
{
    m_selector->AddRows(names, checks);
    // Fitting comes after the rows are in, because the height depends on them.
    m_selector->FitHeight(*this);
}

void NDlgCheckSelector::GetRows(NStringArray& names, NDynamicArray<bool>& checks) const
{
    m_selector->GetRows(names, checks);
}

void NDlgCheckSelector::SetSize(const QPoint& size)
{
    QDialog::SetSize(size);
    // The list is null until the constructor has made it; a resize before then concerns the dialog
    // alone.
    if (m_selector != nullptr)
        m_selector->FitLastColumn();
}
