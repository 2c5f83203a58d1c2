/*
 * Exercises the native peers behind scroll bars, track bars and progress bars against live toolkit
 * widgets. The fixture binds controls from small templates to a panel on a shown frame. Several
 * tests then hand the widget made-up scroll events, which travel through the peer into the
 * control, and compare position, widget value and the number of actions; one drags the thumb with
 * simulated mouse input instead. That number is a global the fixture sets to zero, so its tests do
 * not see each other's actions. The last test drives a progress window through a ShowProgress
 * scope.
 */
#include "native/XBindContext.h"
#include "native/XProgressCtrl.h"
#include "native/XSlider.h"
#include "native/XTrackBar.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QProgressCtrl.h"
#include "ui/QProgressWindow.h"
#include "ui/QSlider.h"
#include "ui/QStaticText.h"
#include "ui/QTrackBar.h"
#include "ui/ShowProgress.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// CountAction gets nothing from the test it runs for, so the count lives here, where both can
// reach it.
int g_actions = 0;

void CountAction(QControlsSupervisor* /*supervisor*/, QControl* /*control*/)
{
    ++g_actions;
}

/// A shown frame whose panel the controls are bound to, for an active supervisor.
class XRangeControlsGuiTest : public ::testing::Test
{
protected:
    XRangeControlsGuiTest()
        : frame(
              new wxFrame(nullptr, wxID_ANY, "Range controls", wxPoint(40, 40), wxSize(420, 200))),
          panel(new wxPanel(frame))
    {
        g_actions = 0;
        context.parent = panel;
        context.supervisor = &window;
        frame->Show();
        window.SetActive(true);
    }
    ~XRangeControlsGuiTest() override
    {
        // The controls go before the frame: deleting the frame destroys the panel and the native
        // widgets on it, which the peers work with. The supervisor is a member and is destroyed
        // after this body, when it has no controls left.
        window.DeleteAllControls();
        delete frame;
    }

    /// The toolkit's scroll event of type from window, at position.
    static void Send(wxWindow* window, wxEventType type, int position)
    {
        // The handlers run before this returns, so a test can check the result without running the
        // loop. The event does not move the widget; a test that wants the thumb elsewhere sets it
        // first.
        wxScrollEvent event(type, window->GetId(), position, wxHORIZONTAL);
        event.SetEventObject(window);
        (void)window->HandleWindowEvent(event);
    }

    QControlsSupervisor window;
    wxFrame* frame; // deleted with the fixture
    wxPanel* panel; // the frame's
    XBindContext context;
};

const ControlTemplate kScrollBar{ControlClass::ScrollBar, 0, 0, 200, "", 5, 5, 200, 10};
const ControlTemplate kTrackBar{ControlClass::TrackBar, 0, 0, 300, "", 5, 30, 200, 20};
const ControlTemplate kProgress{ControlClass::Progress, 0, 0, 1105, "", 5, 60, 200, 13};

wxScrollBar* BarOf(QSlider* slider)
{
    // The cast holds only for a slider bound through XSlider::Bind, whose peer is an XSlider.
    return static_cast<XSlider*>(slider->GetPeer())->GetWidget();
}

TEST_F(XRangeControlsGuiTest, ScrollBarDraggedToTheEndFiresItsActionOnceOnRelease)
{
    QSlider* slider = XSlider::Bind(context, kScrollBar)->AsSlider();
    ASSERT_NE(slider, nullptr);
    slider->SetRange(0, 50, 0);
    slider->SetActionCallback(&CountAction);
    wxScrollBar* bar = BarOf(slider);
    // On the display once the panel under it has painted.
    int paints = 0;
    // The handler skips the event so that the panel's normal painting still takes place.
    panel->Bind(wxEVT_PAINT,
                [&paints](wxPaintEvent& event)
                {
                    ++paints;
                    event.Skip();
                });
    (void)RunLoopUntil([&paints] { return paints > 0; });

    // Press on the thumb at the left end and drag it past the right end.
    const wxRect rect = bar->GetScreenRect();
    wxUIActionSimulator mouse;
    (void)mouse.MouseMove(rect.GetLeft() + 3, rect.GetTop() + rect.GetHeight() / 2);
    (void)RunLoopFor(50ms);
    (void)mouse.MouseDown();
    (void)RunLoopFor(50ms);
    // Steps of 10 pixels, with the loop running between them, let the bar see a drag rather than
    // one jump. Going 40 pixels past the right edge makes sure the thumb reaches the end of its
    // range.
    for (int x = rect.GetLeft() + 10; x <= rect.GetRight() + 40; x += 10)
    {
        (void)mouse.MouseMove(x, rect.GetTop() + rect.GetHeight() / 2);
        (void)RunLoopFor(10ms);
    }
    ASSERT_TRUE(RunLoopUntil([&] { return slider->GetPosition() == 50; }))
        << "at " << slider->GetPosition();
    // The button is still down: the position has followed the drag to 50, but the action waits for
    // the release.
    EXPECT_EQ(g_actions, 0);

    (void)mouse.MouseUp();
    EXPECT_TRUE(RunLoopUntil([] { return g_actions > 0; }));
    (void)RunLoopFor(100ms);
    // The extra 100 ms give a second action time to arrive, since the release can be followed by a
    // change event of its own.
    EXPECT_EQ(g_actions, 1);
    EXPECT_EQ(slider->GetPosition(), 50);
}

