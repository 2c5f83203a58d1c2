/*
 * Drives a root pane and its native wx panel with synthetic events in a running GUI application,
 * and checks what reaches the view, the pixel buffer and the screen. The fixture puts one
 * recording view in a pane over the main frame; events are processed by the panel, the pane hands
 * them to the view, and the tests read the view's records. Painting and layout need the event
 * loop, so tests that depend on them run it first. Pane destructors add to a shared counter, which
 * lets the tests check ownership between pane, panel and window.
 */
#include "native/XRootPane.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "native/CTitleTip.h"
#include "native/XWindowPeer.h"
#include "ui/QResource.h"
#include "ui/QWindow.h"
#include "view/NMouseEvent.h"
#include "view/NView.h"
#include "view/QDrawContext.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// The same colour as kViewColor, packed as the pixel buffer returns it, with red in bits 16 to 23.
// The two constants must change together.
constexpr std::uint32_t kViewRGB = 0x2040C0;
const QColor kViewColor(0x20, 0x40, 0xC0);

struct Press
{
    QPoint local;
    int button;
    bool doubleClick;
};

/// Fills its rectangle and records the presses (in its own coordinates) and wheel notches.
class FilledView : public NView
{
public:
    // Starts without a parent, so that a view can be a plain member of the fixture and be attached
    // once a pane exists.
    FilledView() : NView(nullptr) {}

    void Draw(QDrawContext& context, const QRect&) override
    {
        // Fills the whole bounds whatever the update rectangle is, so after a paint a pixel inside
        // the view that differs from kViewColor was not drawn by the view.
        context.FillRectRGB(GetLocalBounds(), kViewColor);
    }
    bool OnMouseDown(const NMouseEvent& event) override
    {
        presses.push_back(
            {GetRootPane()->MapPointTo(event.point, this), event.button, event.doubleClick});
        // The question is put to a copy because the event is const. The call waits inside the
        // press handler, so whoever sent the press gets control back only when the wait is over.
        if (whilePressed)
        {
            NMouseEvent copy = event;
            copy.DetectDoubleClick();
            waited.push_back(copy.doubleClick);
        }
        return true;
    }
    bool OnMouseWheel(const NMouseEvent& event) override
    {
        notches.push_back(event.GetNotches());
        return true;
    }

    std::vector<Press> presses;
    std::vector<int> notches;
    /// Asks the double-click waiter at each press; its answers.
    bool whilePressed = false;
    std::vector<bool> waited;
};

/// A pane over the main frame (its native window from the application's factory) with one child
/// view; tells when it is deleted.
class HostPane : public QRootPane
{
public:
    // Keeps a reference to the counter, which must outlive the pane because the destructor writes
    // to it.
    explicit HostPane(int& deletions) : QRootPane(false, false), m_deletions(deletions) {}
    ~HostPane() override
    {
        ++m_deletions;
        // The child belongs to the fixture and outlives the pane. It is detached in the destructor
        // body, while m_children and this class's overrides still exist.
        if (child != nullptr)
            child->SetParent(nullptr);
    }

    void GetChildren(RBaseArray& children) const override
    {
        children.Init(m_children.GetItems(), m_children.GetCount());
    }
    void AddChild(NVisualObject* view) override { (void)m_children.AddUnique(view); }
    void RemoveChild(NVisualObject* view) override { (void)m_children.Remove(view); }

    // Not owned. Whoever attaches a view must also set this, or the destructor will not detach it.
    FilledView* child = nullptr;

private:
    int& m_deletions;
    NDynamicArray<NVisualObject*> m_children{2};
};

/// A pane at a rectangle of a window; tells when it is deleted.
class CountedPane : public QRootPane
{
public:
    CountedPane(QBaseWindow& window, int& deletions)
        : QRootPane(window, QPoint(10, 20), QPoint(100, 50), false, false), m_deletions(deletions)
    {
    }
    ~CountedPane() override { ++m_deletions; }

private:
    int& m_deletions;
};

// Owns the pane through a raw pointer, because some tests delete it themselves or lose it together
// with its panel. The application is the first member, so it exists before the pane is made and is
// destroyed last.
class XRootPaneGuiTest : public ::testing::Test
{
protected:
    XRootPaneGuiTest()
    {
        pane = new HostPane(deletions);
        pane->child = &view;
        view.SetParent(pane);
        // Rectangles include their last column and row: 139 - 40 + 1 = 100 pixels wide and 89 - 30
        // + 1 = 60 high.
        view.SetRect(QRect(40, 30, 139, 89));
    }
    ~XRootPaneGuiTest() override
    {
        // A test that has already had a pane deleted leaves the pointer dangling, and the counter
        // is what tells this apart. Such a test must therefore not end with a live pane.
        if (deletions == 0)
            delete pane;
    }

