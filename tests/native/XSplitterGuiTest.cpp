/*
 * Drives the native splitter over two bare wxWidgets panels, over two whole windows, and over two
 * controls inside one window. The fixture builds a shown frame with a host panel and two panes,
 * each with a text field; Split() puts a splitter over them, and Resize() stores the owner's size
 * before it fits the splitter to it. Layout and focus changes need the event loop, so the tests
 * let it run before they read pane sizes or focus. Deletion is seen through flags that the test
 * windows set in their destructor.
 */
#include "native/XSplitter.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "GuiScreens.h"
#include "native/XWindowPeer.h"
#include "ui/QApplication.h"
#include "ui/QControl.h"
#include "ui/QControlPeer.h"
#include "ui/QResource.h"
#include "ui/QSplitter.h"
#include "ui/QWindow.h"
#include "ui/SplitterWindow.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <chrono>

using namespace std::chrono_literals;

namespace
{
/// A window that tells when it is deleted.
class CountedWindow : public QWindow
{
public:
    explicit CountedWindow(bool& deleted, int kind = 12)
        : QWindow(QWindowResource(10037), QApplication::Get(), nullptr, false), m_deleted(deleted),
          m_kind(kind)
    {
    }
    ~CountedWindow() override { m_deleted = true; }
    int GetDockingKind() const override { return m_kind; }

private:
    // Refers to a flag of the test, which has to outlive the window because the destructor writes
    // to it.
    bool& m_deleted;
    int m_kind;
};

/// The window whose stored sizes the splitter reads; it has no native window of its own.
class OwnerWindow : public QBaseWindow
{
public:
    OwnerWindow() : QBaseWindow(nullptr) {}
};

/// A frame whose client panel hosts a splitter of two panels, each holding a text field.
class XSplitterGuiTest : public ::testing::Test
{
protected:
    XSplitterGuiTest()
        : frame(new wxFrame(nullptr, wxID_ANY, "Split", wxPoint(0, 0), wxSize(420, 340))),
          host(new wxPanel(frame))
    {
        for (int i = 0; i < 2; ++i)
        {
            panels[i] = new wxPanel(host);
            fields[i] = new wxTextCtrl(panels[i], wxID_ANY, "", wxPoint(5, 5), wxSize(50, -1));
        }
        frame->Show();
        (void)RunLoopUntil([&] { return frame->IsShownOnScreen(); });
    }
    ~XSplitterGuiTest() override { frame->Destroy(); }

    /// A splitter over the two panels, each 200 x 150, fitted to the owner's size.
    void Split(bool sideBySide, const QPoint& ownerSize)
    {
        splitter = new XSplitter(*host, &owner, 0);
        splitter->CreateTwoPanes(*panels[0], *panels[1], *fields[0], *fields[1], sideBySide,
                                 QPoint(200, 150), QPoint(200, 150));
        Resize(ownerSize);
    }
    /// The owner takes size and the splitter is fitted to it, as a resize of the window does.
    void Resize(const QPoint& size)
    {
        owner.SetSize(size);
        splitter->FitToOwner(size);
        Settle();
    }
    /// Lets the layout happen.
    static void Settle() { RunLoopFor(150ms); }

