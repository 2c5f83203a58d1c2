#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QListPeer.h"

#include <wx/panel.h>

class wxListBox;
class wxTextCtrl;
struct XBindContext;

/// The native peer of a QPopUpList whose sorted list always shows under its edit line: a panel
/// holding a wxTextCtrl above a sorted wxListBox. Choosing an entry puts its text into the edit
/// line and fires the action; a double click fires it with the list's double-click flag set;
/// typing makes the list the pending edit. User-interface thread only.
class XEditedList : public XWidgetPeer<QListPeer, wxPanel>
{
public:
    /// Makes the control in the context's parent and its QPopUpList.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    explicit XEditedList(wxPanel* panel);
    ~XEditedList() override;

    int GetCount() override;
    void Clear() override;
    /// The list keeps its sorted order: every entry is added at its sorted place.
    void InsertItem(const NBaseString& text, int index) override;
    void DeleteItem(int index) override;
    void GetItemText(int index, NString& out) override;
    bool IsMultipleSelection() override { return false; }
    int GetSelection() override;
    /// Selects the entry and puts its text into the edit line.
    void SetSelection(int index) override;
    bool IsSelected(int index) override;
    void SetSelected(int index, bool select) override;
    /// The edit line.
    void GetText(NString& out) override;
    void SetText(const NBaseString& text) override;
    /// The edit line takes the focus.
    void SetFocus() override;

    [[nodiscard]] wxTextCtrl* GetEdit() const { return m_edit; }
    [[nodiscard]] wxListBox* GetList() const { return m_list; }

private:
    void OnSelect(wxCommandEvent& event);
    void OnDoubleClick(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);

    wxTextCtrl* m_edit; // children of the panel
    wxListBox* m_list;
};