    [[nodiscard]] wxWindow* Panel() const
    {
        // Looked up at each call, since a test may replace the pane and with it the peer and
        // panel.
        return static_cast<XRootPane*>(pane->GetPeer())->GetWindow();
    }
    [[nodiscard]] const XPixelBuffer& Buffer() const
    {
        return static_cast<XRootPane*>(pane->GetPeer())->GetBuffer();
    }

    /// A mouse event of type at point (client coordinates) sent to the panel.
    void Send(wxEventType type, int x, int y, int wheelRotation = 0)
    {
        // The event is processed at once and not queued, so a test can check the view's records as
        // soon as this returns.
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.m_wheelRotation = wheelRotation;
        event.m_wheelDelta = QRootPane::kWheelDelta;
        event.m_linesPerAction = 3;
        event.SetEventObject(Panel());
        (void)Panel()->ProcessWindowEvent(event);
    }

    ShownApplication app;
    FilledView view;
    int deletions = 0;
    HostPane* pane;
};

TEST_F(XRootPaneGuiTest, ShowsItsViewAndDeliversAClickInViewCoordinates)
{
    // The pane fills the frame's client area, and takes its size.
    const wxSize client = app.frame->GetClientSize();
    ASSERT_TRUE(RunLoopUntil([&] { return Panel()->GetClientSize() == client; }));
    EXPECT_EQ(pane->GetSize(), QPoint(client.x, client.y));

    // The first paint draws the view into the buffer and shows it.
    ASSERT_TRUE(RunLoopUntil([&] { return Buffer().Get(40, 30) == kViewRGB; }));
    // (139, 89) is the view's last pixel and (140, 90) the first one diagonally past it, so an
    // error of one in the inclusive rectangle shows up here.
    EXPECT_EQ(Buffer().Get(139, 89), kViewRGB);
    EXPECT_NE(Buffer().Get(39, 30), kViewRGB) << "left of the view";
    EXPECT_NE(Buffer().Get(140, 90), kViewRGB) << "below right of the view";
    Panel()->Update();

    // What the screen shows, read back from the X server once the paint has reached it.
    wxImage image;
    bool read = false;
    const auto rgb = [&](int x, int y)
    {
        return std::uint32_t(image.GetRed(x, y)) << 16 | std::uint32_t(image.GetGreen(x, y)) << 8 |
               image.GetBlue(x, y);
    };
    (void)RunLoopUntil(
        [&]
        {
            // Read again at each attempt, since the frame can still be moved on the screen while
            // the loop runs.
            const wxPoint origin = Panel()->ClientToScreen(wxPoint(0, 0));
            wxBitmap shot(200, 120, 24);
            {
                // The inner block ends the memory context, which releases the bitmap before it is
                // converted to an image.
                wxMemoryDC memory(shot);
                wxScreenDC screen;
                read = memory.Blit(0, 0, 200, 120, &screen, origin.x, origin.y);
            }
            image = shot.ConvertToImage();
            return read && rgb(41, 31) == kViewRGB && rgb(138, 88) == kViewRGB;
        });
    // The result of the wait above is dropped, so after a timeout these checks tell whether the
    // copy failed or which pixel was wrong.
    ASSERT_TRUE(read);
    EXPECT_EQ(rgb(41, 31), kViewRGB);
    EXPECT_EQ(rgb(138, 88), kViewRGB);
    EXPECT_NE(rgb(20, 20), kViewRGB) << "outside the view";

    // The view's corner is at (40, 30), so the view must see 45 - 40 = 5 and 37 - 30 = 7.
    Send(wxEVT_LEFT_DOWN, 45, 37);
    ASSERT_EQ(view.presses.size(), 1u);
    EXPECT_EQ(view.presses[0].local, QPoint(5, 7));
    EXPECT_EQ(view.presses[0].button, NMouseEvent::kLeft);
    Send(wxEVT_LEFT_DOWN, 20, 20);
    EXPECT_EQ(view.presses.size(), 1u) << "a press outside the view does not reach it";
}

