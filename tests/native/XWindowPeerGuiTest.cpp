#include "native/XWindowPeer.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "native/XCommandIds.h"
#include "ui/QProgressWindow.h"
#include "ui/QResource.h"
#include "ui/QWindow.h"
#include "ui/ShowProgress.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace
{
/// A window that tells when it is deleted.
class TestWindow : public QWindow
{
public:
    explicit TestWindow(bool& deleted)
        : QWindow(QWindowResource(10037), QApplication::Get(), nullptr, false), m_deleted(deleted)
    {
    }
    ~TestWindow() override { m_deleted = true; }
    void OnFocusChanged(bool gained) override { focus.push_back(gained); }

    std::vector<bool> focus; // each change the native window told, in order

private:
    bool& m_deleted;
};

/// A root pane that lets its window close or not.
class GatePane : public QBaseWindow::RootPane
{
public:
    explicit GatePane(bool& open) : m_open(open) {}
    bool CanClose() override { return m_open; }
    QBaseWindow::Anchors GetAnchors() override { return {}; }
    QRect GetPaneRect() override { return QRect(); }
    void PlacePane(const QRect&) override {}

private:
    bool& m_open;
};

class XWindowPeerGuiTest : public ::testing::Test
{
protected:
    XWindowPeerGuiTest() : window(new TestWindow(deleted))
    {
        window->AddRootPane(new GatePane(open));
    }
    ~XWindowPeerGuiTest() override
    {
        if (!deleted)
            delete window;
    }

    [[nodiscard]] wxFrame* Frame() const
    {
        return static_cast<wxFrame*>(XWindowPeer::GetNativeWindow(window));
    }

    ShownApplication shown;
    bool deleted = false;
    bool open = true;
    TestWindow* window;
};

TEST_F(XWindowPeerGuiTest, WindowShowsInAFrameOwnedByTheMainFrame)
{
    wxFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetParent(), shown.frame);
    EXPECT_FALSE(frame->IsShown());

    window->SetTitle(NStr("Peak list"));
    window->Show();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "Peak list");
    window->SetSize(QPoint(320, 240));
    window->MoveTo(QPoint(60, 70), nullptr);
    EXPECT_EQ(frame->GetRect(), wxRect(60, 70, 320, 240));
    EXPECT_EQ(window->GetPosition(false, nullptr), QPoint(60, 70));

    window->Hide();
    EXPECT_FALSE(frame->IsShown());
}

TEST_F(XWindowPeerGuiTest, CloseBoxClosesOnlyWithPermission)
{
    window->Show();
    open = false;
    EXPECT_FALSE(Frame()->Close());
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(Frame()->IsShown());

    open = true;
    wxFrame* frame = Frame();
    (void)frame->Close();
    EXPECT_TRUE(deleted);
    // The frame went with its window.
    EXPECT_TRUE(RunLoopUntil([frame] { return !wxTopLevelWindows.Find(frame); }));
}

TEST_F(XWindowPeerGuiTest, MenuCommandOfTheFrameReachesItsWindow)
{
    window->Show();
    auto* menu = new wxMenu;
    menu->Append(XCommandIds::GetId(QWindow::kCloseCommand), "Close");
    auto* bar = new wxMenuBar;
    bar->Append(menu, "Window");
    Frame()->SetMenuBar(bar);

    open = false;
    EXPECT_TRUE(menu->SendEvent(XCommandIds::GetId(QWindow::kCloseCommand)));
    EXPECT_FALSE(deleted);
    open = true;
    (void)menu->SendEvent(XCommandIds::GetId(QWindow::kCloseCommand));
    EXPECT_TRUE(deleted);
}

TEST_F(XWindowPeerGuiTest, SizeBelowTheMinimumSnapsBack)
{
    window->Show();
    window->SetSize(QPoint(300, 200));
    Frame()->SetSize(40, 20);
    EXPECT_TRUE(RunLoopUntil([this] { return Frame()->GetSize() == wxSize(100, 50); }));
    EXPECT_EQ(window->GetSize(), QPoint(100, 50));
}

TEST_F(XWindowPeerGuiTest, ProgressShowsWithoutTakingTheActivation)
{
    shown.frame->Raise();
    ASSERT_TRUE(RunLoopUntil([this] { return shown.frame->IsActive(); }));
    QProgressWindow progress;
    auto* progressFrame = static_cast<wxFrame*>(XWindowPeer::GetNativeWindow(&progress));

    progress.Show();
    RunLoopFor(300ms);

    EXPECT_TRUE(progressFrame->IsShown());
    EXPECT_TRUE(progress.IsVisible());
    EXPECT_TRUE(shown.frame->IsActive()) << "the user's window keeps the activation";
    EXPECT_FALSE(progressFrame->IsActive());

    // An ordinary show does take it, so the display could tell the difference.
    window->Show();
    EXPECT_TRUE(RunLoopUntil([this] { return Frame()->IsActive(); }));
}