    QApplication application;
    OwnerWindow owner;
    wxFrame* frame;
    wxPanel* host;
    wxPanel* panels[2];
    wxTextCtrl* fields[2];
    XSplitter* splitter = nullptr; // a child of host
};

TEST_F(XSplitterGuiTest, AHiddenRowComesBackAtTheSizeItHad)
{
    Split(false, QPoint(400, 320));
    // Moves the divider off its starting place, so that a row restored to its first size instead
    // of its last one would fail the check at the end.
    splitter->ShiftDivider(-30);
    Settle();
    const int before = splitter->GetPaneSize(1);
    ASSERT_GT(before, 0);

    splitter->HideRow(1);
    Settle();
    EXPECT_EQ(splitter->GetHiddenRow(), 1);
    EXPECT_FALSE(panels[1]->IsShown());
    // The remaining row takes the owner's whole height, with nothing kept back for the divider.
    EXPECT_EQ(splitter->GetPaneSize(0), 320);

    splitter->ShowRow();
    Settle();
    EXPECT_EQ(splitter->GetHiddenRow(), -1);
    EXPECT_TRUE(panels[1]->IsShown());
    EXPECT_EQ(splitter->GetPaneSize(1), before);
}

TEST_F(XSplitterGuiTest, HidingTheOtherRowShowsTheHiddenOneFirst)
{
    Split(false, QPoint(400, 320));
    splitter->HideRow(1);
    // One row at most is hidden at a time: hiding row 0 while row 1 is hidden first brings row 1
    // back, so a single index is enough for GetHiddenRow().
    splitter->HideRow(0);
    Settle();
    EXPECT_EQ(splitter->GetHiddenRow(), 0);
    EXPECT_FALSE(panels[0]->IsShown());
    EXPECT_TRUE(panels[1]->IsShown());
    EXPECT_EQ(splitter->GetPaneSize(1), 320);
    // Rows belong to stacked splitters only.
    splitter->HideColumn(1);
    EXPECT_EQ(splitter->GetHiddenRow(), 0);
}

TEST_F(XSplitterGuiTest, ASecondPaneShrunkUnderSeventyPixelsGetsThemBackAtTheNextResize)
{
    Split(true, QPoint(400, 300));
    ASSERT_EQ(splitter->GetPaneSize(0), 200);
    // The check looks at the layout before the resize: this one passes it and leaves the
    // second pane under 70 pixels.
    Resize(QPoint(250, 300));
    // If the first pane keeps its 200 pixels, a width of 250 leaves 50 at most for the second.
    ASSERT_LT(splitter->GetPaneSize(1), 70);
    // The size is the same as before, yet this call changes the layout, since it now finds the
    // narrow pane that the previous one left. Skipping the fit for an unchanged size would break
    // this.
    Resize(QPoint(250, 300));
    EXPECT_EQ(splitter->GetPaneSize(1), 70);
}

TEST_F(XSplitterGuiTest, DeletingTheSplitterDeletesItsWindowsAndGivesBackTheirPanels)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    auto* first = new CountedWindow(firstDeleted);
    auto* second = new CountedWindow(secondDeleted);
    splitter = new XSplitter(*host, &owner, 0);
    // From here the splitter owns both windows; deleting them in the test as well would free them
    // twice.
    splitter->CreateWithQWindows(*first, *second, true, QPoint(200, 150), QPoint(200, 150));
    Settle();
    EXPECT_EQ(splitter->GetPaneSize(0), 200);

    delete splitter;
    splitter = nullptr;
    EXPECT_TRUE(firstDeleted);
    EXPECT_TRUE(secondDeleted);
}

TEST_F(XSplitterGuiTest, ASplitWindowShowsBothWindowsAndDeletesThemWithItself)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    // The kinds differ, 2 here and 12 by default for the second window, so the 2 expected below
    // tells that the first window's kind is used.
    auto* first = new CountedWindow(firstDeleted, 2);
    auto* second = new CountedWindow(secondDeleted);
    auto* split = new SplitterWindow(NStr("Split"), first, second, true, QApplication::Get(),
                                     nullptr);
    ASSERT_NE(split->GetSplitter(), nullptr);
    EXPECT_EQ(split->GetDockingKind(), 2);
    EXPECT_TRUE(first->IsVisible() && second->IsVisible());
    EXPECT_TRUE(first->GetPeer()->IsInSplitter());
    split->Show();
    wxWindow* firstPanel = static_cast<XWindowPeer*>(first->GetPeer())->GetClientPanel();
    wxWindow* secondPanel = static_cast<XWindowPeer*>(second->GetPeer())->GetClientPanel();
    EXPECT_TRUE(RunLoopUntil(
        [&] { return firstPanel->IsShownOnScreen() && secondPanel->IsShownOnScreen(); }));
    EXPECT_LT(firstPanel->GetScreenPosition().x, secondPanel->GetScreenPosition().x);

    delete split;
    EXPECT_TRUE(firstDeleted);
    EXPECT_TRUE(secondDeleted);
}

