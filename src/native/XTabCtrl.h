#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QTabCtrl.h"

#include <wx/notebook.h>

#include <vector>

class wxBookCtrlEvent;
class wxPanel;
class wxTopLevelWindow;

/// The native tab control: a wxNotebook whose pages hold the client panels of the page windows,
/// moved into them from their frames and given back before the windows go. A tab the user picks
/// tells the owner. User-interface thread only.
class XTabCtrl : public XWidgetPeer<QTabCtrlPeer, wxNotebook>
{
public:
    class Factory : public QTabCtrlPeer::Factory
    {
    public:
        QTabCtrlPeer* Create(QBaseWindow* window, const QRect& rect) override;
    };

    /// In parent at rect (right and bottom exclusive).
    XTabCtrl(wxWindow* parent, const QRect& rect);
    ~XTabCtrl() override;

    int GetTabCount() override;
    bool InsertTab(int position, const NBaseString& title, QBaseWindow& page) override;
    void ReleasePages() override;
    /// Nothing for -1: a notebook with pages always shows one.
    void SelectTab(int index) override;
    int GetSelectedTab() override;

private:
    void OnPageChanged(wxBookCtrlEvent& event);

    struct Page
    {
        wxPanel* panel;          // the page window's client panel, shown in a tab
        wxPanel* holder;         // the tab's own page, which holds the panel
        wxTopLevelWindow* frame; // where the panel came from and goes back
    };
    std::vector<Page> m_pages;
};
