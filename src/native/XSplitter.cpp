/*
 * Puts two existing native windows side by side or stacked in one wxSplitterWindow and hands them
 * back when it goes. The two factories find the host panel, build an XSplitter as its wx child and
 * return a small wrapper that refers to it weakly, so either the wrapper or the host may end its
 * life. CreateTwoPanes() has to run before the pane operations have anything to work on: it fills
 * m_cells, which hiding, measuring and releasing read, and m_focusPanes, from which the focus
 * handlers pick m_focused. m_hidden and m_keptSize carry a hidden pane from Hide() to
 * ShowHidden().
 */
#include "native/XSplitter.h"

#include "native/XKeyboardFocus.h"
#include "native/XWindowPeer.h"
#include "ui/QBaseWindow.h"
#include "ui/QControl.h"
#include "ui/QControlPeer.h"
#include "ui/QWindow.h"

#include <wx/panel.h>

#include <algorithm>

namespace
{
/// The second pane keeps at least this many pixels, or half the owner's minimum.
constexpr int kMinimumSecondPane = 70;

/// Whether window is inside (or is) ancestor.
bool IsWithin(const wxWindow* window, const wxWindow* ancestor)
{
    // A null window gives false, so when nothing has the focus no pane matches.
    for (; window != nullptr; window = window->GetParent())
        if (window == ancestor)
            return true;
    return false;
}

/// The window a QBaseWindow's pane shows: its client panel, else its native window.
wxWindow* PaneWindowOf(const QBaseWindow& window)
{
    if (auto* peer = dynamic_cast<XWindowPeer*>(window.GetPeer()))
        if (wxPanel* panel = peer->GetClientPanel())
            return panel;
    return XWindowPeer::GetNativeWindow(&window);
}
/// A split window's splitter: the XSplitter in its client panel, destroyed with it.
class SplitterOfWindow : public SplitterWindow::Splitter
{
public:
    explicit SplitterOfWindow(XSplitter& splitter) : m_splitter(&splitter) {}
    SplitterOfWindow(const SplitterOfWindow&) = delete;
    SplitterOfWindow& operator=(const SplitterOfWindow&) = delete;
    ~SplitterOfWindow() override
    {
        if (m_splitter)
            delete m_splitter.get();
    }

    void HideRow(int row) override { Do([row](XSplitter& s) { s.HideRow(row); }); }
    void ShowRow() override { Do([](XSplitter& s) { s.ShowRow(); }); }
    void HideColumn(int column) override { Do([column](XSplitter& s) { s.HideColumn(column); }); }
    void ShowColumn() override { Do([](XSplitter& s) { s.ShowColumn(); }); }
    void FitToOwner(const QPoint& size) override
    {
        Do([&size](XSplitter& s) { s.FitToOwner(size); });
    }
    void SplitEvenly() override { Do([](XSplitter& s) { s.SplitEvenly(); }); }
    void TakeFocus() override { Do([](XSplitter& s) { s.SetFocus(); }); }

private:
    // Each call becomes a no-op once the XSplitter is gone, so the owner may keep using this
    // object after its client panel was destroyed.
    template <class F> void Do(F f)
    {
        if (m_splitter)
            f(*m_splitter);
    }

    // Turns null when the toolkit destroys the splitter with its host, which keeps the destructor
    // from deleting it a second time.
    wxWeakRef<XSplitter> m_splitter;
};

/// The splitter between two controls: the XSplitter in the window's client panel; deleting it
/// gives the controls back to the panel.
class SplitterOfControls : public QSplitter
{
public:
    explicit SplitterOfControls(XSplitter& splitter) : m_splitter(&splitter) {}
    SplitterOfControls(const SplitterOfControls&) = delete;
    SplitterOfControls& operator=(const SplitterOfControls&) = delete;
    ~SplitterOfControls() override
    {
        if (m_splitter)
            delete m_splitter.get();
    }

    void FitToOwner(const QPoint& size) override
    {
        if (m_splitter)
            m_splitter->FitToOwner(size);
    }
    int GetPaneWidth(int index) override
    {
        // GetPaneSize() indexes m_cells unchecked, so the index is tested here. Its result is a
        // width because CreateSideBySide() builds only side-by-side splitters.
        return m_splitter && (index == 0 || index == 1) ? m_splitter->GetPaneSize(index) : 0;
    }

private:
    wxWeakRef<XSplitter> m_splitter;
};

wxWindow* NativeWindowOf(const QControl& control)
{
    QControlPeer* peer = control.GetPeer();
    return peer != nullptr ? static_cast<wxWindow*>(peer->GetNativeWindow()) : nullptr;
}
} // namespace

