#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QListPeer.h"

#include <wx/ctrlsub.h>

class wxComboBox;
struct XBindContext;

/// The native peer of a QPopUpList: a wxChoice for a drop-down list without an edit part, else
/// a wxComboBox. A selection by the user fires the action; typing in the edit part makes the
/// list the pending edit. User-interface thread only.
class XPopUpList : public XWidgetPeer<QListPeer, wxControlWithItems>
{
public:
    /// Makes the drop-down list of control in the context's parent and its QPopUpList.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    /// combo: the same control when it has an edit part, else null.
    XPopUpList(wxControlWithItems* list, wxComboBox* combo);
    ~XPopUpList() override;

    int GetCount() override;
    void Clear() override;
    void InsertItem(const NBaseString& text, int index) override;
    void DeleteItem(int index) override;
    void GetItemText(int index, NString& out) override;
    bool IsMultipleSelection() override { return false; }
    int GetSelection() override;
    void SetSelection(int index) override;
    bool IsSelected(int index) override;
    void SetSelected(int index, bool select) override;
    /// The edit part's text; without one, the selected entry's.
    void GetText(NString& out) override;
    /// Without an edit part, selects the entry of that text when there is one.
    void SetText(const NBaseString& text) override;

private:
    void OnSelect(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);

    wxComboBox* m_combo; // the widget itself when editable; null otherwise
};
