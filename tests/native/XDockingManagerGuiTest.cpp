#include "native/XDockingManager.h"

#include "GuiLoop.h"
#include "GuiScreens.h"
#include "TestOutput.h"
#include "native/XCommandIds.h"
#include "native/XMainFrame.h"
#include "native/XWindowPeer.h"
#include "ui/QApplication.h"
#include "ui/QDockedMinimum.h"
#include "ui/QDockingManager_HiddenDockingState.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QToolBar.h"
#include "ui/QWindow.h"
#include "ui/QWindowContainer.h"
#include "ui/ToolBarButton.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
/// A captioned, sizable window of one docking kind, its client panel coloured and named.
class KindWindow : public QWindow, public QDockedMinimum
{
public:
    KindWindow(int kind, const std::string& title, const wxColour& colour, bool toolBar = false)
        : QWindow(QWindowResource(10187), QApplication::Get(), nullptr, toolBar), m_kind(kind)
    {
        if (toolBar)
            static_cast<QToolBar*>(GetToolBar())->AddButton(ToolBarButton(37001, "Grid", 458),
                                                            true);
        SetTitle(NString(title.c_str()));
        wxPanel* panel = PeerOf(*this).GetClientPanel();
        panel->SetBackgroundColour(colour);
        (void)new wxStaticText(panel, wxID_ANY, title, wxPoint(8, 8));
    }
    int GetDockingKind() const override { return m_kind; }
    void OnPaneStateChanged() override { told.push_back(QDockingManager::IsPaneExpanded(*this)); }
    QPoint GetDockedMinSize() const override { return m_dockedMinimum; }
    void SetDockedMinSize(const QPoint& size) { m_dockedMinimum = size; }

    std::vector<bool> told; // the pane's expanded state at each OnPaneStateChanged

private:
    int m_kind;
    QPoint m_dockedMinimum{0, 0};
};

/// A window over a dialog resource whose controls follow no side, sized below the resource, as
/// a window that sets its own size may be where the base units are large.
class FixedLayoutWindow : public QWindow
{
public:
    explicit FixedLayoutWindow(int kind)
        : QWindow(QWindowResource(10082), QApplication::Get(), nullptr, false), m_kind(kind)
    {
        SetTitle(NString("Fixed layout"));
        SetSize(QPoint(120, 200));
    }
    int GetDockingKind() const override { return m_kind; }

private:
    int m_kind;
};

/// The main frame with an image area (a text field to take the focus) as its centre pane, the
/// docking layer over it for a manager of the test's own, and the windows the test docks.
class XDockingManagerGuiTest : public ::testing::Test
{
protected:
    XDockingManagerGuiTest()
        : frame(new XMainFrame("Spexia3", wxPoint(20, 20), wxSize(960, 680))),
          imageArea(new wxPanel(frame, wxID_ANY))
    {
        application.SetWindows(std::make_unique<QWindowContainer>());
        imageArea->SetBackgroundColour(wxColour(40, 40, 40));
        focusField = new wxTextCtrl(imageArea, wxID_ANY, "", wxPoint(20, 20));
        layer = std::make_unique<XDockingManager>(*frame, manager);
        layer->SetImageArea(*imageArea);
        frame->Show();
        (void)RunLoopUntil([&] { return frame->IsShownOnScreen(); });
    }
    ~XDockingManagerGuiTest() override
    {
        QWindowContainer::GetApplicationContainer()->DeleteAll();
        layer.reset();
        delete frame;
    }

    /// A new window of kind, docked as the manager decides.
    KindWindow& Open(int kind, const std::string& title, const wxColour& colour,
                     bool toolBar = false)
    {
        auto* window = new KindWindow(kind, title, colour, toolBar);
        manager.DockWindow(*window, false, false);
        window->Show();
        return *window;
    }
    static QDockingManager::Pane& PaneOf(const QBaseWindow& window)
    {
        return *dynamic_cast<QDockingManager::Pane*>(window.GetDockingPane());
    }
    wxAuiNotebook* NotebookOf(const QBaseWindow& window) { return layer->GetNotebook(PaneOf(window)); }
    wxAuiPaneInfo& InfoOf(const QBaseWindow& window) { return *layer->GetGroupPaneInfo(PaneOf(window)); }
    static void Settle() { RunLoopFor(300ms); }