std::unique_ptr<QSplitter> XSplitter::ControlFactory::CreateSideBySide(
    QBaseWindow& window, QControl& first, QControl& second, int topOffset,
    const QPoint& firstSize, const QPoint& secondSize)
{
    auto* peer = dynamic_cast<XWindowPeer*>(window.GetPeer());
    wxPanel* host = peer != nullptr ? peer->GetClientPanel() : nullptr;
    wxWindow* left = NativeWindowOf(first);
    wxWindow* right = NativeWindowOf(second);
    // One window cannot be both panes. On a null return nothing has been re-parented yet.
    if (host == nullptr || left == nullptr || right == nullptr || left == right)
        return nullptr;
    auto* splitter = new XSplitter(*host, &window, topOffset);
    splitter->CreateTwoPanes(*left, *right, *left, *right, true, firstSize, secondSize);
    return std::make_unique<SplitterOfControls>(*splitter);
}

std::unique_ptr<SplitterWindow::Splitter>
XSplitter::Factory::Create(SplitterWindow& owner, QWindow& first, QWindow& second, bool sideBySide,
                           const QPoint& size)
{
    auto* peer = dynamic_cast<XWindowPeer*>(owner.GetPeer());
    wxPanel* host = peer != nullptr ? peer->GetClientPanel() : nullptr;
    // Checked before the splitter exists, because CreateWithQWindows() returns silently without
    // panes. Once it succeeds, the splitter owns first and second; after a null return they still
    // belong to the caller.
    if (host == nullptr || PaneWindowOf(first) == nullptr || PaneWindowOf(second) == nullptr)
        return nullptr;
    auto* splitter = new XSplitter(*host, &owner, 0);
    splitter->CreateWithQWindows(first, second, sideBySide, size, size);
    return std::make_unique<SplitterOfWindow>(*splitter);
}

XSplitter::XSplitter(wxWindow& host, QBaseWindow* owner, int topOffset)
    : wxSplitterWindow(&host, wxID_ANY, wxPoint(0, topOffset), wxDefaultSize,
                       wxSP_LIVE_UPDATE | wxSP_3DSASH),
      m_owner(owner), m_topOffset(topOffset)
{
    // The divider may go right to the edge; the floor for the second pane is applied only in
    // FitToOwner().
    SetMinimumPaneSize(0);
    Bind(wxEVT_CHILD_FOCUS, &XSplitter::OnChildFocus, this);
    Bind(wxEVT_SET_FOCUS, &XSplitter::OnSetFocus, this);
    // A split window inside another splitter is sized by that splitter, not through its own
    // SetSize: the host's resize must reach this splitter too. Unbound when the splitter goes.
    host.Bind(wxEVT_SIZE, &XSplitter::OnHostSize, this);
}

void XSplitter::OnHostSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize room = GetParent()->GetClientSize();
    // A host not yet laid out, or no taller than the offset, leaves the size alone, so that no
    // zero or negative height is set.
    if (room.x > 0 && room.y > m_topOffset)
        SetSize(0, m_topOffset, room.x, room.y - m_topOffset);
}

XSplitter::~XSplitter()
{
    // The panes go back to their former parents before the base class destroys its remaining
    // children, which would otherwise include them. The cell windows are deleted only after that,
    // when this splitter no longer lays out their panes.
    for (int i = 1; i >= 0; --i)
        if (m_cells[i].window)
            ReleasePane(*m_cells[i].window);
    for (int i = 1; i >= 0; --i)
    {
        QBaseWindow* cellWindow = m_cells[i].cellWindow;
        m_cells[i].cellWindow = nullptr;
        delete cellWindow;
    }
}

void XSplitter::Adopt(wxWindow& window, int index)
{
    Cell& cell = m_cells[index];
    cell.window = &window;
    // Must be read before Reparent(), after which GetParent() would return this splitter.
    // wxSplitterWindow accepts only its own children as panes, hence the move.
    cell.formerParent = window.GetParent();
    (void)window.Reparent(this);
    window.Show();
}

