/*
 * Shows page windows as tabs by moving each window's client panel out of its frame into a holder
 * panel inside the notebook. InsertTab records panel, holder and frame in m_pages, and
 * ReleasePages works through that record to move the panels back, so it has to run while they
 * still exist. Tabs the user picks reach the owning control through OnPageChanged, while SelectTab
 * changes the page without raising that event.
 */
#include "native/XTabCtrl.h"

#include "native/XWindowPeer.h"
#include "ui/QBaseWindow.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>

QTabCtrlPeer* XTabCtrl::Factory::Create(QBaseWindow* window, const QRect& rect)
{
    wxWindow* parent = nullptr;
    if (window != nullptr)
        if (auto* peer = dynamic_cast<XWindowPeer*>(window->GetPeer()))
            parent = peer->GetClientPanel();
    return parent != nullptr ? new XTabCtrl(parent, rect) : nullptr;
}

XTabCtrl::XTabCtrl(wxWindow* parent, const QRect& rect)
    : XWidgetPeer(new wxNotebook(parent, wxID_ANY, wxPoint(rect.left, rect.top),
                                 wxSize(std::max(rect.right - rect.left, 1),
                                        std::max(rect.bottom - rect.top, 1))))
{
    GetWidget()->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &XTabCtrl::OnPageChanged, this);
}

XTabCtrl::~XTabCtrl()
{
    // Destroying the notebook destroys its children, so the borrowed panels must be out of it
    // first.
    ReleasePages();
    DestroyWidget();
}

int XTabCtrl::GetTabCount()
{
    return GetWidget() != nullptr ? int(GetWidget()->GetPageCount()) : 0;
}

bool XTabCtrl::InsertTab(int position, const NBaseString& title, QBaseWindow& page)
{
    wxNotebook* notebook = GetWidget();
    auto* peer = dynamic_cast<XWindowPeer*>(page.GetPeer());
    // A position equal to the page count appends: with three tabs 3 is accepted and 4 refused.
    if (notebook == nullptr || peer == nullptr || peer->GetClientPanel() == nullptr ||
        position < 0 || position > int(notebook->GetPageCount()))
        return false;
    // The tab's page is a panel of the notebook's own that holds the window's client panel.
    auto* holder = new wxPanel(notebook, wxID_ANY);
    wxPanel* panel = peer->GetClientPanel();
    if (!panel->Reparent(holder))
    {
        (void)holder->Destroy();
        return false;
    }
    // wxGTK shows a window moved into a shown parent only at the toolkit's next idle time, which
    // never comes while a modal loop of ours runs: the page would stay blank in a running dialog.
    panel->OnInternalIdle();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    holder->SetSizer(sizer);
    (void)panel->Show();
    if (!notebook->InsertPage(std::size_t(position), holder, ToWxString(title), false))
    {
        // The panel leaves the sizer and the holder first, as destroying the holder would take it
        // along.
        sizer->Detach(panel);
        (void)panel->Reparent(peer->GetTopLevel());
        (void)holder->Destroy();
        return false;
    }
    m_pages.push_back({panel, holder, peer->GetTopLevel()});
    return true;
}

void XTabCtrl::ReleasePages()
{
    wxNotebook* notebook = GetWidget();
    for (const Page& page : m_pages)
    {
        // The panel goes back before its holder goes with its tab.
        if (page.holder->GetSizer() != nullptr)
            (void)page.holder->GetSizer()->Detach(page.panel);
        if (page.frame != nullptr)
        {
            (void)page.panel->Reparent(page.frame);
            (void)page.panel->Hide();
        }
        if (notebook != nullptr)
        {
            // Looked up by holder because the indexes shift: once tab 0 is deleted, the former tab
            // 1 is found at 0.
            const int index = notebook->FindPage(page.holder);
            if (index != wxNOT_FOUND)
                (void)notebook->DeletePage(std::size_t(index));
        }
    }
    m_pages.clear();
}

void XTabCtrl::SelectTab(int index)
{
    wxNotebook* notebook = GetWidget();
    if (notebook == nullptr || index < 0 || index >= int(notebook->GetPageCount()))
        return;
    (void)notebook->ChangeSelection(std::size_t(index));
}

int XTabCtrl::GetSelectedTab()
{
    if (GetWidget() == nullptr)
        return -1;
    const int selection = GetWidget()->GetSelection();
    return selection == wxNOT_FOUND ? -1 : selection;
}

void XTabCtrl::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    // Book events travel up the parents, so a notebook nested in one of the pages would otherwise
    // be taken for this one.
    if (event.GetEventObject() != GetWidget())
        return;
    if (auto* owner = static_cast<QTabCtrl*>(GetLiveControl()))
        owner->OnTabClicked(event.GetSelection());
}
