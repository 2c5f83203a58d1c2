#pragma once

#include "ui/QControlPeer.h"

/// The native side of a list box or drop-down list; the native layer implements it. Indexes
/// given to it are in range unless said otherwise. Entry changes made through it are not user
/// actions.
class QListPeer : public QControlPeer
{
public:
    [[nodiscard]] virtual int GetCount() = 0;
    virtual void Clear() = 0;
    /// index from 0 to the count; the count appends.
    virtual void InsertItem(const NBaseString& text, int index) = 0;
    virtual void DeleteItem(int index) = 0;
    virtual void GetItemText(int index, NString& out) = 0;

    /// Whether the list lets the user select several entries.
    [[nodiscard]] virtual bool IsMultipleSelection() = 0;
    /// The selected entry of a single-selection list; -1 when none.
    [[nodiscard]] virtual int GetSelection() = 0;
    /// Selects that entry alone; -1 clears the selection.
    virtual void SetSelection(int index) = 0;
    [[nodiscard]] virtual bool IsSelected(int index) = 0;
    /// Adds the entry to the selection of a multiple-selection list, or takes it out.
    virtual void SetSelected(int index, bool select) = 0;
};