TEST_F(XRangeControlsGuiTest, ScrollBarStepsFromWhereTheSliderStoodAndEndsOnce)
{
    QSlider* slider = XSlider::Bind(context, kScrollBar)->AsSlider();
    slider->SetRange(0, 50, 0);
    slider->SetPosition(20);
    slider->SetActionCallback(&CountAction);
    wxScrollBar* bar = BarOf(slider);

    // The toolkit moves the thumb by its own amount first; the slider takes its page of 5.
    bar->SetThumbPosition(33);
    // The position comes from the slider's own 20 plus its page, 25, and not from the 33 in the
    // event. The change event that follows neither moves it to 33 nor acts again.
    Send(bar, wxEVT_SCROLL_PAGEDOWN, 33);
    Send(bar, wxEVT_SCROLL_CHANGED, 33);
    EXPECT_EQ(slider->GetPosition(), 25);
    EXPECT_EQ(g_actions, 1);

    bar->SetThumbPosition(24);
    // One line up from 25 is 24, which here agrees with the toolkit's thumb.
    Send(bar, wxEVT_SCROLL_LINEUP, 24);
    Send(bar, wxEVT_SCROLL_CHANGED, 24);
    EXPECT_EQ(slider->GetPosition(), 24);
    EXPECT_EQ(g_actions, 2);

    // A move without an end of its own (the wheel) ends with the toolkit's change event.
    bar->SetThumbPosition(40);
    // A tracked thumb is taken at its own position, 40, without an action; the change event then
    // supplies the one action.
    Send(bar, wxEVT_SCROLL_THUMBTRACK, 40);
    EXPECT_EQ(g_actions, 2);
    Send(bar, wxEVT_SCROLL_CHANGED, 40);
    EXPECT_EQ(slider->GetPosition(), 40);
    EXPECT_EQ(g_actions, 3);
}

TEST_F(XRangeControlsGuiTest, VerticalFlagMakesAVerticalScrollBar)
{
    ControlTemplate vertical = kScrollBar;
    vertical.flags = ControlFlag::kVertical;
    vertical.cx = 10;
    vertical.cy = 60;
    QSlider* slider = XSlider::Bind(context, vertical)->AsSlider();
    EXPECT_TRUE(BarOf(slider)->IsVertical());
    EXPECT_EQ(slider->GetIdentifier(), 200);
    EXPECT_EQ(window.GetSlider(200), slider);
}

TEST_F(XRangeControlsGuiTest, TrackBarActsOnceAfterEachStepOrRelease)
{
    QTrackBar* trackBar = XTrackBar::Bind(context, kTrackBar)->AsTrackBar();
    ASSERT_NE(trackBar, nullptr);
    trackBar->SetRange(0, 20);
    trackBar->SetActionCallback(&CountAction);
    wxSlider* slider = static_cast<XTrackBar*>(trackBar->GetPeer())->GetWidget();

    slider->SetValue(1);
    // The step acts by itself and the change event after it adds nothing, so the pair counts once.
    Send(slider, wxEVT_SCROLL_LINEDOWN, 1);
    Send(slider, wxEVT_SCROLL_CHANGED, 1);
    EXPECT_EQ(g_actions, 1);

    // The widget's value is left alone here, so the 14 read back can only have come from the
    // events.
    for (const int value : {5, 9, 14})
        Send(slider, wxEVT_SCROLL_THUMBTRACK, value);
    EXPECT_EQ(trackBar->GetPosition(), 14);
    EXPECT_EQ(g_actions, 1);
    Send(slider, wxEVT_SCROLL_THUMBRELEASE, 14);
    Send(slider, wxEVT_SCROLL_CHANGED, 14);
    EXPECT_EQ(g_actions, 2);

    // A position beyond the range is cut to its upper end: 35 in 0 to 20 shows as 20.
    trackBar->SetPosition(35);
    EXPECT_EQ(slider->GetValue(), 20);
}