TEST_F(XRootPaneGuiTest, DoubleClicksNeedTheSameButtonWithinFourPixels)
{
    struct Case
    {
        const char* name;
        wxEventType first;
        QPoint a;
        wxEventType second;
        QPoint b;
        bool doubleClick;
    };
    // Each case starts far from where the one before ended.
    const Case cases[] = {
        {"3 px apart", wxEVT_LEFT_DOWN, {50, 40}, wxEVT_LEFT_DOWN, {53, 37}, true},
        {"5 px apart", wxEVT_LEFT_DOWN, {80, 70}, wxEVT_LEFT_DOWN, {85, 70}, false},
        {"right after left", wxEVT_LEFT_DOWN, {110, 45}, wxEVT_RIGHT_DOWN, {110, 45}, false},
        {"right twice", wxEVT_RIGHT_DOWN, {60, 80}, wxEVT_RIGHT_DOWN, {61, 81}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        view.presses.clear();
        Send(c.first, c.a.x, c.a.y);
        Send(c.second, c.b.x, c.b.y);
        ASSERT_EQ(view.presses.size(), 2u);
        // Also fails if a press pairs with the last one of the case before: (53, 37) and (80, 70)
        // are 27 and 33 pixels apart, too far for that.
        EXPECT_FALSE(view.presses[0].doubleClick);
        EXPECT_EQ(view.presses[1].doubleClick, c.doubleClick);
    }
}

TEST_F(XRootPaneGuiTest, DoubleClickWaitTakesTheMouseEventsThatCome)
{
    XRootPane::DoubleClickWaiter waiter;
    // Installing returns the waiter that was in place, which is kept to be put back at the end.
    NMouseEvent::DoubleClickWaiter* before = NMouseEvent::InstallDoubleClickWaiter(&waiter);
    view.whilePressed = true;
    struct Case
    {
        const char* name;
        wxEventType coming; // 0: nothing comes
        QPoint at;
        bool doubleClick;
        bool timesOut;
    };
    // A near press of the same button answers yes and a move 10 pixels away answers no, both at
    // once. A move of 4 pixels each way or a press of the other button does not end the wait,
    // which then runs out.
    const Case cases[] = {
        {"second press", wxEVT_LEFT_DOWN, {52, 41}, true, false},
        {"moved away", wxEVT_MOTION, {60, 40}, false, false},
        {"moved a little, then nothing", wxEVT_MOTION, {54, 44}, false, true},
        {"other button", wxEVT_RIGHT_DOWN, {50, 40}, false, true},
        {"nothing", 0, {0, 0}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RunLoopFor(600ms); // the last press is no longer recent
        view.presses.clear();
        view.waited.clear();
        // Queued before the press is sent, because Send does not return during the wait. The call
        // runs when the waiter turns the event loop, so the event arrives in the middle of the
        // wait.
        if (c.coming != 0)
            Panel()->CallAfter([this, c] { Send(c.coming, c.at.x, c.at.y); });
        const auto start = std::chrono::steady_clock::now();
        Send(wxEVT_LEFT_DOWN, 50, 40);
        // The wait happens inside Send, so this is practically its length; 300 ms separates waits
        // ended by an event from those that ran out.
        const auto waited = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(view.waited.size(), 1u);
        EXPECT_EQ(view.waited[0], c.doubleClick);
        EXPECT_EQ(view.presses.size(), 1u) << "events taken in the wait are not dispatched";
        if (c.timesOut)
            EXPECT_GE(waited, 300ms) << "waited for the double-click time";
        else
            EXPECT_LT(waited, 300ms) << "ended by the event";
    }
    (void)NMouseEvent::InstallDoubleClickWaiter(before);
}

TEST_F(XRootPaneGuiTest, HalfNotchWheelDeltasAddUpToANotch)
{
    // 60 + 60 makes the 120 of a full notch. The -120 that follows gives exactly -1 only if
    // nothing was left over from the first notch.
    Send(wxEVT_MOUSEWHEEL, 60, 50, 60);
    EXPECT_TRUE(view.notches.empty()) << "half a notch is kept";
    Send(wxEVT_MOUSEWHEEL, 60, 50, 60);
    EXPECT_EQ(view.notches, std::vector<int>{1});
    Send(wxEVT_MOUSEWHEEL, 60, 50, -120);
    EXPECT_EQ(view.notches, (std::vector<int>{1, -1})) << "one notch toward the user";
}

TEST_F(XRootPaneGuiTest, ScrollBarEventsMoveTheContent)
{
    // Much taller than the frame, so the vertical positions used below are within the scroll
    // range.
    pane->SetScrollExtent(QPoint(200, 3000));
    const auto scroll = [&](wxEventType type, int position)
    {
        wxScrollWinEvent event(type, position, wxVERTICAL);
        event.SetEventObject(Panel());
        (void)Panel()->ProcessWindowEvent(event);
    };
    // A line is 10 pixels, and the origin goes negative as the content moves up. From a top of 30,
    // the view ends at 30 - 90 = -60 after line down, thumb to 100 and line up.
    scroll(wxEVT_SCROLLWIN_LINEDOWN, 0);
    EXPECT_EQ(pane->GetScrollOrigin(), QPoint(0, -10));
    EXPECT_EQ(view.GetRect().top, 20) << "the content went 10 pixels up";
    scroll(wxEVT_SCROLLWIN_THUMBTRACK, 100);
    EXPECT_EQ(pane->GetScrollOrigin(), QPoint(0, -100));
    scroll(wxEVT_SCROLLWIN_LINEUP, 0);
    EXPECT_EQ(pane->GetScrollOrigin(), QPoint(0, -90));
    EXPECT_EQ(view.GetRect().top, -60);
}

TEST_F(XRootPaneGuiTest, ViewShowsATitleTipThatHidesWhenThePointerLeavesItsRow)
{
    ASSERT_TRUE(RunLoopUntil([&] { return Panel()->IsShownOnScreen(); }));
    RunLoopFor(50ms);
    const CTitleTip& tip = static_cast<XRootPane*>(pane->GetPeer())->GetTitleTip();
    // The window is tested for null first, as the tip may have none before it has shown a text.
    const auto tipShown = [&] { return tip.GetWindow() != nullptr && tip.GetWindow()->IsShown(); };
    // Over the view's row, the pane's inclusive (40, 30)-(139, 89).
    const QRect row = view.GetRect();
    const QColor text(0xC0, 0x20, 0x10);
    const QColor background(0xF0, 0xE8, 0xD0);

    view.GetRootPane()->ShowTitleTip(QPoint(45, 37), QPoint(2, 1), NStr(""), row, &text,
                                     &background);
    EXPECT_FALSE(tipShown()) << "nothing for an empty text";

    view.GetRootPane()->ShowTitleTip(QPoint(45, 37), QPoint(2, 1),
                                     NStr("A sample name longer than its cell"), row, &text,
                                     &background);
    ASSERT_TRUE(tipShown());
    wxWindow* window = tip.GetWindow();
    // 45 + 2 = 47 and 37 + 1 = 38, in the panel's client coordinates.
    EXPECT_EQ(window->GetScreenPosition(), Panel()->ClientToScreen(wxPoint(47, 38)))
        << "the text starts at the offset from the point";
    EXPECT_EQ(wxWindow::GetCapture(), nullptr) << "the pointer stays with the pane";
    const XPixelBuffer& buffer = tip.GetBuffer();
    EXPECT_EQ(buffer.Get(buffer.GetWidth() - 1, buffer.GetHeight() - 1), 0xF0E8D0u)
        << "the background colour, red first";
    int textPixels = 0;
    for (const std::uint32_t pixel : buffer.GetPixels())
    {
        // Loose limits also count smoothed glyph edges that are close to the text colour. The
        // background 0xF0E8D0 is bright in red too, but its green of 0xE8 keeps it out.
        if ((pixel >> 16 & 0xFF) > 0xA0 && (pixel >> 8 & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60)
            ++textPixels;
    }
    EXPECT_GT(textPixels, 20) << "the text colour, red first";

    // The row's last column (139) is inside; the tip keeps one more pixel of its own.
    const auto moveTo = [&](int x, int y)
    {
        // Motion goes to the tip's window and not to the panel, so the pane's point is converted
        // by way of the screen into the tip's own coordinates.
        wxMouseEvent event(wxEVT_MOTION);
        event.SetPosition(window->ScreenToClient(Panel()->ClientToScreen(wxPoint(x, y))));
        event.SetEventObject(window);
        (void)window->ProcessWindowEvent(event);
    };
    moveTo(140, 89);
    EXPECT_TRUE(tipShown());
    moveTo(141, 89);
    EXPECT_FALSE(tipShown());
    EXPECT_FALSE(window->HasCapture());

    // Default colours, and hidden when the view asks.
    view.GetRootPane()->ShowTitleTip(QPoint(45, 37), QPoint(2, 1),
                                     NStr("Another sample name, also cut"), row, nullptr, nullptr);
    ASSERT_TRUE(tipShown());
    const wxColour infoBack = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
    EXPECT_EQ(buffer.Get(buffer.GetWidth() - 1, buffer.GetHeight() - 1),
              std::uint32_t(infoBack.Red()) << 16 | std::uint32_t(infoBack.Green()) << 8 |
                  infoBack.Blue());
    view.GetRootPane()->HideTitleTip();
    EXPECT_FALSE(tipShown());
    EXPECT_FALSE(window->HasCapture());
}

TEST_F(XRootPaneGuiTest, DeletingEitherSideDeletesTheOtherOnce)
{
    wxWindow* panel = Panel();
    // Read before the deletion, since afterwards the pointer cannot be used and only the id can
    // show that the panel is gone.
    wxWindowID id = panel->GetId();
    delete pane;
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(wxWindow::FindWindowById(id, app.frame), nullptr) << "the panel went with the pane";

    // The second pane shares the counter, which therefore goes on from 1 to 2.
    pane = new HostPane(deletions);
    view.SetParent(pane);
    pane->child = &view;
    panel = Panel();
    // With its title tip shown, holding the mouse.
    ASSERT_TRUE(RunLoopUntil([&] { return panel->IsShownOnScreen(); }));
    pane->ShowTitleTip(QPoint(45, 37), QPoint(2, 1), NStr("A sample name longer than its cell"),
                       QRect(40, 30, 139, 89), nullptr, nullptr);
    ASSERT_TRUE(static_cast<XRootPane*>(pane->GetPeer())->GetTitleTip().GetWindow()->IsShown());
    delete panel; // as when its parent window goes
    EXPECT_EQ(deletions, 2) << "the pane went with its panel";
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    RunLoopFor(100ms); // nothing of the tip is left for the idle time
}

TEST(XRootPaneWindowGuiTest, PaneInAWindowSitsInItsClientPanelAndGoesWithIt)
{
    ShownApplication shown;
    auto* window = new QWindow(QWindowResource(10037), QApplication::Get(), nullptr, false);
    int deletions = 0;
    auto* pane = new CountedPane(*window, deletions);
    auto* peer = static_cast<XRootPane*>(pane->GetPeer());
    auto* windowPeer = static_cast<XWindowPeer*>(window->GetPeer());
    EXPECT_EQ(peer->GetWindow()->GetParent(), static_cast<wxWindow*>(windowPeer->GetClientPanel()));
    // Position (10, 20) and size (100, 50) give an inclusive right edge of 10 + 100 - 1 = 109 and
    // bottom of 20 + 50 - 1 = 69.
    EXPECT_EQ(peer->GetRectInParent(), QRect(10, 20, 109, 69));
    EXPECT_EQ(pane->GetSize(), QPoint(100, 50));

    pane->PlacePane(QRect(5, 6, 84, 45));
    EXPECT_EQ(peer->GetRectInParent(), QRect(5, 6, 84, 45));
    EXPECT_EQ(pane->GetSize(), QPoint(80, 40));

    // Only the window is deleted here; the pane belongs to it, and deleting both would destroy the
    // pane twice.
    delete window;
    EXPECT_EQ(deletions, 1) << "the window's panes go with it, once";
    RunLoopFor(100ms); // the frame's deferred destruction finds nothing left to delete
    EXPECT_EQ(deletions, 1);
}
} // namespace

// Drawing outside a paint (a drag's marks, drawn while a mouse task's loop runs) is painted from
// the buffer once the context flushes, before the context ends.
TEST_F(XRootPaneGuiTest, AFlushPaintsWhatWasDrawnWhileTheContextLives)
{
    // The first paint must be over, and the loop then gets time to settle, so that a late paint is
    // not counted as one caused by the drawing.
    ASSERT_TRUE(RunLoopUntil([&] { return Buffer().Get(40, 30) == kViewRGB; }));
    RunLoopFor(200ms);
    // Counted in a static: the handler stays bound until the panel goes.
    static int paints = 0;
    paints = 0;
    Panel()->Bind(wxEVT_PAINT,
                  [](wxPaintEvent& event)
                  {
                      ++paints;
                      // This handler was bound last and so runs first; without Skip the panel's
                      // own paint handler would not run.
                      event.Skip();
                  });
    std::unique_ptr<QDrawContext> context = QDrawContext::Create(view);
    ASSERT_NE(context, nullptr);
    // In the view's coordinates, so it covers (40, 30) to (49, 39) of the pane, and (45, 35) is
    // inside it.
    context->FillRectRGB(QRect(0, 0, 9, 9), QColor(255, 0, 0));
    ASSERT_EQ(Buffer().Get(45, 35), 0xFF0000u) << "drawn into the window's buffer";
    RunLoopFor(200ms);
    EXPECT_EQ(paints, 0) << "nothing shows the drawing yet";
    context->Flush(QRect(0, 0, 9, 9));
    EXPECT_TRUE(RunLoopUntil([&] { return paints > 0; })) << "painted while the context lives";
    // Had the view been drawn again, its Draw would have put 0x2040C0 back at this pixel.
    EXPECT_EQ(Buffer().Get(45, 35), 0xFF0000u) << "from the buffer, the views not drawn again";
    context.reset();
}
