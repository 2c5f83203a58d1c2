#pragma once

#include "ui/QControl.h"

class NBaseString;
class NString;
class QListPeer;

/// A list box: entries of text with a single or multiple selection. Every change to the entries
/// repaints the list at once; nothing done through these operations is a user action.
/// User-interface thread only.
class QScrollList : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QScrollList, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Multiple selection as the native list has it; not double-clicked.
    QScrollList(QListPeer* peer, QControlsSupervisor* supervisor, int identifier);

    /// The first selected index; -1 when none.
    [[nodiscard]] int GetValue() override;

    [[nodiscard]] int GetCount();
    void Clear();
    /// An index that is negative or not below the count appends.
    void InsertItem(const NBaseString& text, int index);
    /// Removes the entry when the index is in range; repaints in every case.
    void DeleteItem(int index);
    /// Empty when the index is out of range.
    void GetItemText(int index, NString& out);
    /// The first entry equal to text, case-sensitive; -1 when none.
    [[nodiscard]] int FindItem(const NBaseString& text);
    /// Single selection: the selected index (-1 when none) whatever after is. Multiple: the
    /// first selected index greater than after (-1 for the first), -1 when none is.
    [[nodiscard]] int GetNextSelected(int after);
    /// Multiple selection: selects or deselects that entry. Single: selects it, or clears the
    /// selection when select is false. Out-of-range entries are not selected.
    void SetSelected(int index, bool select);

    [[nodiscard]] bool IsMultipleSelection() const { return m_multipleSelection; }
    /// The window sets it just before it fires the action of a double click; the action that
    /// cares reads it and clears it.
    void SetDoubleClicked(bool doubleClicked) { m_doubleClicked = doubleClicked; }
    [[nodiscard]] bool WasDoubleClicked() const { return m_doubleClicked; }

private:
    [[nodiscard]] QListPeer* GetListPeer() const;

    bool m_multipleSelection = false;
    bool m_doubleClicked = false;
};
