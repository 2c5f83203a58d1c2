/*
 * Checks a tip window that lays the full text over a cell too narrow for it and gets out of the
 * way on input. The fixture fills a frame with a recording panel and makes it the tip's parent.
 * Tests show the tip, send events to the tip or the panel, and look at the tip's visibility,
 * position and pixels and at what the panel recorded. Input that the tip passes on is awaited by
 * running the event loop, so those tests wait for the record before reading it.
 */
#include "native/CTitleTip.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/panel.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace
{
constexpr const char* kLongText = "A rather long sample name that the column cuts";
constexpr std::uint32_t kWhite = 0x00FFFFFF; // 0x00BBGGRR
constexpr std::uint32_t kRed = 0x000000FF;

/// The window under the tip: records the pointer and key input it receives.
class RecordingPanel : public wxPanel
{
public:
    struct Input
    {
        wxEventType type;
        wxPoint point;
        bool shift;
    };

    explicit RecordingPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxPoint(0, 0))
    {
        // The double click is listed by itself because wxWidgets reports the second press as its
        // own event type, not as another wxEVT_LEFT_DOWN.
        for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN,
                                 wxEVT_MIDDLE_DOWN, wxEVT_MOTION})
            Bind(type, &RecordingPanel::OnMouse, this);
        Bind(wxEVT_KEY_DOWN, &RecordingPanel::OnKey, this);
    }

    std::vector<Input> input;
    std::vector<int> keys;

private:
    void OnMouse(wxMouseEvent& event)
    {
        // Stored in the panel's client coordinates. The event is not skipped, so it counts as
        // handled and goes no further.
        input.push_back({event.GetEventType(), event.GetPosition(), event.ShiftDown()});
    }
    void OnKey(wxKeyEvent& event) { keys.push_back(event.GetKeyCode()); }
};

class XTitleTipGuiTest : public ::testing::Test
{
protected:
    XTitleTipGuiTest() : panel(new RecordingPanel(app.frame))
    {
        panel->SetSize(app.frame->GetClientSize());
        EXPECT_TRUE(tip.Create(panel));
        (void)RunLoopUntil([&] { return panel->IsShownOnScreen(); }, 2s);
        // Screen positions are compared later; the extra 50 ms lets events that follow the first
        // showing be handled.
        RunLoopFor(50ms);
    }

    /// Shows kLongText over a label cell at (10, 10) of 60 x 16 pixels, hovering over the whole
    /// row (0, 0)-(299, 29), red on white.
    void ShowCut(const char* text = kLongText, const QRect& item = QRect(10, 10, 70, 26))
    {
        const QRect hover(0, 0, 300, 30);
        // The item's right and bottom edges are exclusive, so 10 to 70 is 60 pixels. The offsets 2
        // and 1 put the tip's corner at (12, 11) of the panel. The false means the tip is not
        // forced, so it shows because the text does not fit.
        tip.Show(item, NString(text), 2, 1, false, &hover, kRed, kWhite);
    }

    [[nodiscard]] bool TipShown() const
    {
        // A hidden tip keeps its window, while a destroyed parent leaves none, so both have to be
        // tested.
        return tip.GetWindow() != nullptr && tip.GetWindow()->IsShown();
    }

    /// A mouse event of type at point (the tip's client coordinates), as the tip receives it.
    void SendToTip(wxEventType type, const wxPoint& point, bool shift = false)
    {
        // Handled before the call returns and without moving the real pointer, so the point may
        // also lie outside the tip.
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.SetShiftDown(shift);
        event.SetEventObject(tip.GetWindow());
        (void)tip.GetWindow()->ProcessWindowEvent(event);
    }

    /// Where a point of the tip's client area lies in the panel.
    [[nodiscard]] wxPoint TipToPanel(const wxPoint& point) const
    {
        return panel->ScreenToClient(tip.GetWindow()->ClientToScreen(point));
    }

    // The order matters: the panel is created in app's frame, and the tip is destroyed first,
    // before the application and its windows.
    ShownApplication app;
    RecordingPanel* panel; // the frame's
    CTitleTip tip;
};