/// Whether the display shows text where control is: a light background painted, with dark
/// pixels on it. A window the toolkit has not painted yet shows neither. Read from the window
/// the control draws in: a read through a screen context may show what an earlier one read.
bool ScreenShowsText(const wxWindow& control)
{
    const wxRect rect = control.GetRect();
    wxBitmap bitmap(rect.width, rect.height);
    {
        wxClientDC shown(control.GetParent());
        wxMemoryDC memory(bitmap);
        (void)memory.Blit(0, 0, rect.width, rect.height, &shown, rect.x, rect.y);
    }
    const wxImage image = bitmap.ConvertToImage();
    int light = 0;
    int dark = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            const int sum = image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y);
            light += sum > 500 ? 1 : 0;
            dark += sum < 250 ? 1 : 0;
        }
    return light > rect.width * rect.height / 2 && dark > 10;
}

// A scope runs on a busy user-interface thread, which runs no event loop: its window still shows
// its message, not an empty frame.
TEST_F(XWindowPeerGuiTest, ProgressWindowShowsItsMessageWhileTheThreadIsBusy)
{
    QProgressWindow progress;
    ProgressDisplayer* previous = ShowProgress::InstallDisplay(ShowProgress::kProgressWindow, &progress);
    {
        ShowProgress scope(NStr("Peaks deisotoping"), NStr("'run 1'"), 1000, false, 0.0, true,
                           false, -1, ShowProgress::kProgressWindow);
        wxWindow* message = nullptr;
        for (wxWindow* child :
             XWindowPeer::GetNativeWindow(&progress)->GetChildren().front()->GetChildren())
            if (dynamic_cast<wxStaticText*>(child) != nullptr && child->GetLabel() == "'run 1'")
                message = child;
        ASSERT_NE(message, nullptr);
        bool seen = false;
        const auto end = std::chrono::steady_clock::now() + 10s;
        for (int step = 1; !seen && std::chrono::steady_clock::now() < end; ++step)
        {
            (void)scope.SetPosition(step % 1000, -1);
            seen = ScreenShowsText(*message);
        }
        EXPECT_TRUE(seen);
    }
    (void)ShowProgress::InstallDisplay(ShowProgress::kProgressWindow, previous);
}

TEST_F(XWindowPeerGuiTest, WindowOutlivesItsFrame)
{
    window->Show();
    delete shown.frame; // its owned frames go with it
    shown.frame = new XMainFrame("Spexia3");
    EXPECT_EQ(window->GetPeer(), nullptr);
    window->Show();
    window->SetTitle(NStr("Peak list"));
    delete window;
    EXPECT_TRUE(deleted);
}
} // namespace

namespace
{
// The window's colours reach its client area and static texts; the toolkit's own come back.
TEST_F(XWindowPeerGuiTest, BackgroundColourPaintsTheClientAreaAndItsTexts)
{
    auto* peer = dynamic_cast<XWindowPeer*>(window->GetPeer());
    ASSERT_NE(peer, nullptr);
    wxPanel* panel = peer->GetClientPanel();
    const wxColour own = panel->GetBackgroundColour();
    std::vector<wxWindow*> texts;
    for (wxWindow* child : panel->GetChildren())
    {
        if (dynamic_cast<wxStaticText*>(child) != nullptr)
            texts.push_back(child);
    }
    ASSERT_FALSE(texts.empty());

    window->SetBackgroundColor(QColor(200, 30, 10, 0));
    EXPECT_EQ(panel->GetBackgroundColour(), wxColour(200, 30, 10));
    for (wxWindow* text : texts)
        EXPECT_EQ(text->GetBackgroundColour(), wxColour(200, 30, 10));

    window->SetBackgroundColor(QColor(200, 30, 10, 1));
    EXPECT_EQ(panel->GetBackgroundColour(), own);
}
} // namespace

TEST_F(XWindowPeerGuiTest, FocusEnteringAndLeavingTheWindowIsTold)
{
    wxPanel* panel = dynamic_cast<XWindowPeer&>(*window->GetPeer()).GetClientPanel();
    auto* first = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(0, 0));
    auto* second = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(0, 40));
    auto* outside = new wxTextCtrl(shown.frame, wxID_ANY);
    window->Show();
    // Shown, the window may give its first control the focus at once. The wait lets the
    // toolkit's focus events of the show and of this move arrive before the record starts:
    // there is no event to wait for when the window never had the focus.
    outside->SetFocus();
    RunLoopFor(100ms);
    window->focus.clear();

    first->SetFocus();
    ASSERT_TRUE(RunLoopUntil([&] { return !window->focus.empty(); }));
    EXPECT_TRUE(window->focus.back());
    // A move between two of its controls is no loss.
    second->SetFocus();
    RunLoopFor(100ms); // time for a loss to be told, if one were
    EXPECT_EQ(std::count(window->focus.begin(), window->focus.end(), false), 0);
    outside->SetFocus();
    EXPECT_TRUE(RunLoopUntil([&] { return !window->focus.back(); }));
    outside->Destroy();
}