TEST_F(XSplitterGuiTest, TheFocusReturnsToThePaneThatHadItLast)
{
    // A child of the host but of neither panel, so a focus here lies outside both panes.
    auto* outside = new wxTextCtrl(host, wxID_ANY, "", wxPoint(0, 0), wxSize(40, -1));
    Split(true, QPoint(400, 300));
    frame->Raise();
    fields[1]->SetFocus();
    ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() == fields[1]; }));
    EXPECT_TRUE(RunLoopUntil([&] { return splitter->GetFocusedPane() == fields[1]; }));

    outside->SetFocus();
    ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() == outside; }));
    // A wrong update would arrive through the loop too, so it gets time to happen before the
    // check.
    RunLoopFor(100ms);
    EXPECT_EQ(splitter->GetFocusedPane(), fields[1]) << "a focus outside is not remembered";
    splitter->SetFocus();
    EXPECT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() == fields[1]; }));
}

TEST_F(XSplitterGuiTest, TwoControlsOfAWindowSplitSideBySideAndGoBackWhenTheSplitterGoes)
{
    // The workspace window's resource: a tree and the table placeholder beside it.
    auto* window = new QWindow(QWindowResource(10139), QApplication::Get(), nullptr, false);
    window->SetSize(QPoint(900, 400));
    window->Show();
    QControl* tree = window->FindControl(1072);
    QControl* table = window->FindControl(1082);
    ASSERT_TRUE(tree != nullptr && table != nullptr);
    wxWindow* panel = PeerOf(*window).GetClientPanel();
    auto* treeWindow = static_cast<wxWindow*>(tree->GetPeer()->GetNativeWindow());
    auto* tableWindow = static_cast<wxWindow*>(table->GetPeer()->GetNativeWindow());
    ASSERT_TRUE(RunLoopUntil([&] { return treeWindow->IsShownOnScreen(); }));
    // One control cannot fill both panes: the call answers null, and the controls can still be
    // split afterwards.
    EXPECT_EQ(QSplitter::CreateSideBySide(*window, *tree, *tree, 0, QPoint(300, 100),
                                          QPoint(500, 100)),
              nullptr);

    constexpr int kTop = 12;
    std::unique_ptr<QSplitter> splitter = QSplitter::CreateSideBySide(
        *window, *tree, *table, kTop, QPoint(300, 100), QPoint(500, 100));
    ASSERT_NE(splitter, nullptr);
    splitter->FitToOwner(window->GetSize());
    Settle();
    EXPECT_EQ(splitter->GetPaneWidth(0), 300);
    EXPECT_GT(splitter->GetPaneWidth(1), 300);
    for (wxWindow* pane : {treeWindow, tableWindow})
    {
        EXPECT_NE(pane->GetParent(), panel);
        EXPECT_TRUE(pane->IsShownOnScreen());
        EXPECT_GE(panel->ScreenToClient(pane->GetScreenPosition()).y, kTop);
    }
    // The tree's right edge, 300 pixels from its left, may pass the table's left edge by 9 pixels
    // at most: with the tree at 0, a table at 291 passes and one at 290 fails.
    EXPECT_LT(treeWindow->GetScreenPosition().x + 300, tableWindow->GetScreenPosition().x + 10);

    // Destroying the splitter hands the controls back to the window's panel, so it has to happen
    // while the window still exists.
    splitter.reset();
    Settle();
    EXPECT_EQ(treeWindow->GetParent(), panel);
    EXPECT_EQ(tableWindow->GetParent(), panel);
    EXPECT_TRUE(treeWindow->IsShown());
    // The table ends hidden while the tree stays shown, so code that removes the splitter cannot
    // count on seeing both.
    EXPECT_FALSE(tableWindow->IsShown());
    // The controls were moved and not made anew: the same pointers are still found by number.
    EXPECT_EQ(window->FindControl(1072), tree);
    EXPECT_EQ(window->FindControl(1082), table);
    delete window;
}
} // namespace