    /// The screen point of window's tab in its group's tab strip.
    wxPoint TabPoint(const QBaseWindow& window)
    {
        wxAuiNotebook* notebook = NotebookOf(window);
        wxAuiTabCtrl* tabs = notebook->GetActiveTabCtrl();
        const wxWindow* page =
            static_cast<XDockingManager_Window&>(PaneOf(window)).GetPage();
        const wxSize size = tabs->GetClientSize();
        for (int x = 0; x < size.x; x += 2)
        {
            wxWindow* hit = nullptr;
            if (tabs->TabHitTest(x, size.y / 2, &hit) && hit == page)
                return tabs->ClientToScreen(wxPoint(x + 6, size.y / 2));
        }
        ADD_FAILURE() << "no tab found";
        return wxPoint();
    }
    /// An empty point of the tab strip of window's group, right of its tabs.
    wxPoint StripPoint(const QBaseWindow& window)
    {
        wxAuiTabCtrl* tabs = NotebookOf(window)->GetActiveTabCtrl();
        const wxSize size = tabs->GetClientSize();
        return tabs->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
    }
    /// Drags with the left button from one screen point to the other.
    static void Drag(const wxPoint& from, const wxPoint& to)
    {
        wxUIActionSimulator mouse;
        (void)mouse.MouseMove(from);
        RunLoopFor(100ms);
        (void)mouse.MouseDown();
        RunLoopFor(100ms);
        for (int step = 1; step <= 8; ++step)
        {
            (void)mouse.MouseMove(from + (to - from) * step / 8);
            RunLoopFor(40ms);
        }
        (void)mouse.MouseUp();
        Settle();
    }

    QApplication application;
    QDockingManager manager;
    XMainFrame* frame; // deleted by the fixture
    wxPanel* imageArea;
    wxTextCtrl* focusField;
    std::unique_ptr<XDockingManager> layer;
};

/// The layout of the display test: two tool windows as one group at the left, two table
/// reports as one group at the bottom, a plot report at the right.
struct Layout
{
    KindWindow* workspace;
    KindWindow* cursor;
    KindWindow* table1;
    KindWindow* table2;
    KindWindow* plot;
};
} // namespace

class XDockingManagerLayoutTest : public XDockingManagerGuiTest
{
protected:
    XDockingManagerLayoutTest()
    {
        layout.workspace = &Open(0, "Workspace", wxColour(200, 230, 200));
        layout.cursor = &Open(6, "Cursor Information", wxColour(200, 200, 240));
        layout.table1 = &Open(1, "Table Report 1", wxColour(240, 230, 190));
        layout.table2 = &Open(1, "Table Report 2", wxColour(240, 210, 170));
        layout.plot = &Open(2, "Plot Report", wxColour(230, 200, 220));
        Settle();
    }

    Layout layout{};
};

