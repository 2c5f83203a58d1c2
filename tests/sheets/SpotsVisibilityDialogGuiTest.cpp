/*
 * Drives the real dialog through a running GUI loop and checks the visibility factor that
 * SpotOverlayManager keeps. Each test queues its actions in a DialogSteps before it calls
 * ShowSpotsVisibilityDialog; the actions run while the dialog is up and store what they see in
 * locals, and the expectations read these once the call has returned. The factor is static and
 * shared by all the tests, so the fixture sets it to 0.5 on both sides of each one.
 */
#include "sheets/SpotsVisibilityDialog.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"

#include "base/NString.h"
#include "display/SpotOverlayManager.h"
#include "native/XTrackBar.h"
#include "ui/QPushText.h"
#include "ui/QTrackBar.h"

#include <gtest/gtest.h>
#include <wx/slider.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>

using namespace std::chrono_literals;

// "Spots Visibility" as the user drives it: keys and the thumb move the factor at once, the
// button applies where the thumb stands, the close box keeps what was applied.
namespace
{
/// The factor back at its start value after each test.
class SpotsVisibilityDialogGuiTest : public ::testing::Test
{
protected:
    SpotsVisibilityDialogGuiTest() { SpotOverlayManager::SetVisibilityFactor(0.5); }
    ~SpotsVisibilityDialogGuiTest() override { SpotOverlayManager::SetVisibilityFactor(0.5); }

    ShownApplication shown;
};

wxSlider* SliderOf(QDialog& dialog)
{
    // A dialog without the track bar gives null here; the cast relies on the peer being an
    // XTrackBar, as it is with the native controls.
    QTrackBar* bar = dialog.GetTrackBar(SpotsVisibilityDialog::kTrackBarId);
    return bar != nullptr ? static_cast<XTrackBar*>(bar->GetPeer())->GetWidget() : nullptr;
}

void SendScroll(wxSlider& slider, wxEventType type, int position)
{
    // SetValue sends no scroll event in wxWidgets, so the event is built by hand. The value goes
    // in first, so that a handler sees the same position whether it asks the slider or the event.
    slider.SetValue(position);
    wxScrollEvent event(type, slider.GetId(), position, wxHORIZONTAL);
    event.SetEventObject(&slider);
    (void)slider.HandleWindowEvent(event);
}
} // namespace

TEST_F(SpotsVisibilityDialogGuiTest, ArrowKeysSetTheFactorStepByStepAndCloseEndsIt)
{
    std::string title;
    std::string message;
    bool captionsShown = true;
    int minimum = -1;
    int maximum = -1;
    int start = -1;
    double afterKeys = -1.0;
    // The steps capture the locals above by reference, so these are declared first and outlive the
    // steps.
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            NString text;
            dialog.GetTitle(text);
            title = text.GetText();
            dialog.GetMessageText(text);
            message = text.GetText();
            for (const int id : {SpotsVisibilityDialog::kLowCaptionId,
                                 SpotsVisibilityDialog::kHighCaptionId,
                                 SpotsVisibilityDialog::kNoteId})
                captionsShown = captionsShown && dialog.FindControl(id)->IsVisible();
            QTrackBar* bar = dialog.GetTrackBar(SpotsVisibilityDialog::kTrackBarId);
            minimum = bar->GetMinimum();
            maximum = bar->GetMaximum();
            start = bar->GetPosition();
            // Simulated keys go to the window with the focus, so the slider needs it before the
            // next step types.
            SliderOf(dialog)->SetFocus();
        },
        [&](QDialog& dialog)
        {
            wxUIActionSimulator keys;
            // 25 presses of one position each take the thumb from 50 to 25, a factor of 0.25.
            for (int i = 0; i < 25; ++i)
                (void)keys.Char(WXK_LEFT);
            (void)RunLoopUntil([] { return SpotOverlayManager::GetVisibilityFactor() <= 0.25; });
            // Read before the button is clicked, so it shows that the keys alone changed the
            // factor.
            afterKeys = SpotOverlayManager::GetVisibilityFactor();
            dialog.GetPushText(1)->Click();
        },
    });
    ShowSpotsVisibilityDialog(nullptr);
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(title, "Spots Visibility");
    EXPECT_EQ(message, "Set the visibility");
    EXPECT_FALSE(captionsShown) << "1200, 1201 and 1500 are hidden";
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 100);
    EXPECT_EQ(start, 50);
    EXPECT_DOUBLE_EQ(afterKeys, 0.25);
    EXPECT_DOUBLE_EQ(SpotOverlayManager::GetVisibilityFactor(), 0.25);
}

TEST_F(SpotsVisibilityDialogGuiTest, TheThumbAppliesWhileItMovesAndTheButtonTakesTheLastPosition)
{
    // 33.7 lies between two positions: rounding gives 34, cutting off would give 33.
    SpotOverlayManager::SetVisibilityFactor(0.337);
    std::vector<double> whileDragging;
    int start = -1;
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            start = dialog.GetTrackBar(SpotsVisibilityDialog::kTrackBarId)->GetPosition();
            wxSlider* slider = SliderOf(dialog);
            for (const int position : {60, 72})
            {
                SendScroll(*slider, wxEVT_SCROLL_THUMBTRACK, position);
                whileDragging.push_back(SpotOverlayManager::GetVisibilityFactor());
            }
            // Placed by the program, the thumb applies nothing until the button.
            dialog.GetTrackBar(SpotsVisibilityDialog::kTrackBarId)->SetPosition(80);
            // Still 0.72, the last dragged value, although the thumb stands at 80; the click below
            // then makes it 0.80.
            whileDragging.push_back(SpotOverlayManager::GetVisibilityFactor());
            dialog.GetPushText(1)->Click();
        },
    });
    ShowSpotsVisibilityDialog(nullptr);
    EXPECT_EQ(start, 34) << "round(0.337 x 100)";
    EXPECT_EQ(whileDragging, (std::vector<double>{0.60, 0.72, 0.72}));
    EXPECT_DOUBLE_EQ(SpotOverlayManager::GetVisibilityFactor(), 0.80);
}

TEST_F(SpotsVisibilityDialogGuiTest, TheCloseBoxKeepsWhatTheThumbApplied)
{
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            // The drag applies 0.10 and the later placing at 90 does not. Closing must leave 0.10:
            // 0.90 would mean that closing applies the thumb, 0.50 that it restores the start
            // value.
            SendScroll(*SliderOf(dialog), wxEVT_SCROLL_THUMBTRACK, 10);
            dialog.GetTrackBar(SpotsVisibilityDialog::kTrackBarId)->SetPosition(90);
            dialog.CloseWindow();
        },
    });
    ShowSpotsVisibilityDialog(nullptr);
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_DOUBLE_EQ(SpotOverlayManager::GetVisibilityFactor(), 0.10);
}
