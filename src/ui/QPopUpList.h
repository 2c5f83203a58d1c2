#pragma once

#include "ui/QControl.h"

class NBaseString;
class NString;
class NStringArray;
class QListPeer;

/// A drop-down list, with or without an edit part. Every change to the entries repaints it at
/// once; nothing done through these operations is a user action. User-interface thread only.
class QPopUpList : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QPopUpList, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The edit part's text is read up to this many characters.
    static constexpr int kMaxTextLength = 255;

    /// Not double-clicked.
    QPopUpList(QListPeer* peer, QControlsSupervisor* supervisor, int identifier);

    /// The selected index; -1 when none.
    [[nodiscard]] int GetValue() override;

    [[nodiscard]] int GetCount();
    void Clear();
    /// An index that is negative or past the end appends.
    void InsertItem(const NBaseString& text, int index);
    /// Appends each string in order.
    void AddItems(const NStringArray& items);
    /// Empty when the index is out of range.
    void GetItemText(int index, NString& out);
    /// The first entry equal to text, case-sensitive; -1 when none.
    [[nodiscard]] int FindItem(const NBaseString& text);
    /// -1 when nothing is selected.
    [[nodiscard]] int GetSelection();
    /// Selects the entry; an index out of range changes nothing.
    void SetSelection(int index);
    /// The text of the edit part, at most 255 characters.
    void GetText(NString& out);
    void SetText(const NBaseString& text);

    /// The window sets it just before it fires the action of a double click; the action that
    /// cares reads it and clears it.
    void SetDoubleClicked(bool doubleClicked) { m_doubleClicked = doubleClicked; }
    [[nodiscard]] bool WasDoubleClicked() const { return m_doubleClicked; }

private:
    [[nodiscard]] QListPeer* GetListPeer() const;

    bool m_doubleClicked = false;
};