TEST_F(XDockingManagerLayoutTest, DocksEachKindAtItsSideWithTheSecondOfAGroupAsATab)
{
    const Layout& l = layout;
    EXPECT_EQ(NotebookOf(*l.workspace), NotebookOf(*l.cursor));
    EXPECT_EQ(NotebookOf(*l.workspace)->GetPageCount(), 2u);
    EXPECT_EQ(NotebookOf(*l.table1), NotebookOf(*l.table2));
    EXPECT_EQ(NotebookOf(*l.table1)->GetPageCount(), 2u);
    EXPECT_EQ(NotebookOf(*l.plot)->GetPageCount(), 1u);
    EXPECT_EQ(InfoOf(*l.workspace).dock_direction, wxAUI_DOCK_LEFT);
    EXPECT_EQ(InfoOf(*l.table1).dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_EQ(InfoOf(*l.plot).dock_direction, wxAUI_DOCK_RIGHT);

    // The placement read back from AUI agrees with the docking table.
    for (KindWindow* window : {l.workspace, l.cursor, l.table1, l.table2, l.plot})
    {
        SCOPED_TRACE(window->GetDockingKind());
        EXPECT_EQ(QDockingManager::GetPaneDirection(*window),
                  manager.GetEntry(window->GetDockingKind()).side);
        EXPECT_TRUE(window->IsVisible());
    }

    // AUI offers no forbidden side.
    const wxAuiPaneInfo& tools = InfoOf(*l.workspace);
    EXPECT_TRUE(tools.IsLeftDockable());
    EXPECT_FALSE(tools.IsRightDockable() || tools.IsTopDockable() || tools.IsBottomDockable());
    const wxAuiPaneInfo& reports = InfoOf(*l.plot);
    EXPECT_FALSE(reports.IsLeftDockable());
    EXPECT_TRUE(reports.IsRightDockable() && reports.IsTopDockable() && reports.IsBottomDockable());

    // On the screen: tools left of the image area, tables below it, the plot right of it.
    const wxRect area = imageArea->GetScreenRect();
    EXPECT_LE(NotebookOf(*l.workspace)->GetScreenRect().GetRight(), area.GetLeft());
    EXPECT_GE(NotebookOf(*l.table1)->GetScreenRect().GetTop(), area.GetBottom());
    EXPECT_GE(NotebookOf(*l.plot)->GetScreenRect().GetLeft(), area.GetRight());
    EXPECT_TRUE(PeerOf(*l.table2).GetClientPanel()->IsShownOnScreen());
    EXPECT_FALSE(PeerOf(*l.table2).GetTopLevel()->IsShown()) << "its own frame stays hidden";

    // The panels paint late under Xvfb.
    frame->Refresh();
    RunLoopFor(500ms);
    wxSize size;
    const std::vector<std::uint32_t> pixels = Grab(frame, size);
    wxImage image(size.x, size.y);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            const std::uint32_t p = pixels[std::size_t(y) * std::size_t(size.x) + std::size_t(x)];
            image.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    image.AddHandler(new wxPNGHandler);
    EXPECT_TRUE(image.SaveFile((OutputFolder() / "docking-layout.png").string(),
                               wxBITMAP_TYPE_PNG));
}

TEST_F(XDockingManagerLayoutTest, RefusesAToolTabOnTheReportsAndTakesAReportTab)
{
    const Layout& l = layout;
    wxAuiNotebook* tools = NotebookOf(*l.workspace);
    wxAuiNotebook* tables = NotebookOf(*l.table1);
    Drag(TabPoint(*l.workspace), StripPoint(*l.table1));
    EXPECT_EQ(NotebookOf(*l.workspace), tools);
    EXPECT_EQ(tools->GetPageCount(), 2u);
    EXPECT_EQ(tables->GetPageCount(), 2u);
    EXPECT_EQ(manager.GetEntry(0).side, QDockingManager::kLeft);

    // The same drag of a report onto another report group is carried out and recorded.
    wxAuiNotebook* plots = NotebookOf(*l.plot);
    Drag(TabPoint(*l.table2), StripPoint(*l.plot));
    EXPECT_EQ(NotebookOf(*l.table2), plots);
    EXPECT_EQ(plots->GetPageCount(), 2u);
    EXPECT_EQ(tables->GetPageCount(), 1u);
    EXPECT_EQ(PaneOf(*l.table2).GetGroupCount(), 2);
    EXPECT_EQ(manager.GetEntry(1).side, QDockingManager::kRight);
    EXPECT_TRUE(manager.GetEntry(1).attached);
}

TEST_F(XDockingManagerLayoutTest, PutsBackAMoveToAForbiddenSideAndRecordsAnAllowedOne)
{
    const Layout& l = layout;
    wxAuiManager& aui = frame->GetAuiManager();
    (void)InfoOf(*l.workspace).Right();
    aui.Update();
    layer->ReadBackLayout();
    EXPECT_EQ(InfoOf(*l.workspace).dock_direction, wxAUI_DOCK_LEFT);
    EXPECT_EQ(QDockingManager::GetPaneDirection(*l.cursor), QDockingManager::kLeft);
    EXPECT_EQ(manager.GetEntry(0).side, QDockingManager::kLeft);

    (void)InfoOf(*l.plot).Top();
    aui.Update();
    layer->ReadBackLayout();
    EXPECT_EQ(InfoOf(*l.plot).dock_direction, wxAUI_DOCK_TOP);
    EXPECT_EQ(manager.GetEntry(2).side, QDockingManager::kTop);

    // A float AUI carries out is reported too, and the next plot opens floating.
    (void)InfoOf(*l.plot).Float();
    aui.Update();
    layer->ReadBackLayout();
    EXPECT_TRUE(PaneOf(*l.plot).IsFloating());
    EXPECT_EQ(manager.GetEntry(2).state, QDockingManager::kFloating);
    delete l.plot;
    Settle();
    KindWindow& next = Open(2, "Plot Report 2", *wxWHITE);
    EXPECT_TRUE(PaneOf(next).IsFloating());
}

TEST_F(XDockingManagerLayoutTest, AutoHidesToAStripSlidesOutOnItsButtonAndBackOnFocusElsewhere)
{
    const Layout& l = layout;
    l.plot->Minimize();
    Settle();
    QDockingManager::Pane& plot = PaneOf(*l.plot);
    EXPECT_TRUE(plot.IsAutoHidden());
    EXPECT_TRUE(l.plot->IsMinimized());
    EXPECT_EQ(manager.GetEntry(2).state, QDockingManager::kAutoHidden);
    wxPanel* strip = layer->GetAutoHideStrip(QDockingManager::kRight);
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->IsShownOnScreen());
    ASSERT_EQ(strip->GetChildren().GetCount(), 1u);

    wxUIActionSimulator mouse;
    const wxWindow* button = strip->GetChildren().GetFirst()->GetData();
    (void)mouse.MouseMove(button->GetScreenRect().GetPosition() + wxPoint(5, 5));
    RunLoopFor(100ms);
    (void)mouse.MouseClick();
    EXPECT_TRUE(RunLoopUntil([&] { return plot.IsSlidOut(); }));
    Settle();
    EXPECT_TRUE(layer->GetSlideOutPanel()->IsShownOnScreen());
    EXPECT_FALSE(l.plot->IsMinimized());
    const wxRect out = layer->GetSlideOutPanel()->GetScreenRect();
    EXPECT_LE(out.GetRight(), strip->GetScreenRect().GetLeft());
    EXPECT_TRUE(PeerOf(*l.plot).GetClientPanel()->IsShownOnScreen());

    focusField->SetFocus();
    EXPECT_TRUE(RunLoopUntil([&] { return !plot.IsSlidOut(); }));
    EXPECT_TRUE(l.plot->IsMinimized());

    l.plot->Minimize();
    Settle();
    EXPECT_FALSE(plot.IsAutoHidden());
    EXPECT_EQ(InfoOf(*l.plot).dock_direction, wxAUI_DOCK_RIGHT);
    EXPECT_EQ(manager.GetEntry(2).state, QDockingManager::kDocked);
    EXPECT_FALSE(strip->IsShown());
}