TEST_F(XTitleTipGuiTest, ShowsACutTextAtItsOffsetsAndHidesIt)
{
    ShowCut();
    ASSERT_TRUE(TipShown());
    wxWindow* window = tip.GetWindow();
    EXPECT_EQ(window->GetScreenPosition(), panel->ClientToScreen(wxPoint(12, 11)));
    EXPECT_GT(window->GetSize().x, 60) << "wider than the cell that cuts the text";
    // A grabbing pop-up would have the toolkit swallow the presses beside it.
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);

    // Red text on white: the corner is the background, some pixels are the text.
    const XPixelBuffer& buffer = tip.GetBuffer();
    ASSERT_EQ(buffer.GetWidth(), window->GetClientSize().x);
    EXPECT_EQ(buffer.Get(buffer.GetWidth() - 1, buffer.GetHeight() - 1), 0xFFFFFFu);
    int red = 0;
    for (const std::uint32_t pixel : buffer.GetPixels())
    {
        // Buffer pixels hold red in bits 16 to 23, the reverse of kRed's layout. 0x00FF0000 counts
        // as red; a pale edge pixel such as 0x00FF8080 does not, as its green of 0x80 is not below
        // 0x40.
        if ((pixel >> 16 & 0xFF) > 0xC0 && (pixel >> 8 & 0xFF) < 0x40 && (pixel & 0xFF) < 0x40)
            ++red;
    }
    EXPECT_GT(red, 50);

    tip.Hide();
    EXPECT_FALSE(TipShown());
    EXPECT_FALSE(window->HasCapture());
}

