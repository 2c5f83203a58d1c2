#pragma once

#include "base/NDynamicArray.h"
#include "ui/QDialog.h"

#include <memory>

class CtrlCheckSelector;
class NStringArray;

/// A modal dialog (resource 10180) with a list of named entries to check and, when allowed, to
/// reorder by dragging. The caller runs it (RunModal) and reads the rows when it was accepted.
/// User-interface thread only.
class NDlgCheckSelector : public QDialog
{
public:
    static constexpr int kResourceId = 10180;
    static constexpr int kListId = 1100;

    NDlgCheckSelector(const NBaseString& title, QBaseWindow* parent, bool withToolBar,
                      bool allowReordering);
    ~NDlgCheckSelector() override;

    /// Adds the entries, then fits the dialog's height to them.
    void AddRows(const NStringArray& names, const NDynamicArray<bool>& checks);
    /// In the displayed order.
    void GetRows(NStringArray& names, NDynamicArray<bool>& checks) const;

    /// The name column follows the new width.
    void SetSize(const QPoint& size) override;

    [[nodiscard]] CtrlCheckSelector& GetSelector() const { return *m_selector; }

private:
    std::unique_ptr<CtrlCheckSelector> m_selector;
};