TEST_F(XRangeControlsGuiTest, TrackBarMoveCallbackFollowsEachMoveBeforeItsAction)
{
    QTrackBar* trackBar = XTrackBar::Bind(context, kTrackBar)->AsTrackBar();
    ASSERT_NE(trackBar, nullptr);
    trackBar->SetRange(0, 20);
    trackBar->SetActionCallback(&CountAction);
    std::vector<std::pair<int, int>> moves; // position, actions so far
    trackBar->SetMoveCallback([&moves](QTrackBar& bar)
                              { moves.emplace_back(bar.GetPosition(), g_actions); });
    wxSlider* slider = static_cast<XTrackBar*>(trackBar->GetPeer())->GetWidget();

    slider->SetValue(1);
    Send(slider, wxEVT_SCROLL_LINEDOWN, 1);
    for (const int value : {5, 9})
        Send(slider, wxEVT_SCROLL_THUMBTRACK, value);
    Send(slider, wxEVT_SCROLL_THUMBRELEASE, 9);
    Send(slider, wxEVT_SCROLL_CHANGED, 9);
    // Each pair holds the position and the actions counted before that move. The line step is seen
    // with 0 actions, so its move precedes its action; the release reports 9 once more, still with
    // 1, before the second action.
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {5, 1}, {9, 1}, {9, 1}};
    EXPECT_EQ(moves, expected);
    EXPECT_EQ(g_actions, 2);

    // A move by the program is no move of the user.
    trackBar->SetPosition(3);
    EXPECT_EQ(moves.size(), expected.size());
}

TEST_F(XRangeControlsGuiTest, GaugeShowsThePositionWithinItsRangeAndRunsAMarquee)
{
    QProgressCtrl* progress = XProgressCtrl::Bind(context, kProgress)->AsProgressCtrl();
    ASSERT_NE(progress, nullptr);
    auto* peer = static_cast<XProgressCtrl*>(progress->GetPeer());
    wxGauge* gauge = peer->GetWidget();
    EXPECT_EQ(gauge->GetRange(), 100);
    EXPECT_EQ(gauge->GetValue(), 0);

    // The gauge counts from zero, so it gets the length of the range, 150 - 50 = 100, and the
    // offset into it, 120 - 50 = 70. A position of 400 is cut to 150 and shows as 100.
    progress->SetRange(50, 150);
    progress->SetPosition(120);
    EXPECT_EQ(gauge->GetRange(), 100);
    EXPECT_EQ(gauge->GetValue(), 70);
    progress->SetPosition(400);
    EXPECT_EQ(gauge->GetValue(), 100);

    progress->SetPosition(60);
    progress->SetMarquee(true, 10);
    EXPECT_TRUE(peer->IsMarquee());
    const int pulses = peer->GetPulseCount();
    // The pulses come from the control's timers, so the wait has to pump them itself on each
    // check.
    EXPECT_TRUE(RunLoopUntil(
        [&]
        {
            progress->PumpTimers();
            return peer->GetPulseCount() >= pulses + 3;
        }));

    progress->SetMarquee(false, 10);
    EXPECT_FALSE(peer->IsMarquee());
    // The position set before the marquee is shown again: 60 - 50 = 10.
    EXPECT_EQ(gauge->GetValue(), 10);
}
TEST(XProgressWindowGuiTest, WindowFromItsResourceShowsAScope)
{
    ShownApplication shown;
    QProgressWindow window;
    QProgressCtrl* bar = window.GetProgressCtrl(QProgressWindow::kBarId);
    ASSERT_NE(bar, nullptr);
    wxGauge* gauge = static_cast<XProgressCtrl*>(bar->GetPeer())->GetWidget();
    auto* counter = static_cast<QStaticText*>(
        window.FindControl(QProgressWindow::kCounterId)->RuntimeCast(QStaticText::s_runtimeInfo));
    ASSERT_NE(counter, nullptr);
    NString text;
    window.GetTextControl(QProgressWindow::kEscapeHintId)->GetText(text);
    EXPECT_EQ(Text(text), "Press <esc> key to cancel");

    // The window stands in as the display while the scope runs; the former display is put back
    // before the window is destroyed.
    ProgressDisplayer* previous =
        ShowProgress::InstallDisplay(ShowProgress::kProgressWindow, &window);
    {
        ShowProgress scope(NStr("Export"), NStr("Writing"), 10, true, 0.0, true, false, 3,
                           ShowProgress::kProgressWindow);
        EXPECT_TRUE(window.IsVisible());
        EXPECT_TRUE(counter->IsVisible());
        EXPECT_EQ(gauge->GetRange(), 10);
        // The two arguments go to different places: 4 to the gauge and 5 to the counter text.
        EXPECT_TRUE(scope.SetPosition(4, 5));
        EXPECT_EQ(gauge->GetValue(), 4);
        counter->GetText(text);
        EXPECT_EQ(Text(text), "5/10");
    }
    // The end of the scope has hidden the window.
    EXPECT_FALSE(window.IsVisible());
    (void)ShowProgress::InstallDisplay(ShowProgress::kProgressWindow, previous);
}
} // namespace