TEST_F(XTitleTipGuiTest, NoTipWhileAnotherWindowHoldsThePointer)
{
    // A drag of the panel holds the capture: a tip would take it and end the drag.
    ShowCut();
    ASSERT_TRUE(TipShown());
    panel->CaptureMouse();
    // A different text is needed here, since a tip already showing the same text is left as it is.
    ShowCut("Another long sample name, also cut", QRect(10, 40, 70, 56));
    EXPECT_FALSE(TipShown()) << "the tip shown before goes";
    EXPECT_TRUE(panel->HasCapture());
    panel->ReleaseMouse();

    ShowCut();
    EXPECT_TRUE(TipShown());
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(XTitleTipGuiTest, APressOrAKeyInTheParentHidesTheTipAndStaysThere)
{
    const wxEventType types[] = {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_KEY_DOWN};
    for (const wxEventType type : types)
    {
        SCOPED_TRACE(type);
        // The previous round hid the tip, so the same text brings it up again.
        ShowCut();
        ASSERT_TRUE(TipShown());
        // The sum of both records lets one check serve mouse and key input: exactly one event may
        // be added.
        const std::size_t before = panel->input.size() + panel->keys.size();
        if (type == wxEVT_KEY_DOWN)
        {
            wxKeyEvent key(type);
            key.m_keyCode = 'A';
            key.SetEventObject(panel);
            (void)panel->ProcessWindowEvent(key);
        }
        else
        {
            wxMouseEvent press(type);
            press.SetPosition(wxPoint(12, 12));
            press.SetEventObject(panel);
            (void)panel->ProcessWindowEvent(press);
        }
        EXPECT_FALSE(TipShown());
        EXPECT_EQ(panel->input.size() + panel->keys.size(), before + 1);
    }
}

TEST_F(XTitleTipGuiTest, AFittingTextShowsOnlyWhenForced)
{
    // 590 pixels wide, ample for "Short", so the force argument alone decides whether a tip
    // appears.
    const QRect wide(10, 10, 600, 26);
    tip.Show(wide, NString("Short"), 2, 1, false, nullptr, CTitleTip::kDefaultColor,
             CTitleTip::kDefaultColor);
    EXPECT_FALSE(TipShown());

    tip.Show(wide, NString("Short"), 2, 1, true, nullptr, CTitleTip::kDefaultColor,
             CTitleTip::kDefaultColor);
    ASSERT_TRUE(TipShown());
    // Without a hover rectangle the offsets are dropped: the tip covers the item's corner.
    EXPECT_EQ(tip.GetWindow()->GetScreenPosition(), panel->ClientToScreen(wxPoint(10, 10)));
}

TEST_F(XTitleTipGuiTest, TheSameTextAgainLeavesTheTipWhereItIs)
{
    ShowCut();
    ASSERT_TRUE(TipShown());
    const wxPoint first = tip.GetWindow()->GetScreenPosition();

    // The item moves down 30 pixels, yet the tip stays, as the text is unchanged. With another
    // text it moves to (10 + 2, 40 + 1) = (12, 41).
    ShowCut(kLongText, QRect(10, 40, 70, 56));
    EXPECT_EQ(tip.GetWindow()->GetScreenPosition(), first);

    ShowCut("Another long sample name, also cut", QRect(10, 40, 70, 56));
    EXPECT_EQ(tip.GetWindow()->GetScreenPosition(), panel->ClientToScreen(wxPoint(12, 41)));
}

TEST_F(XTitleTipGuiTest, APressGoesToTheWindowBelowAndASecondOneIsADoubleClick)
{
    ShowCut();
    ASSERT_TRUE(TipShown());
    const wxPoint at(5, 4);
    // Worked out while the tip is still up, to compare with the point the panel receives later.
    const wxPoint below = TipToPanel(at);
    SendToTip(wxEVT_LEFT_DOWN, at, true);
    EXPECT_FALSE(TipShown());
    EXPECT_FALSE(tip.GetWindow()->HasCapture());
    // The press arrives through the event loop. The ASSERT also keeps input[0] from being read
    // while the record is empty.
    ASSERT_TRUE(RunLoopUntil([&] { return !panel->input.empty(); }, 2s));
    EXPECT_EQ(panel->input[0].type, wxEVT_LEFT_DOWN);
    EXPECT_EQ(panel->input[0].point, below);
    EXPECT_TRUE(panel->input[0].shift) << "the key flags go with it";

    // The view shows the tip again under the pointer; the second press comes at once.
    ShowCut();
    ASSERT_TRUE(TipShown());
    // The tip gets an ordinary press again, but at the same point and soon after the first, so the
    // panel must see a double click.
    SendToTip(wxEVT_LEFT_DOWN, at);
    ASSERT_TRUE(RunLoopUntil([&] { return panel->input.size() >= 2; }, 2s));
    EXPECT_EQ(panel->input[1].type, wxEVT_LEFT_DCLICK);
    EXPECT_EQ(panel->input[1].point, below);

    ShowCut();
    SendToTip(wxEVT_RIGHT_DOWN, at);
    ASSERT_TRUE(RunLoopUntil([&] { return panel->input.size() >= 3; }, 2s));
    EXPECT_EQ(panel->input[2].type, wxEVT_RIGHT_DOWN);
    EXPECT_FALSE(TipShown());
}

TEST_F(XTitleTipGuiTest, LeavingTheHoverRectHidesTheTipAndPassesTheMoveOn)
{
    ShowCut();
    ASSERT_TRUE(TipShown());
    // (250, 20) of the panel lies in the hover rectangle but not over the tip.
    const wxPoint inside = tip.GetWindow()->ScreenToClient(panel->ClientToScreen({250, 20}));
    SendToTip(wxEVT_MOTION, inside);
    EXPECT_TRUE(TipShown());

    // The hover rectangle ends at row 29, so y = 31 is outside while the earlier y = 20 was
    // inside.
    const wxPoint outside = tip.GetWindow()->ScreenToClient(panel->ClientToScreen({250, 31}));
    SendToTip(wxEVT_MOTION, outside);
    EXPECT_FALSE(TipShown());
    ASSERT_TRUE(RunLoopUntil([&] { return !panel->input.empty(); }, 2s));
    // As the first record is the outside move, the inside one was not passed to the panel.
    EXPECT_EQ(panel->input[0].type, wxEVT_MOTION);
    EXPECT_EQ(panel->input[0].point, wxPoint(250, 31));
}

TEST_F(XTitleTipGuiTest, AKeyHidesTheTipAndGoesToTheParent)
{
    ShowCut();
    ASSERT_TRUE(TipShown());
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(tip.GetWindow());
    (void)tip.GetWindow()->ProcessWindowEvent(key);
    EXPECT_FALSE(TipShown());
    ASSERT_TRUE(RunLoopUntil([&] { return !panel->keys.empty(); }, 2s));
    EXPECT_EQ(panel->keys[0], WXK_ESCAPE);
}

TEST_F(XTitleTipGuiTest, NothingShowsWhileTheProgramIsInactive)
{
    ShowCut();
    ASSERT_TRUE(TipShown());
    wxTheApp->SetActive(false, nullptr);
    // Whatever reaches the tip now hides it.
    wxIdleEvent idle;
    idle.SetEventObject(tip.GetWindow());
    (void)tip.GetWindow()->ProcessWindowEvent(idle);
    EXPECT_FALSE(TipShown());

    // Asked for while inactive, this text must not be taken as already showing: the same call has
    // to work once the program is active again.
    ShowCut("Another long sample name, also cut");
    EXPECT_FALSE(TipShown());
    wxTheApp->SetActive(true, nullptr);

    ShowCut("Another long sample name, also cut");
    EXPECT_TRUE(TipShown());
}

TEST_F(XTitleTipGuiTest, AParentThatGoesTakesTheTipWindowWithIt)
{
    ShowCut();
    ASSERT_TRUE(TipShown());
    // A child window is deleted at once, so no loop has to run before the check. From here on the
    // panel pointer dangles; ShowCut does not use it.
    panel->Destroy(); // while the tip holds the capture
    EXPECT_EQ(tip.GetWindow(), nullptr);
    ShowCut();
    EXPECT_EQ(tip.GetWindow(), nullptr) << "no window is made for a parent that is gone";
}
} // namespace
