/*
 * Checks that a mouse capture passes pointer events to its client until the button is up. Run
 * blocks in an event loop, so each test first queues a call that finds the capturing window and
 * sends it events by hand. The client must call Exit itself, which it does at the first state
 * without a button down.
 */
#include "native/XMouseCapture.h"

#include "GuiFixtures.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/panel.h>
#include <wx/toplevel.h>

#include <vector>

namespace
{
/// Notes the pointer states it receives and ends the loop when no button is down.
class NotingClient : public QMouseCapture::Client
{
public:
    void OnPointer(const QMouseCapture::PointerState& state) override
    {
        states.push_back(state);
        if (!state.buttonDown)
            QMouseCapture::Get()->Exit();
    }

    std::vector<QMouseCapture::PointerState> states;
};

// Control is held in each event, and leftDown sets the button state apart from the event type.
wxMouseEvent PointerEvent(wxEventType type, wxWindow& window, int x, int y, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetEventObject(&window);
    event.SetPosition(wxPoint(x, y));
    event.SetLeftDown(leftDown);
    event.SetControlDown(true);
    return event;
}

class XMouseCaptureGuiTest : public ::testing::Test
{
protected:
    XMouseCaptureGuiTest() : panel(new wxPanel(shown.frame)) { shown.frame->SendSizeEvent(); }

    ShownApplication shown;
    wxPanel* panel;
    NotingClient client;
};

TEST_F(XMouseCaptureGuiTest, HandsThePointerOnUntilTheButtonIsUp)
{
    wxWindow* capturing = nullptr;
    // Queued before Run, but carried out by its loop, when the capture has been taken.
    wxTheApp->CallAfter(
        [&capturing]
        {
            capturing = wxWindow::GetCapture();
            if (capturing == nullptr)
                return;
            wxMouseEvent move = PointerEvent(wxEVT_MOTION, *capturing, 30, 40, true);
            (void)capturing->ProcessWindowEvent(move);
            wxMouseEvent release = PointerEvent(wxEVT_LEFT_UP, *capturing, 35, 45, false);
            (void)capturing->ProcessWindowEvent(release);
        });
    QMouseCapture::Get()->Run(client);

    ASSERT_NE(capturing, nullptr);
    EXPECT_EQ(wxGetTopLevelParent(capturing), shown.frame);
    ASSERT_EQ(client.states.size(), 2u);
    // The client receives screen coordinates, so the window's (30, 40) is converted before
    // comparing.
    const wxPoint screen = capturing->ClientToScreen(wxPoint(30, 40));
    EXPECT_EQ(client.states[0].screen, QPoint(screen.x, screen.y));
    EXPECT_TRUE(client.states[0].buttonDown);
    // Control alone gives 2.
    EXPECT_EQ(client.states[0].keys, 2);
    EXPECT_FALSE(client.states[1].buttonDown);
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(XMouseCaptureGuiTest, LostCaptureEndsLikeAReleasedButton)
{
    wxTheApp->CallAfter(
        []
        {
            wxWindow* capturing = wxWindow::GetCapture();
            if (capturing == nullptr)
                return;
            // Only the notice is sent. The client must still get one state with the button up, or
            // Run would not return.
            wxMouseCaptureLostEvent lost(capturing->GetId());
            lost.SetEventObject(capturing);
            (void)capturing->ProcessWindowEvent(lost);
        });
    QMouseCapture::Get()->Run(client);
    ASSERT_EQ(client.states.size(), 1u);
    EXPECT_FALSE(client.states[0].buttonDown);
}
} // namespace
