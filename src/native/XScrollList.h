#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QListPeer.h"

#include <wx/listbox.h>

struct XBindContext;

/// The native peer of a QScrollList: a wxListBox, with multiple selection when the resource
/// asks for the extended selection. A selection change by the user fires the action; a double
/// click sets the list's double-click flag first. User-interface thread only.
class XScrollList : public XWidgetPeer<QListPeer, wxListBox>
{
public:
    /// Makes the list box of control in the context's parent and its QScrollList.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    explicit XScrollList(wxListBox* list);
    ~XScrollList() override;

    int GetCount() override;
    void Clear() override;
    void InsertItem(const NBaseString& text, int index) override;
    void DeleteItem(int index) override;
    void GetItemText(int index, NString& out) override;
    bool IsMultipleSelection() override;
    int GetSelection() override;
    void SetSelection(int index) override;
    bool IsSelected(int index) override;
    void SetSelected(int index, bool select) override;

private:
    void OnSelect(wxCommandEvent& event);
    void OnDoubleClick(wxCommandEvent& event);
};