TEST_F(XDockingManagerLayoutTest, MaximizeSlidesADockedPaneOutOverTheFrameAndRestoreDocksIt)
{
    const Layout& l = layout;
    QDockingManager::Pane& table = PaneOf(*l.table1);
    EXPECT_TRUE(manager.OnCaptionButton(table, QDockingManager::kMaximizeButton));
    Settle();
    EXPECT_TRUE(table.IsAutoHidden() && table.IsSlidOut() && table.IsMaximized());
    // It covers the image area.
    const wxRect out = layer->GetSlideOutPanel()->GetScreenRect();
    EXPECT_TRUE(out.Contains(imageArea->GetScreenRect()));

    EXPECT_TRUE(manager.OnCaptionButton(table, QDockingManager::kRestoreButton));
    Settle();
    EXPECT_FALSE(table.IsAutoHidden() || table.IsSlidOut() || table.IsMaximized());
    EXPECT_EQ(InfoOf(*l.table1).dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_EQ(NotebookOf(*l.table2), NotebookOf(*l.table1));
}

TEST_F(XDockingManagerLayoutTest, HidingAllAndShowingThemAgainRestoresTheGroups)
{
    const Layout& l = layout;
    QWindowContainer& container = *QWindowContainer::GetApplicationContainer();
    container.SetDockingState(std::make_unique<QDockingManager_HiddenDockingState>(manager));
    l.workspace->Show(); // the selected tab of the tools
    NotebookOf(*l.table1)->SetSelection(1);
    container.ShowAll(false);
    Settle();
    for (KindWindow* window : {l.workspace, l.cursor, l.table1, l.table2, l.plot})
    {
        EXPECT_FALSE(PaneOf(*window).IsOpen());
        EXPECT_FALSE(PeerOf(*window).GetClientPanel()->IsShownOnScreen());
    }

    container.ShowAll(true);
    Settle();
    EXPECT_EQ(NotebookOf(*l.workspace), NotebookOf(*l.cursor));
    EXPECT_EQ(NotebookOf(*l.table1), NotebookOf(*l.table2));
    EXPECT_EQ(NotebookOf(*l.table1)->GetSelection(), 1);
    EXPECT_EQ(NotebookOf(*l.workspace)->GetSelection(), 0);
    EXPECT_EQ(InfoOf(*l.table1).dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_EQ(InfoOf(*l.workspace).dock_direction, wxAUI_DOCK_LEFT);
    EXPECT_EQ(InfoOf(*l.plot).dock_direction, wxAUI_DOCK_RIGHT);
    EXPECT_TRUE(PeerOf(*l.table2).GetClientPanel()->IsShownOnScreen());
}

TEST_F(XDockingManagerLayoutTest, ClosingThroughTheLayerClosesTheWindowUnlessItIsTheWorkspace)
{
    const Layout& l = layout;
    QDockingManager::SetPaneFlags(PaneOf(*l.workspace), 1);
    NDynamicArray<QDockingManager::Pane*> panes;
    (void)panes.Add(&PaneOf(*l.workspace));
    (void)panes.Add(&PaneOf(*l.plot));
    const int before = QWindow::GetAllWindows().GetCount();
    manager.CloseAllPanes(panes);
    Settle();
    EXPECT_EQ(QWindow::GetAllWindows().GetCount(), before - 1);
    EXPECT_GE(QWindow::GetAllWindows().IndexOf(l.workspace), 0);
    EXPECT_EQ(NotebookOf(*l.workspace)->GetPageCount(), 2u);
    // The plot's group left the layout with it.
    const wxAuiPaneInfoArray& all = frame->GetAuiManager().GetAllPanes();
    for (std::size_t i = 0; i < all.GetCount(); ++i)
        if (all.Item(i).IsShown() && all.Item(i).dock_direction == wxAUI_DOCK_RIGHT)
            ADD_FAILURE() << "a pane is still shown at the right";
}

TEST_F(XDockingManagerLayoutTest, ExpandingADockedPaneMaximisesItOverTheFrameAndCollapsingDocksIt)
{
    const Layout& l = layout;
    QDockingManager::Pane& workspace = PaneOf(*l.workspace);
    l.workspace->Show();
    Settle();
    manager.SetPaneExpanded(*l.workspace, true);
    Settle();
    EXPECT_TRUE(QDockingManager::IsPaneExpanded(*l.workspace));
    EXPECT_TRUE(workspace.IsAutoHidden() && workspace.IsSlidOut() && workspace.IsMaximized());
    EXPECT_TRUE(layer->GetSlideOutPanel()->GetScreenRect().Contains(imageArea->GetScreenRect()));
    EXPECT_TRUE(PeerOf(*l.workspace).GetClientPanel()->IsShownOnScreen());
    ASSERT_FALSE(l.workspace->told.empty());
    EXPECT_TRUE(l.workspace->told.back());

    manager.SetPaneExpanded(*l.workspace, false);
    Settle();
    EXPECT_FALSE(QDockingManager::IsPaneExpanded(*l.workspace));
    EXPECT_FALSE(workspace.IsAutoHidden() || workspace.IsSlidOut() || workspace.IsMaximized());
    EXPECT_EQ(InfoOf(*l.workspace).dock_direction, wxAUI_DOCK_LEFT);
    EXPECT_EQ(NotebookOf(*l.workspace), NotebookOf(*l.cursor));
    EXPECT_FALSE(l.workspace->told.back());
}

TEST_F(XDockingManagerLayoutTest, ExpandingAnAutoHiddenPaneSlidesItOutAndCollapsingSlidesItIn)
{
    const Layout& l = layout;
    l.plot->Minimize();
    Settle();
    QDockingManager::Pane& plot = PaneOf(*l.plot);
    ASSERT_TRUE(plot.IsAutoHidden() && !plot.IsSlidOut());
    EXPECT_FALSE(QDockingManager::IsPaneExpanded(*l.plot));

    manager.SetPaneExpanded(*l.plot, true);
    Settle();
    EXPECT_TRUE(plot.IsSlidOut());
    EXPECT_TRUE(layer->GetSlideOutPanel()->IsShownOnScreen());
    EXPECT_TRUE(l.plot->told.back());

    manager.SetPaneExpanded(*l.plot, false);
    Settle();
    EXPECT_TRUE(plot.IsAutoHidden());
    EXPECT_FALSE(plot.IsSlidOut());
    EXPECT_FALSE(layer->GetSlideOutPanel()->IsShown());
    EXPECT_FALSE(l.plot->told.back());
}

TEST_F(XDockingManagerLayoutTest, TheWorkspaceOptionsTakeTheCloseButtonAway)
{
    const Layout& l = layout;
    l.workspace->Show();
    Settle();
    QDockingManager::SetPaneOptions(*l.workspace, 1);
    Settle();
    EXPECT_FALSE(InfoOf(*l.workspace).HasCloseButton());
    // The other tool of the group still closes when it is the selected tab.
    l.cursor->Show();
    Settle();
    EXPECT_TRUE(InfoOf(*l.cursor).HasCloseButton());
}

namespace
{
/// Every control of the window lies inside its docked page.
void ExpectLayoutInsidePage(QWindow& window)
{
    auto* pane = dynamic_cast<XDockingManager_Window*>(window.GetDockingPane());
    ASSERT_NE(pane, nullptr);
    const wxRect page = pane->GetPage()->GetScreenRect();
    auto& peer = dynamic_cast<XWindowPeer&>(*window.GetPeer());
    ASSERT_FALSE(peer.GetBoundControls().empty());
    for (const XResourceBinding::BoundControl& bound : peer.GetBoundControls())
    {
        SCOPED_TRACE(bound.identifier);
        EXPECT_TRUE(page.Contains(bound.window->GetScreenRect()))
            << "page width " << page.width << ", control right "
            << bound.window->GetScreenRect().GetRight() - page.x;
    }
}
} // namespace

TEST_F(XDockingManagerGuiTest, AWindowDockedAloneGetsTheWidthOfItsLayout)
{
    auto* window = new FixedLayoutWindow(3);
    manager.DockWindow(*window, false, false);
    window->Show();
    Settle();
    EXPECT_EQ(QDockingManager::GetPaneDirection(*window), QDockingManager::kLeft);
    ExpectLayoutInsidePage(*window);
    // The widening is no lasting minimum: the user may narrow the dock again.
    EXPECT_EQ(InfoOf(*window).min_size, wxSize(60, 40));
}

TEST_F(XDockingManagerGuiTest, AWindowJoiningANarrowGroupWidensItToItsLayout)
{
    auto* narrow = new KindWindow(0, "Narrow", wxColour(200, 230, 200));
    narrow->SetSize(QPoint(100, 300));
    manager.DockWindow(*narrow, false, false);
    narrow->Show();
    Settle();
    const int before = NotebookOf(*narrow)->GetSize().x;

    auto* window = new FixedLayoutWindow(6);
    manager.DockWindow(*window, false, false);
    window->Show();
    Settle();
    ASSERT_EQ(NotebookOf(*window), NotebookOf(*narrow)) << "attached as a tab";
    EXPECT_GT(NotebookOf(*window)->GetSize().x, before);
    ExpectLayoutInsidePage(*window);
}

namespace
{
/// A window that keeps the command numbers it is sent and handles them all.
class CommandWindow : public KindWindow
{
public:
    CommandWindow() : KindWindow(2, "Commands", wxColour(230, 230, 200))
    {
        control = new wxPanel(PeerOf(*this).GetClientPanel(), wxID_ANY, wxPoint(8, 40));
    }
    bool DoCommand(QMessage& message) override
    {
        received.push_back(message.number);
        return true;
    }

    wxPanel* control; // stands for a tool bar or drop-down inside the window
    std::vector<int> received;
};

/// The menu event a control of the window sends for command number.
void SendFromControl(wxWindow& control, int number)
{
    wxCommandEvent event(wxEVT_MENU, XCommandIds::GetId(number));
    event.SetEventObject(&control);
    (void)control.GetEventHandler()->ProcessEvent(event);
}
} // namespace

TEST_F(XDockingManagerGuiTest, CommandsOfAWindowsOwnControlsReachItDockedOrFloating)
{
    auto* window = new CommandWindow;
    window->Show();
    Settle();
    SendFromControl(*window->control, 40125);
    EXPECT_EQ(window->received, std::vector<int>{40125}) << "floating: once, through its frame";

    manager.DockWindow(*window, false, false);
    Settle();
    ASSERT_NE(window->GetDockingPane(), nullptr);
    SendFromControl(*window->control, 40126);
    // Docked, the control's parents are the dock's and the main frame's: the window still
    // gets it, not the application's command target.
    EXPECT_EQ(window->received, (std::vector<int>{40125, 40126}));
}

// A report docked in one dock with another group that asks for all the room keeps the drawing
// height its window asks for: the dock shares its space.
TEST_F(XDockingManagerGuiTest, AGroupSharingItsDockKeepsTheMinimumItsWindowAsksFor)
{
    auto& view = *new KindWindow(2, "View", wxColour(230, 200, 220));
    view.SetDockedMinSize(QPoint(150, 400));
    manager.DockWindow(view, false, false);
    view.Show();
    Settle();
    KindWindow& other = Open(1, "Other", wxColour(240, 230, 190));
    Settle();
    layer->DockPane(PaneOf(other), QDockingManager::kRight, &PaneOf(view), false);
    (void)InfoOf(other).BestSize(wxSize(300, 4000));
    frame->GetAuiManager().Update();
    Settle();
    ASSERT_NE(NotebookOf(view), NotebookOf(other)) << "two groups in one dock";
    ASSERT_EQ(InfoOf(view).dock_direction, InfoOf(other).dock_direction);
    const wxWindow* page = static_cast<XDockingManager_Window&>(PaneOf(view)).GetPage();
    EXPECT_GE(page->GetSize().y, 400);
    EXPECT_GE(page->GetSize().x, 150);
    EXPECT_GT(static_cast<XDockingManager_Window&>(PaneOf(other)).GetPage()->GetSize().y, 100)
        << "the other group keeps room too";
}

namespace
{
/// The height of the page a docked window shows in, its tool bar over its drawing area.
int PageHeight(const QBaseWindow& window)
{
    const auto& pane = static_cast<XDockingManager_Window&>(
        *dynamic_cast<QDockingManager::Pane*>(window.GetDockingPane()));
    return pane.GetPage()->GetSize().y;
}
} // namespace

// Three reports docked in one dock, one of them asking for a large drawing area, as the 3D view
// does beside a chromatogram and a mass spectrum: with room enough each keeps its tool bar over
// a drawing area of its own; with too little, they share the shortfall in proportion, and no
// report is left with its tool bar alone while another keeps all it asks for.
TEST_F(XDockingManagerGuiTest, ReportsSharingADockEachKeepTheirDrawingArea)
{
    KindWindow& chromatogram = Open(4, "Chromatogram", wxColour(200, 230, 200), true);
    Settle();
    auto& view = *new KindWindow(2, "View", wxColour(230, 200, 220), true);
    view.SetDockedMinSize(QPoint(240, 240));
    manager.DockWindow(view, false, false);
    view.Show();
    KindWindow& spectrum = Open(5, "Spectrum", wxColour(200, 200, 240), true);
    Settle();
    layer->DockPane(PaneOf(view), QDockingManager::kRight, &PaneOf(chromatogram), false);
    layer->DockPane(PaneOf(spectrum), QDockingManager::kRight, &PaneOf(view), false);
    // The view takes its best size from its tall window.
    (void)InfoOf(view).BestSize(wxSize(300, 4000));
    frame->GetAuiManager().Update();
    Settle();
    const std::vector<KindWindow*> reports = {&chromatogram, &view, &spectrum};
    for (const KindWindow* report : reports)
        ASSERT_EQ(InfoOf(*report).dock_direction, InfoOf(chromatogram).dock_direction)
            << "one dock";
    ASSERT_NE(NotebookOf(chromatogram), NotebookOf(view));
    ASSERT_NE(NotebookOf(view), NotebookOf(spectrum));
    // The page each asks for: the view 240 pixels, the others their tool bar over 120.
    const auto asked = [&view](const KindWindow* report)
    { return report == &view ? 240 : report->GetToolBar()->GetHeight() + 120; };

    for (const int height : {960, 520})
    {
        SCOPED_TRACE("frame height " + std::to_string(height));
        frame->SetSize(wxSize(960, height));
        (void)RunLoopUntil([&] { return frame->GetSize().y == height; });
        Settle();
        std::string shown;
        double least = 2.0;
        double most = 0.0;
        for (const KindWindow* report : reports)
        {
            const double part = double(PageHeight(*report)) / asked(report);
            least = std::min(least, part);
            most = std::max(most, part);
            shown += " " + std::to_string(PageHeight(*report)) + "/" +
                     std::to_string(asked(report));
        }
        if (height == 960)
        {
            EXPECT_GE(least, 1.0) << "pages of asked" << shown;
        }
        else
        {
            ASSERT_LT(least, 1.0) << "the dock has room for all" << shown;
            EXPECT_LT(most - least, 0.1) << "pages of asked" << shown;
        }
    }
}