void XSplitter::CreateTwoPanes(wxWindow& first, wxWindow& second, wxWindow& firstFocus,
                               wxWindow& secondFocus, bool sideBySide, const QPoint& firstSize,
                               const QPoint& secondSize)
{
    m_sideBySide = sideBySide;
    Adopt(first, 0);
    Adopt(second, 1);
    // Sizes add up along the split, and the first pane's size counts across it: 200 x 300 beside
    // 150 x 300 gives 350 x 300. The divider takes its own width out of that, so the second pane
    // ends up slightly narrower than asked.
    const QPoint total(firstSize.x + (sideBySide ? secondSize.x : 0),
                       firstSize.y + (sideBySide ? 0 : secondSize.y));
    // Sized before the split, so that the divider position is judged against the final extent.
    SetSize(total.x, total.y);
    if (sideBySide)
        (void)SplitVertically(&first, &second, firstSize.x);
    else
        (void)SplitHorizontally(&first, &second, firstSize.y);
    m_focusPanes.clear();
    // The same window given for both focus panes is listed once.
    for (wxWindow* pane : {&firstFocus, &secondFocus})
        if (std::find(m_focusPanes.begin(), m_focusPanes.end(), pane) == m_focusPanes.end())
            m_focusPanes.push_back(pane);
    m_focused = &firstFocus;
}

void XSplitter::CreateWithQWindows(QBaseWindow& first, QBaseWindow& second, bool sideBySide,
                                   const QPoint& firstSize, const QPoint& secondSize)
{
    wxWindow* firstPane = PaneWindowOf(first);
    wxWindow* secondPane = PaneWindowOf(second);
    if (firstPane == nullptr || secondPane == nullptr)
        return;
    CreateTwoPanes(*firstPane, *secondPane, *firstPane, *secondPane, sideBySide, firstSize,
                   secondSize);
    // From here on the destructor deletes both windows.
    m_cells[0].cellWindow = &first;
    m_cells[1].cellWindow = &second;
    // A window takes its pane's size whenever that changes: its tool bar and controls follow.
    for (QBaseWindow* window : {&first, &second})
    {
        wxWindow* pane = PaneWindowOf(*window);
        pane->Bind(wxEVT_SIZE,
                   [window, pane](wxSizeEvent& event)
                   {
                       event.Skip();
                       const wxSize size = pane->GetSize();
                       // An empty size, as a pane may get when it is squeezed away, is not passed
                       // on to the window.
                       if (size.x > 0 && size.y > 0)
                           window->SetSize(QPoint(size.x, size.y));
                   });
    }
}

void XSplitter::ReleasePane(wxWindow& window)
{
    for (Cell& cell : m_cells)
    {
        if (cell.window.get() != &window)
            continue;
        // While split, either pane may go, and Unsplit() moves the one that stays into first
        // place, where the GetWindow1() test finds it on the next release. A pane hidden by Hide()
        // is already out of the layout and skips this block.
        if (IsSplit() || GetWindow1() == &window)
        {
            // Leaves the splitter's layout first, so that it never lays out a stranger.
            if (IsSplit())
                (void)Unsplit(&window);
            else
                Initialize(nullptr);
        }
        // If the former parent has been destroyed, the pane stays a child of the splitter.
        if (cell.formerParent)
            (void)window.Reparent(cell.formerParent);
        cell.window = nullptr;
        return;
    }
}

void XSplitter::Hide(int index)
{
    if (m_hidden == index)
        return;
    // Only one pane can be out at a time, since m_hidden and m_keptSize describe just one.
    if (m_hidden >= 0)
        ShowHidden();
    wxWindow* pane = m_cells[index].window;
    if (pane == nullptr || !IsSplit())
        return;
    // Measured before m_hidden is set, because GetPaneSize() reports 0 for the hidden pane.
    m_keptSize = GetPaneSize(index);
    m_hidden = index;
    if (QBaseWindow* cellWindow = m_cells[index].cellWindow)
        cellWindow->SetVisibleFlag(false);
    (void)Unsplit(pane);
}

void XSplitter::ShowHidden()
{
    if (m_hidden < 0)
        return;
    const int index = m_hidden;
    m_hidden = -1;
    wxWindow* first = m_cells[0].window;
    wxWindow* second = m_cells[1].window;
    if (first == nullptr || second == nullptr)
        return;
    const wxSize size = GetClientSize();
    const int total = m_sideBySide ? size.x : size.y;
    // The position is the first pane's extent, so a second pane is measured from the far end: with
    // a total of 400, a kept size of 100 and a sash of 5, the divider goes to 295. If the splitter
    // was resized meanwhile, the pane that comes back keeps its size and the other takes the
    // difference.
    const int position = index == 0 ? m_keptSize : total - m_keptSize - GetSashSize();
    // Unsplit() hid the pane when it took it out.
    m_cells[index].window->Show();
    if (m_sideBySide)
        (void)SplitVertically(first, second, position);
    else
        (void)SplitHorizontally(first, second, position);
    if (QBaseWindow* cellWindow = m_cells[index].cellWindow)
        cellWindow->SetVisibleFlag(true);
}

void XSplitter::HideRow(int row)
{
    if (!m_sideBySide && (row == 0 || row == 1))
        Hide(row);
}

void XSplitter::ShowRow()
{
    if (!m_sideBySide)
        ShowHidden();
}

void XSplitter::HideColumn(int column)
{
    if (m_sideBySide && (column == 0 || column == 1))
        Hide(column);
}

void XSplitter::ShowColumn()
{
    if (m_sideBySide)
        ShowHidden();
}

int XSplitter::GetPaneSize(int index) const
{
    const wxWindow* pane = m_cells[index].window;
    if (pane == nullptr || !pane->IsShown() || (m_hidden == index))
        return 0;
    const wxSize size = pane->GetSize();
    return m_sideBySide ? size.x : size.y;
}

void XSplitter::ShiftDivider(int pixels)
{
    if (IsSplit())
        SetSashPosition(GetSashPosition() - pixels);
}

void XSplitter::FitToOwner(const QPoint& size)
{
    if (IsSplit() && m_owner != nullptr)
    {
        const int ownerMinimum = m_sideBySide ? m_owner->GetMinSize().x : m_owner->GetMinSize().y;
        // With an owner minimum of 200, least is 100. A second pane of 60 then grows by 40, unless
        // the owner is shrinking, say from 500 to 450: then the divider moves by those 50.
        const int least = std::max(kMinimumSecondPane, ownerMinimum / 2);
        const int second = GetPaneSize(1);
        if (second < least)
        {
            const int shrink =
                m_sideBySide ? m_owner->GetSize().x - size.x : m_owner->GetSize().y - size.y;
            ShiftDivider(shrink > 0 ? shrink : least - second);
        }
    }
    // The owner's size is its outer size: the splitter stays within its host's client area.
    const wxSize room = GetParent()->GetClientSize();
    SetSize(0, m_topOffset, std::min(size.x, room.x), std::min(size.y, room.y) - m_topOffset);
}

void XSplitter::SplitEvenly()
{
    if (!IsSplit() || m_owner == nullptr)
        return;
    const int half = (m_sideBySide ? m_owner->GetSize().x : m_owner->GetSize().y) / 2;
    // For an owner 800 wide and a second pane of 300, the shift is 400 - 300 = 100; a second pane
    // larger than half gives a negative shift and shrinks.
    ShiftDivider(half - GetPaneSize(1));
    const QPoint size = m_owner->GetSize();
    const wxSize room = GetParent()->GetClientSize();
    SetSize(0, m_topOffset, std::min(size.x, room.x), std::min(size.y, room.y) - m_topOffset);
}

void XSplitter::OnChildFocus(wxChildFocusEvent& event)
{
    // Skipped so that the event travels on to an enclosing splitter, which remembers its own pane.
    event.Skip();
    // The event may come from a panel that hands the focus on to a child: look once it settled.
    wxWeakRef<XSplitter> self(this);
    CallAfter(
        [self]
        {
            // The splitter may be destroyed before the deferred call runs.
            if (self)
                self->RememberFocusedPane(wxWindow::FindFocus());
        });
}

bool XSplitter::RememberFocusedPane(wxWindow* focused)
{
    // The focus panes come first, so an inner splitter lying inside one of them is not looked at
    // here; the pane itself is remembered.
    for (wxWindow* pane : m_focusPanes)
    {
        if (IsWithin(focused, pane))
        {
            m_focused = pane;
            return true;
        }
    }
    // An inner splitter that holds the focus: it remembers the pane, this one the splitter.
    for (wxWindow* window = focused; window != nullptr && window != this;
         window = window->GetParent())
    {
        auto* inner = dynamic_cast<XSplitter*>(window);
        // When the focus lies outside this splitter the walk goes past it up to the top, and the
        // IsWithin() test then rejects enclosing splitters.
        if (inner != nullptr && IsWithin(inner, this) && inner->RememberFocusedPane(focused))
        {
            m_focused = inner;
            return true;
        }
    }
    return false;
}

void XSplitter::SetFocus()
{
    // Not while hidden: GTK would keep the keys for a widget that is not on screen.
    if (!IsShownOnScreen())
        return;
    // The splitter takes the focus itself only when there is no pane to give it to or the pane did
    // not take it.
    if (m_focused == nullptr || m_focused == this || !XKeyboardFocus::Give(*m_focused))
        wxSplitterWindow::SetFocus();
}

void XSplitter::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    // Reached when the toolkit focuses the splitter directly, not through SetFocus(). The test
    // against this prevents the splitter from handing the focus to itself over and over.
    if (m_focused != nullptr && m_focused != this)
        m_focused->SetFocus();
}
