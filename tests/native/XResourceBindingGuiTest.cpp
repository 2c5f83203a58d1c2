/*
 * Checks how dialog templates become native windows: which control each row gives, where it lies,
 * what text it shows, how it follows a resize, and how modal runs, keys and delayed edits behave.
 * Three templates are registered at startup for these tests, and some tests also walk the whole
 * registry. The fixture brings up a shown application, records message boxes and turns toolkit
 * assertions into test failures. Modal tests install a modal loop and then start a Script, whose
 * timer performs the user's steps from inside the running dialog.
 */
#include "native/XResourceBinding.h"

#include "GuiFixtures.h"
#include "GuiScreens.h"
#include "GuiLoop.h"
#include "TestOutput.h"
#include "base/NException.h"
#include "native/XImageWriters.h"
#include "native/XModalLoop.h"
#include "native/XWindowPeer.h"
#include "resources/ResourceRegistry.h"
#include "ui/DelayedCallback.h"
#include "ui/QDialog.h"
#include "ui/QEditField.h"
#include "ui/QMessage.h"
#include "ui/QModalLoop.h"
#include "ui/QProgressCtrl.h"
#include "ui/QProgressWindow.h"
#include "ui/QPushText.h"
#include "ui/QRadioControl.h"
#include "ui/QResource.h"
#include "ui/QTextControl.h"
#include "ui/QWindow.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
using enum ControlClass;
using namespace ControlFlag;

constexpr int kEveryKindId = 7901;
constexpr int kEntryDialogId = 7902;
// The same identifier serves the edit field in each template that has one to type into, so helpers
// and tests can share it.
constexpr int kFieldId = 1201;
constexpr int kAnchoredCaptionsId = 7906;

// clang-format off
/// A control of every row of the binding table, and two radio groups: 1601, 1600, 1602 in
/// that order, then 1701, 1700.
const DialogTemplate kEveryKind{
    kEveryKindId, "Every kind", 8, "MS Sans Serif", 260, 200,
    DialogFlag::kSizable | DialogFlag::kSysMenu,
    {
        {Button, 7, 0, -1, "Choices", 5, 5, 120, 40},
        {Button, 4, kGroup | kTabStop, 1601, "Second", 10, 15, 50, 10},
        {Button, 9, 0, 1600, "First", 10, 25, 50, 10},
        {Button, 4, 0, 1602, "Third", 10, 35, 50, 10},
        {Button, 4, kGroup, 1701, "Low", 65, 15, 50, 10},
        {Button, 9, 0, 1700, "High", 65, 25, 50, 10},
        {Button, 3, kGroup | kTabStop, 1300, "Check", 130, 5, 120, 10},
        {Button, 0, kTabStop, 1310, "ColorPicker2", 130, 18, 60, 14},
        {Button, 0, kTabStop, 1311, "colorPicker", 195, 18, 60, 14},
        {Static, 0, 0, 1330, "Level", 130, 36, 40, 10},
        {Edit, 0, kTabStop, kFieldId, "", 175, 34, 80, 14},
        {ComboBox, 0, kDropDownList | kTabStop, 1400, "", 130, 52, 60, 14},
        {ComboBox, 0, kTabStop, 1401, "", 195, 52, 60, 14},
        {ListBox, 0, kTabStop | kBorder, 1500, "", 5, 70, 80, 48},
        {Edit, 4, kTabStop, 1210, "", 90, 70, 80, 48},
        {RichEdit, 0, kTabStop, 1220, "", 175, 70, 80, 48},
        {ScrollBar, 0, 0, 1800, "", 5, 122, 120, 10},
        {TrackBar, 0, kTabStop, 1810, "", 130, 122, 125, 14},
        {Progress, 0, 0, 1820, "", 5, 140, 250, 10},
        {Static, 3, 0, 1830, ":L:T:R:B", 5, 154, 20, 20},
        {Static, 7, 0, 1831, ":L:T:R:B", 30, 154, 20, 20},
        {Static, 14, 0, 1832, ":L:T:R:B", 55, 154, 20, 20},
        {Static, 0, 0, 1840, ":L:T:R:B Stretches", 80, 154, 120, 20},
        {Button, 0, kTabStop, 1950, ":B:H Hidden", 5, 180, 50, 14},
        {Button, 0, kTabStop | kDisabled, 1910, "Off", 60, 180, 50, 14},
        {Button, 1, kTabStop, 1, "OK", 150, 180, 50, 14},
        {Button, 0, kTabStop, 2, "Cancel", 205, 180, 50, 14},
    }};

/// An integer field with OK (the default button) and Cancel.
const DialogTemplate kEntryDialog{kEntryDialogId, "Entry", 8, "MS Sans Serif", 160, 50,
                                  DialogFlag::kSysMenu,
                                  {
                                      {Static, 0, 0, -1, "Count", 5, 7, 40, 10},
                                      {Edit, 0, kTabStop, kFieldId, "", 50, 5, 105, 14},
                                      {Button, 1, kTabStop, 1, "OK", 50, 30, 50, 14},
                                      {Button, 0, kTabStop, 2, "Cancel", 105, 30, 50, 14},
                                  }};

/// Texts with anchor codes before or after what they show, on every kind that reads them.
const DialogTemplate kAnchoredCaptions{
    kAnchoredCaptionsId, "Anchored", 8, "MS Sans Serif", 160, 90,
    DialogFlag::kSizable | DialogFlag::kSysMenu,
    {
        {Static, 0, 0, 1001, ":L:T:R Message", 5, 5, 150, 10},
        {Button, 7, 0, 1002, "Options:L:T", 5, 17, 150, 46},
        {Button, 3, kGroup | kTabStop, 1600, "Keep:L:T", 12, 28, 80, 10},
        {Button, 9, kGroup | kTabStop, 1700, ":L:T Low", 12, 44, 80, 10},
        {Static, 0, 0, 1003, ":H Static", 5, 72, 40, 10},
        {Button, 1, kTabStop, 1, "OK:R:B", 50, 70, 50, 14},
        {Button, 0, kTabStop, 2, "Cancel:R:B", 105, 70, 50, 14},
    }};

// clang-format on

/// The test templates are resources of this program while it runs.
const bool s_registered = []
{
    // This runs during static initialization, after the templates above it, because objects in one
    // source file are initialized in the order of their definition. The registry is given
    // addresses, so the templates stay at namespace scope. From then on a QWindowResource with one
    // of these identifiers finds its template.
    ResourceRegistry::AddDialog(&kEveryKind);
    ResourceRegistry::AddDialog(&kEntryDialog);
    ResourceRegistry::AddDialog(&kAnchoredCaptions);
    return true;
}();

/// Base units fixed for geometry that does not depend on the font; restored at the end.
class FixedUnits
{
public:
    explicit FixedUnits(XResourceBinding::BaseUnits units)
        : m_previous(XResourceBinding::SetFixedBaseUnits(units))
    {
    }
    ~FixedUnits() { (void)XResourceBinding::SetFixedBaseUnits(m_previous); }
    // A copy would put the previous units back a second time, possibly while another instance is
    // still in force.
    FixedUnits(const FixedUnits&) = delete;
    FixedUnits& operator=(const FixedUnits&) = delete;

private:
    XResourceBinding::BaseUnits m_previous;
};

/// The modal loop of the program, installed while it lives.
class InstalledModalLoop
{
public:
    // The loop's address can be handed out here because m_loop is declared before m_previous and
    // is therefore already constructed.
    InstalledModalLoop() : m_previous(QModalLoop::Install(&m_loop)) {}
    // The previous loop is back in place before m_loop is destroyed, so the program is not left
    // with a pointer to a dead loop.
    ~InstalledModalLoop() { (void)QModalLoop::Install(m_previous); }
    InstalledModalLoop(const InstalledModalLoop&) = delete;
    InstalledModalLoop& operator=(const InstalledModalLoop&) = delete;

private:
    XModalLoop m_loop;
    QModalLoop* m_previous;
};

/// Runs steps one after the other, one every 50 ms in whatever loop is running, while it lives.
class Script
{
public:
    explicit Script(std::vector<std::function<void()>> steps) : m_steps(std::move(steps))
    {
        // The handler captures this, so a Script must stay where it was made. The ticks arrive
        // only while some event loop runs; a test that never enters one performs no steps.
        m_timer.Bind(wxEVT_TIMER,
                     [this](wxTimerEvent&)
                     {
                         // A step may run a loop of its own: the script waits for it.
                         if (m_running || m_next >= m_steps.size())
                             return;
                         // A gated step waits for its gate, 30 s at most.
                         if (const auto gate = m_gates.find(m_next);
                             gate != m_gates.end() && !gate->second() && ++m_waited < 600)
                             return;
                         // The wait count starts again for the next gate. A gate that stays closed
                         // for 600 ticks of 50 ms lets its step run anyway, so that a test fails
                         // on its expectations instead of hanging.
                         m_waited = 0;
                         m_running = true;
                         // The index advances before the step runs, so GetDone counts a step as
                         // soon as it has begun. That matters for a step that starts a modal run
                         // of its own and returns much later.
                         m_steps[m_next++]();
                         m_running = false;
                     });
        (void)m_timer.Start(50);
    }
    // Tests use this to prove that a trailing step, there only to close a dialog that failed to
    // end, was not reached.
    [[nodiscard]] std::size_t GetDone() const { return m_next; }
    /// The step runs only once ready answers true: for a state the loop reaches in its own time.
    void Gate(std::size_t step, std::function<bool()> ready) { m_gates[step] = std::move(ready); }

private:
    std::vector<std::function<void()>> m_steps;
    // Keyed by the index of the step; a step without an entry runs on the next free tick.
    std::map<std::size_t, std::function<bool()>> m_gates;
    int m_waited = 0;
    std::size_t m_next = 0;
    bool m_running = false;
    // Declared last and so destroyed first: the timer stops before the steps and gates its handler
    // uses are gone.
    wxTimer m_timer;
};

QRect RectOf(const QBaseWindow& window, int identifier)
{
    QControl* control = window.FindControl(identifier);
    // A missing control gives a default rectangle, so the comparison in the test fails instead of
    // the program crashing.
    return control != nullptr ? control->GetRect() : QRect();
}

/// The control's text as the program reads it.
std::string TextOf(const QBaseWindow& window, int identifier)
{
    QTextControl* control = window.GetTextControl(identifier);
    // The marker keeps a control that was not found apart from one whose text is empty.
    if (control == nullptr)
        return "(none)";
    NString text;
    control->GetText(text);
    return text.GetText();
}

/// The text holds one of the anchor codes, as the binding reads them.
bool HasAnchorCode(const std::string& text)
{
    // A code is a colon directly followed by one of the capitals L, T, R, B or H, anywhere in the
    // text. "Keep:L:T" has one; "MatchSet Name:" has none, because nothing follows its colon. The
    // search resumes just after each colon, so a plain colon early in a text does not hide a code
    // further on.
    for (std::size_t colon = text.find(':'); colon != std::string::npos;
         colon = text.find(':', colon + 1))
        if (colon + 1 < text.size() && std::string("LTRBH").find(text[colon + 1]) != std::string::npos)
            return true;
    return false;
}

/// Sends a key as the toolkit does before any control sees it.
void PressKey(wxWindow* focus, int key)
{
    // This event type climbs from the focused window through its parents, so the dialog's
    // top-level window gets to handle Enter and Escape although the field is named as the source.
    // The handlers have finished when this returns.
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.SetEventObject(focus);
    (void)focus->ProcessWindowEvent(event);
}

/// Pixels in rect (window coordinates) darker than mid-grey.
int DarkPixels(const std::vector<std::uint32_t>& pixels, const wxSize& size, const wxRect& rect)
{
    int dark = 0;
    // The rectangle is cut to the image, so a control partly or wholly outside it reads no pixel
    // beyond the buffer. GetBottom and GetRight name the last row and column inside the rectangle,
    // hence the + 1.
    for (int y = std::max(rect.y, 0); y < std::min(rect.GetBottom() + 1, size.y); ++y)
        for (int x = std::max(rect.x, 0); x < std::min(rect.GetRight() + 1, size.x); ++x)
        {
            const std::uint32_t p = pixels[std::size_t(y) * std::size_t(size.x) + std::size_t(x)];
            // The three colour channels are added and compared with 384; the top byte is ignored.
            // 0x404040 gives 192 and counts as dark, while 0x808080 gives exactly 384 and does
            // not.
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128)
                ++dark;
        }
    return dark;
}

/// A failed toolkit check fails the test instead of waiting for an answer on the display.
void FailOnToolkitAssert(const wxString& file, int line, const wxString& function,
                         const wxString& condition, const wxString& message)
{
    // The failure is not fatal: the test goes on after it, and the text carries the place in the
    // toolkit where the check stands.
    ADD_FAILURE() << "toolkit check failed: " << condition.utf8_str() << " in "
                  << function.utf8_str() << " (" << file.utf8_str() << ":" << line
                  << "): " << message.utf8_str();
}

class XResourceBindingGuiTest : public ::testing::Test
{
protected:
    // The handler member is declared last, so the application and the presenter already exist when
    // the handler is swapped. The destructor puts the old one back before they are destroyed.
    XResourceBindingGuiTest() : m_previousHandler(wxSetAssertHandler(&FailOnToolkitAssert)) {}
    ~XResourceBindingGuiTest() override { (void)wxSetAssertHandler(m_previousHandler); }

    ShownApplication shown;
    RecordingPresenter presenter;

private:
    wxAssertHandler_t m_previousHandler;
};

TEST_F(XResourceBindingGuiTest, ProgressWindowShowsMessageBarAndHintUnclipped)
{
    auto* window = new QProgressWindow;
    window->SetMessage(NStr("Importing scans of sample 12 of 40"), true);
    window->ShowEscapeHint(true, true);
    window->ShowCounter(false, true);
    window->GetProgressCtrl(QProgressWindow::kBarId)->SetRange(0, 40);
    window->GetProgressCtrl(QProgressWindow::kBarId)->SetPosition(12);
    window->Show();
    wxTopLevelWindow* top = PeerOf(*window).GetTopLevel();
    ASSERT_TRUE(RunLoopUntil([top] { return top->IsShownOnScreen(); }));
    // Laid out and painted: every control inside the client area, the texts drawn.
    (void)RunLoopUntil(
        [&]
        {
            // The result of this wait is dropped. If it runs out of time, the expectations below
            // test the same conditions control by control and name the one that fails.
            for (const int identifier : {QProgressWindow::kMessageId, QProgressWindow::kBarId,
                                         QProgressWindow::kEscapeHintId})
            {
                const wxWindow* control = PeerOf(*window).FindNativeControl(identifier);
                if (control == nullptr ||
                    !wxRect(top->GetClientSize()).Contains(control->GetRect()))
                    return false;
            }
            wxSize shown;
            // The panel is grabbed anew on each check, since the texts may be drawn some time
            // after the window is reported as shown.
            const std::vector<std::uint32_t> drawn = Grab(PeerOf(*window).GetClientPanel(), shown);
            for (const int identifier :
                 {QProgressWindow::kMessageId, QProgressWindow::kEscapeHintId})
            {
                const wxRect rect = PeerOf(*window).FindNativeControl(identifier)->GetRect();
                if (DarkPixels(drawn, shown, rect) <= 20)
                    return false;
            }
            return true;
        });

    const wxSize client = top->GetClientSize();
    for (const int identifier :
         {QProgressWindow::kMessageId, QProgressWindow::kBarId, QProgressWindow::kEscapeHintId})
    {
        SCOPED_TRACE(identifier);
        wxWindow* control = PeerOf(*window).FindNativeControl(identifier);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->IsShown());
        const wxRect rect = control->GetRect();
        EXPECT_TRUE(wxRect(client).Contains(rect)) << "outside the client area";
        const wxSize best = control->GetBestSize();
        // The best size is what the toolkit asks for with the current font and text; a control
        // lower than that cuts its content.
        EXPECT_LE(best.y, rect.height) << "cut at the bottom";
        if (identifier != QProgressWindow::kBarId)
        {
            // The bar is left out because it has no text whose width it must hold.
            EXPECT_LE(best.x, rect.width) << "text cut at the right";
        }
    }
    EXPECT_FALSE(PeerOf(*window).FindNativeControl(QProgressWindow::kCounterId)->IsShown());
    NString message;
    window->GetMessageText(message);
    EXPECT_EQ(Text(message), "Importing scans of sample 12 of 40") << "1001 is the message line";

    wxSize size;
    const std::vector<std::uint32_t> pixels = Grab(PeerOf(*window).GetClientPanel(), size);
    const std::string path = (OutputFolder() / "progress-window-10037.png").string();
    EXPECT_TRUE(WritePNG(XPixelView{pixels.data(), size.x, size.y, size.x}, path.c_str()));
    // The texts were drawn where their controls are.
    for (const int identifier : {QProgressWindow::kMessageId, QProgressWindow::kEscapeHintId})
    {
        SCOPED_TRACE(identifier);
        // More than 20 dark pixels inside the control's rectangle tells drawn text from an empty
        // background.
        EXPECT_GT(
            DarkPixels(pixels, size, PeerOf(*window).FindNativeControl(identifier)->GetRect()), 20);
    }
    delete window;
}

TEST_F(XResourceBindingGuiTest, EveryKindOfTheTableBinds)
{
    struct Expected
    {
        int identifier;
        int kind;
    };
    // The class alone does not settle the kind. Button rows become radio buttons, check boxes or
    // push buttons by their style, and among plain buttons the text decides: "ColorPicker2" gives
    // a colour picker, while "colorPicker" stays a push button.
    const Expected expected[] = {
        {1601, QControl::kRadioText},   {1300, QControl::kToggleText},
        {1310, QControl::kColorPicker}, {1311, QControl::kPushText},
        {1330, QControl::kCaption},     {kFieldId, QControl::kEditField},
        {1400, QControl::kPopUpList},   {1401, QControl::kPopUpList},
        {1500, QControl::kScrollList},  {1210, QControl::kTextEdit},
        {1220, QControl::kRichEdit},    {1800, QControl::kSlider},
        {1810, QControl::kTrackBar},    {1820, QControl::kProgressCtrl},
        {1830, QControl::kCaption},     {1831, QControl::kCaption},
        {1832, QControl::kCaption},     {1, QControl::kPushText},
    };
    QDialog dialog(QWindowResource(kEveryKindId), nullptr, QApplication::Get(), false, nullptr);
    // Each row gives one control, the group box with identifier -1 included.
    EXPECT_EQ(dialog.GetControlCount(), int(kEveryKind.controls.size()));
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.identifier);
        QControl* control = dialog.FindControl(e.identifier);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetKind(), e.kind);
    }
    // The default button is the row with button style 1, whose identifier here is also 1.
    EXPECT_EQ(dialog.GetDefaultButtonId(), 1);

    // Icons, frames and bitmaps read no anchors; a text caption does.
    for (const int identifier : {1830, 1831, 1832})
    {
        // These three rows carry the same ":L:T:R:B" as the start of caption 1840, so the
        // difference comes from their static style alone.
        const QControl::Anchors& anchors = dialog.FindControl(identifier)->GetAnchors();
        EXPECT_FALSE(anchors.left || anchors.top || anchors.right || anchors.bottom) << identifier;
    }
    const QControl::Anchors& stretched = dialog.FindControl(1840)->GetAnchors();
    EXPECT_TRUE(stretched.left && stretched.top && stretched.right && stretched.bottom);

    dialog.Show();
    wxTopLevelWindow* top = PeerOf(dialog).GetTopLevel();
    ASSERT_TRUE(RunLoopUntil([top] { return top->IsShownOnScreen(); }));
    RunLoopFor(200ms); // painted
    wxSize size;
    const std::vector<std::uint32_t> pixels = Grab(PeerOf(dialog).GetClientPanel(), size);
    const std::string path = (OutputFolder() / "every-kind-dialog.png").string();
    EXPECT_TRUE(WritePNG(XPixelView{pixels.data(), size.x, size.y, size.x}, path.c_str()));
    EXPECT_FALSE(dialog.FindControl(1950)->IsVisible()) << ":H starts hidden";
    EXPECT_TRUE(dialog.FindControl(1910)->IsVisible());
    // Hidden and disabled are separate states: 1910 can be seen but does not act.
    EXPECT_FALSE(dialog.FindControl(1910)->IsActive()) << "starts disabled";
}

TEST_F(XResourceBindingGuiTest, RadioGroupsOrderByIdentifierAndCheckTheSmallest)
{
    QDialog dialog(QWindowResource(kEveryKindId), nullptr, QApplication::Get(), false, nullptr);
    struct Radio
    {
        int identifier;
        int position;
        bool checked;
    };
    // The template lists 1601, 1600, 1602 and then 1701, 1700, so a position taken from the
    // template order would give 1601 position 0. Sorted by identifier, 1600 and 1700 come first in
    // their groups, and those two start checked.
    for (const Radio& radio : {Radio{1600, 0, true}, Radio{1601, 1, false}, Radio{1602, 2, false},
                               Radio{1700, 0, true}, Radio{1701, 1, false}})
    {
        SCOPED_TRACE(radio.identifier);
        QRadioControl* control = dialog.GetRadioControl(radio.identifier);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetPositionInGroup(), radio.position);
        EXPECT_EQ(control->IsChecked(), radio.checked);
        auto* native =
            dynamic_cast<wxRadioButton*>(PeerOf(dialog).FindNativeControl(radio.identifier));
        ASSERT_NE(native, nullptr);
        // The native button must agree with the control, as the toolkit keeps a checked state of
        // its own.
        EXPECT_EQ(native->GetValue(), radio.checked);
    }
    EXPECT_EQ(dialog.GetRadioControl(1600)->GetGroup(), dialog.GetRadioControl(1602)->GetGroup());
    EXPECT_NE(dialog.GetRadioControl(1600)->GetGroup(), dialog.GetRadioControl(1700)->GetGroup());
    // Asking for any of these members answers for the group: 1602 is not checked, and the value is
    // the identifier of the checked one, 1600.
    EXPECT_EQ(dialog.GetControlValue(1602), 1600);
    EXPECT_EQ(dialog.GetControlValue(1701), 1700);
}

TEST_F(XResourceBindingGuiTest, ThreeEditsWithinTheDelayFireOnce)
{
    QDialog dialog(QWindowResource(kEveryKindId), nullptr, QApplication::Get(), false, nullptr);
    static int s_fired;
    // The callback captures nothing and so counts in a static, which is set back here in case the
    // test runs again in the same process.
    s_fired = 0;
    QControl* field = dialog.FindControl(kFieldId);
    field->SetDelayedCallback([](QControlsSupervisor*, QControl*) { ++s_fired; }, 1.0);
    dialog.Show();
    auto* text = dynamic_cast<wxTextCtrl*>(PeerOf(dialog).FindNativeControl(kFieldId));
    ASSERT_NE(text, nullptr);

    for (const char* typed : {"1", "12", "123"})
    {
        // SetValue sends the toolkit's text event, so the control sees it as an edit. The third
        // comes about 200 ms after the first, well within the delay of 1 second.
        text->SetValue(typed);
        RunLoopFor(100ms);
    }
    EXPECT_EQ(s_fired, 0) << "fired before the delay passed";
    EXPECT_TRUE(RunLoopUntil([] { return s_fired > 0; }));
    // Longer than one whole delay, so a callback still queued for one of the earlier edits would
    // show up as a second one.
    RunLoopFor(1200ms);
    EXPECT_EQ(s_fired, 1);
}

TEST_F(XResourceBindingGuiTest, AnchoredControlsFollowAResize)
{
    // Must stand before the dialog is built. A horizontal unit is a quarter of the base width and
    // a vertical one an eighth of the base height: 80 * 6 / 4 = 120 and 154 * 13 / 8 = 250. The
    // width 120 gives 180 pixels, the height 20 gives 32, and with inclusive edges the right is
    // 299 and the bottom 281.
    const FixedUnits units({6, 13});
    QDialog dialog(QWindowResource(kEveryKindId), nullptr, QApplication::Get(), false, nullptr);
    dialog.Show();
    wxTopLevelWindow* top = PeerOf(dialog).GetTopLevel();
    ASSERT_TRUE(RunLoopUntil([top] { return top->IsShownOnScreen(); }));
    // The template's geometry in pixels: 80, 154, 120 x 20 DLU at 6 x 13.
    EXPECT_EQ(RectOf(dialog, 1840), QRect(120, 250, 299, 281));
    // The client area converts the same way: 260 * 6 / 4 = 390 and 200 * 13 / 8 = 325.
    EXPECT_EQ(top->GetClientSize(), wxSize(390, 325));

    const QRect stretched = RectOf(dialog, 1840);
    const QRect ok = RectOf(dialog, 1);
    const QRect hidden = RectOf(dialog, 1950);
    const QRect fixed = RectOf(dialog, 1600);
    const wxSize before = top->GetClientSize();
    dialog.SetSize(dialog.GetSize() + QPoint(40, 30));
    // The desktop may apply the new size later, so the test waits for it before it reads any
    // rectangle.
    ASSERT_TRUE(RunLoopUntil([&] { return top->GetClientSize() == before + wxSize(40, 30); }));
    RunLoopFor(100ms);

    EXPECT_EQ(RectOf(dialog, 1840),
              QRect(stretched.left, stretched.top, stretched.right + 40, stretched.bottom + 30));
    // This button has no codes in its text and still moves with the lower right corner, keeping
    // its size.
    EXPECT_EQ(RectOf(dialog, 1), QRect(ok.left + 40, ok.top + 30, ok.right + 40, ok.bottom + 30));
    // A hidden control is moved too, so it is in its right place if it is shown later. With only
    // :B it goes down by 30 and keeps its horizontal position.
    EXPECT_EQ(RectOf(dialog, 1950),
              QRect(hidden.left, hidden.top + 30, hidden.right, hidden.bottom + 30));
    // A radio button without codes stays where the template put it.
    EXPECT_EQ(RectOf(dialog, 1600), fixed);
}

/// The entry dialog with its field taking integers from 1 to 100; it counts the field's
/// delayed actions.
class EntryDialog : public QDialog
{
public:
    EntryDialog()
        : QDialog(QWindowResource(kEntryDialogId), nullptr, QApplication::Get(), false, nullptr)
    {
        // The range is what makes "abc" an invalid entry and 42, 7 or 5 valid ones in the tests
        // below.
        GetEditField(kFieldId)->SetIntRange(1, 100);
        GetEditField(kFieldId)->SetDelayedCallback(
            [](QControlsSupervisor* supervisor, QControl*)
            { ++static_cast<EntryDialog*>(supervisor)->edits; },
            1.0);
    }
    bool DoCommand(QMessage& message) override
    {
        commands.push_back(message.number);
        return true;
    }

    [[nodiscard]] wxTextCtrl* Field() const
    {
        // Looked up on each call rather than stored, so the pointer always belongs to the present
        // native window. The result is null if the control is missing or is no text field.
        return dynamic_cast<wxTextCtrl*>(PeerOf(*this).FindNativeControl(kFieldId));
    }

    int edits = 0;
    std::vector<int> commands;
};

TEST_F(XResourceBindingGuiTest, InvalidFieldKeepsTheDialogOpenUntilFixed)
{
    // Installed before RunModal, which needs a loop to run in; the script's timer then ticks
    // inside that loop.
    const InstalledModalLoop loop;
    EntryDialog dialog;
    bool openAfterBadValue = false;
    Script script({
        [&]
        {
            // Typed and confirmed with Enter within the edit delay.
            dialog.Field()->SetValue("abc");
            PressKey(dialog.Field(), WXK_RETURN);
        },
        [&]
        {
            // Runs at least one tick after the bad value was confirmed, when a dialog that
            // accepted it would already have ended.
            openAfterBadValue = dialog.GetResult() == QDialog::kRunning && dialog.IsVisible();
            dialog.Field()->SetValue("42");
            PressKey(dialog.Field(), WXK_RETURN);
        },
        [&] { dialog.Close(false); }, // only reached when the dialog failed to end
    });

    EXPECT_TRUE(dialog.RunModal());
    // Two of three steps done means that the second Enter ended the run and the closing step was
    // not needed.
    EXPECT_EQ(script.GetDone(), 2u);
    EXPECT_TRUE(openAfterBadValue);
    EXPECT_EQ(presenter.boxes.size(), 1u) << "the field told what is wrong, once";
    // The delay is 1 second and the steps are about 50 ms apart, so neither edit could have fired
    // by its own timer. Enter delivers the pending edit first, once for "abc" and once for "42".
    EXPECT_EQ(dialog.edits, 2) << "each edit was delivered before the dialog judged it";
    EXPECT_EQ(dialog.GetEditField(kFieldId)->GetValue(), 42);
    EXPECT_FALSE(dialog.IsVisible());
}

TEST_F(XResourceBindingGuiTest, OkButtonEscapeAndCloseBoxEndTheRun)
{
    const InstalledModalLoop loop;
    EntryDialog dialog;
    {
        // Each run has a script of its own in its own block, so the timer of one run is gone
        // before the next begins. The same dialog object is run three times.
        Script script({[&] { dialog.Field()->SetValue("7"); },
                       [&] { dialog.GetPushText(1)->Click(); }, [&] { dialog.Close(false); }});
        EXPECT_TRUE(dialog.RunModal());
        EXPECT_EQ(script.GetDone(), 2u);
    }
    {
        Script script(
            {[&] { PressKey(dialog.Field(), WXK_ESCAPE); }, [&] { dialog.Close(false); }});
        EXPECT_FALSE(dialog.RunModal());
        EXPECT_EQ(script.GetDone(), 1u);
        // The result belongs to the latest run: the accepted first run leaves nothing behind that
        // would hide this cancel.
        EXPECT_EQ(dialog.GetResult(), QDialog::kCancelled);
    }
    {
        // Closing the native window goes the way of the close box and not through the dialog's own
        // Close.
        Script script(
            {[&] { (void)PeerOf(dialog).GetTopLevel()->Close(); }, [&] { dialog.Close(false); }});
        EXPECT_FALSE(dialog.RunModal()) << "the close box cancels";
        EXPECT_EQ(script.GetDone(), 1u);
        EXPECT_EQ(dialog.GetResult(), QDialog::kCancelled);
    }
    // The one value entered, 7, lies in the range, and cancelling does not complain about the
    // field.
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(XResourceBindingGuiTest, DialogRunFromADialogDisablesItUntilItEnds)
{
    const InstalledModalLoop loop;
    EntryDialog outer;
    EntryDialog inner;
    // These three start with the opposite of what is expected, so a step that never runs makes the
    // test fail.
    bool outerEnabledDuringInner = true;
    bool outerEnabledAfterInner = false;
    bool innerAccepted = true;
    Script script({
        [&]
        {
            // The inner script has a timer of its own. The outer one keeps ticking in the nested
            // loop but does nothing, because its current step, this one, has not returned.
            Script innerScript({
                [&]
                {
                    outerEnabledDuringInner = PeerOf(outer).GetTopLevel()->IsEnabled();
                    PressKey(inner.Field(), WXK_ESCAPE);
                },
                [&] { inner.Close(false); },
            });
            innerAccepted = inner.RunModal();
        },
        [&]
        {
            // Reached only after the inner run has returned, so it shows whether the outer window
            // was given back to the user.
            outerEnabledAfterInner = PeerOf(outer).GetTopLevel()->IsEnabled();
            outer.Field()->SetValue("5");
            PressKey(outer.Field(), WXK_RETURN);
        },
        [&] { outer.Close(false); },
    });
    EXPECT_TRUE(outer.RunModal());
    EXPECT_EQ(script.GetDone(), 2u);
    EXPECT_FALSE(innerAccepted);
    EXPECT_FALSE(outerEnabledDuringInner);
    EXPECT_TRUE(outerEnabledAfterInner);
}

TEST_F(XResourceBindingGuiTest, IdleWorkGoesOnDuringARun)
{
    const InstalledModalLoop loop;
    EntryDialog dialog;
    // The job lives on the stack of the test and is posted by address, so it is declared before
    // the script and outlasts the modal run.
    struct Job : DelayedCallback
    {
        void Run() override { ++runs; }
        int runs = 0;
    } job;
    // No count of runs is negative, so -1 shows that the second step was never reached.
    int runsSeen = -1;
    Script script({
        [&] { DelayedCallback::Post(&job); },
        [&]
        {
            runsSeen = job.runs;
            dialog.Close(false);
        },
    });
    // Idle work comes when the loop has nothing else to do, which need not be within one tick;
    // without the gate the dialog could close before the job ran.
    script.Gate(1, [&job] { return job.runs > 0; });
    EXPECT_FALSE(dialog.RunModal());
    // Exactly 1 also shows that a posted callback is not repeated on later idle passes.
    EXPECT_EQ(runsSeen, 1);
}

/// The pending edit of a window whose native window is destroyed by other means (here its
/// owner, the main frame) is delivered first.
TEST_F(XResourceBindingGuiTest, PendingEditIsDeliveredWhenTheNativeWindowGoes)
{
    static int s_fired;
    s_fired = 0;
    QWindow window(QWindowResource(kEntryDialogId), QApplication::Get(), nullptr, false);
    window.FindControl(kFieldId)->SetDelayedCallback(
        [](QControlsSupervisor*, QControl*) { ++s_fired; }, 1.0);
    window.Show();
    dynamic_cast<wxTextCtrl*>(PeerOf(window).FindNativeControl(kFieldId))->SetValue("12");
    // The pending edit is asked of the class and not of a window: it names the control whose
    // delayed callback is still due.
    ASSERT_EQ(QControl::GetPendingEdit(), window.FindControl(kFieldId));

    delete shown.frame; // its owned frames go with it
    // The fixture's application again holds a live frame instead of the pointer deleted above.
    shown.frame = new XMainFrame("Spexia3");
    // No loop has run since the edit, so the callback came from the destruction itself and not
    // from the 1 second delay.
    EXPECT_EQ(s_fired, 1);
    EXPECT_EQ(QControl::GetPendingEdit(), nullptr);
    // The window object outlives its native window and must not keep a peer that is gone.
    EXPECT_EQ(window.GetPeer(), nullptr);
}

TEST_F(XResourceBindingGuiTest, DialogKeysWithoutTheirButtonsBecomeWindowCommands)
{
    // The every-kind window has a default button 1 and a button 2; this one has neither.
    static const DialogTemplate bare{
        7903, "Bare", 8, "MS Sans Serif",
        100,  40,     0, {{Edit, 0, kTabStop, kFieldId, "", 5, 5, 90, 14}}};
    // Registered only for as long as the dialog is built, since the binding reads the template in
    // the constructor. It is taken out at once, so tests that walk the registry do not meet it.
    ResourceRegistry::AddDialog(&bare);
    struct Bare : QDialog
    {
        Bare() : QDialog(QWindowResource(7903), nullptr, QApplication::Get(), false, nullptr) {}
        bool DoCommand(QMessage& message) override
        {
            commands.push_back(message.number);
            return true;
        }
        std::vector<int> commands;
    } dialog;
    ResourceRegistry::RemoveDialog(&bare);
    dialog.Show();
    wxWindow* field = PeerOf(dialog).FindNativeControl(kFieldId);
    PressKey(field, WXK_RETURN);
    PressKey(field, WXK_ESCAPE);
    PressKey(field, 'A');
    // Enter gives command 1 and Escape command 2, the numbers their buttons would have had; the
    // letter gives no command.
    EXPECT_EQ(dialog.commands, (std::vector<int>{1, 2}));
}

TEST_F(XResourceBindingGuiTest, TemplatesOutsideTheTableAreAssertions)
{
    struct Case
    {
        const char* name;
        ControlTemplate control;
        const char* message;
        const char* source;
    };
    // Two button styles and one class that the binding table does not list. The messages are
    // compared as the program spells them, "Unvalid" included.
    const Case cases[] = {
        {"ButtonStyle5",
         {Button, 5, 0, 1000, "Five", 5, 5, 50, 14},
         "Unvalid button style",
         "Vexo/QSources/XWindow"},
        {"ButtonStyle15",
         {Button, 15, 0, 1000, "Fifteen", 5, 5, 50, 14},
         "Unvalid button style",
         "Vexo/QSources/XWindow"},
        {"UnknownClass",
         {ControlClass(42), 0, 0, 1000, "", 5, 5, 50, 14},
         "Unknown control type",
         "Vexo/QSources/XWindow"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The recorded boxes are emptied for each case, so the count of one below belongs to this
        // case alone.
        presenter.boxes.clear();
        const DialogTemplate wrong{7904, "Wrong", 8, "MS Sans Serif", 100, 40, 0, {c.control}};
        ResourceRegistry::AddDialog(&wrong);
        EXPECT_THROW(QWindow(QWindowResource(7904), QApplication::Get(), nullptr, false),
                     QAssertException);
        // Comes before the fatal check that follows: leaving the test there must not leave the
        // registry pointing at this local template.
        ResourceRegistry::RemoveDialog(&wrong);
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_NE(presenter.boxes[0].content.find(c.message), std::string::npos)
            << presenter.boxes[0].content;
        EXPECT_NE(presenter.boxes[0].content.find(c.source), std::string::npos);
        // The exception leaves in the middle of binding; a current supervisor that stayed set
        // would attach later controls to a window that no longer exists.
        EXPECT_EQ(QControlsSupervisor::GetCurrent(), nullptr) << "binding left unfinished";
    }
    presenter.boxes.clear();
    EXPECT_THROW(QWindow(QWindowResource(7905), QApplication::Get(), nullptr, false),
                 QAssertException)
        << "no such resource";
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_NE(presenter.boxes[0].content.find("No dialog resource 7905"), std::string::npos);
}

TEST_F(XResourceBindingGuiTest, EveryTemplateFitsItsControls)
{
    for (const DialogTemplate* dialog : ResourceRegistry::AllDialogs())
    {
        SCOPED_TRACE("dialog " + std::to_string(dialog->id));
        QWindow window(QWindowResource(dialog->id), QApplication::Get(), nullptr, false);
        const XWindowPeer& peer = PeerOf(window);
        // Black frames and hidden controls may lie under others: neither shows over them.
        const auto decoration = [dialog](int identifier) {
            // The template is searched by identifier, because a bound control does not carry the
            // flags and style it was made from. The first row with that identifier decides, and an
            // identifier that is not found counts as no decoration.
            for (const ControlTemplate& control : dialog->controls)
                if (control.id == identifier)
                    return (control.flags & ControlFlag::kHidden) != 0 ||
                           (control.controlClass == ControlClass::Static &&
                            (control.kind & 0x0F) == 7);
            return false;
        };
        // The pointers lead into the peer's own list, so they are good only while this window
        // lives.
        std::vector<const XResourceBinding::BoundControl*> controls;
        for (const XResourceBinding::BoundControl& bound : peer.GetBoundControls())
        {
            // Group boxes hold other controls by design.
            if (dynamic_cast<wxStaticBox*>(bound.window) == nullptr && !decoration(bound.identifier))
                controls.push_back(&bound);
        }
        for (std::size_t i = 0; i < controls.size(); ++i)
        {
            const wxRect rect = controls[i]->window->GetRect();
            SCOPED_TRACE("control " + std::to_string(controls[i]->identifier));
            // A tree's best size is the size it was made with plus its border.
            if (dynamic_cast<wxTreeCtrl*>(controls[i]->window) == nullptr)
            {
                EXPECT_GE(rect.height, controls[i]->window->GetBestSize().y)
                    << "cut at the bottom";
            }
            // Starting at i + 1 compares each pair once and never a control with itself.
            // Rectangles that merely touch do not intersect, so neighbours may share an edge.
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(rect.Intersects(controls[j]->window->GetRect()))
                    << "overlaps control " << controls[j]->identifier;
        }
    }
}

namespace
{
/// The width a label (left-aligned, one line), check box or radio button needs for its text in
/// its font; 0 for another control.
int TextWidth(wxWindow& window)
{
    // For these two the best size already includes the mark beside the text.
    if (dynamic_cast<wxCheckBox*>(&window) != nullptr ||
        dynamic_cast<wxRadioButton*>(&window) != nullptr)
        return window.GetBestSize().x;
    auto* label = dynamic_cast<wxStaticText*>(&window);
    // A centred or right-aligned label, one with a line break and one at least two text lines high
    // are left out: their box is not meant to be as wide as the whole text. They give 0, which any
    // width satisfies.
    if (label == nullptr || label->HasFlag(wxALIGN_RIGHT) ||
        label->HasFlag(wxALIGN_CENTRE_HORIZONTAL) || label->GetLabelText().Contains('\n') ||
        label->GetSize().y >= 2 * label->GetCharHeight())
        return 0;
    // The label text comes without mnemonic marks, which take no room on the display.
    return label->GetTextExtent(label->GetLabelText()).x;
}
} // namespace

// Dialog units give the words of the desktop's font less room than they need: a label, check
// box or radio button takes the width its text needs, unless it stretches with its window.
TEST_F(XResourceBindingGuiTest, EveryTemplateGivesItsLabelsTheWidthOfTheirTexts)
{
    for (const DialogTemplate* dialog : ResourceRegistry::AllDialogs())
    {
        SCOPED_TRACE("dialog " + std::to_string(dialog->id));
        QWindow window(QWindowResource(dialog->id), QApplication::Get(), nullptr, false);
        for (int i = 0; i < window.GetControlCount(); ++i)
        {
            const QControl* control = window.GetControlAt(i);
            auto* native = static_cast<wxWindow*>(control->GetPeer()->GetNativeWindow());
            // Skips controls without a native window, those anchored on the right, whose width
            // follows the window, and those not shown.
            if (native == nullptr || control->GetAnchors().right || !native->IsShown())
                continue;
            SCOPED_TRACE("control " + std::to_string(control->GetIdentifier()) + " \"" +
                         native->GetLabel().utf8_string() + "\"");
            EXPECT_GE(native->GetSize().x, TextWidth(*native));
        }
    }
}

// A caption set before its dialog shows takes its room from the field after it, which keeps its
// right edge: "MatchSet Name:" in the dialog that asks for a value.
TEST_F(XResourceBindingGuiTest, ACaptionSetBeforeItsDialogShowsTakesTheRoomItsTextNeeds)
{
    QDialog dialog(QWindowResource(10049), nullptr, QApplication::Get(), false, nullptr);
    // Taken before the caption changes, since the right edge is compared with it afterwards.
    const QRect field = RectOf(dialog, 1300);
    const int width = dialog.GetPeer()->GetClientSize().x;
    dialog.GetTextControl(1200)->SetText(NStr("MatchSet Name:"));
    wxWindow* caption = PeerOf(dialog).FindNativeControl(1200);
    ASSERT_NE(caption, nullptr);
    EXPECT_GE(caption->GetSize().x, TextWidth(*caption));
    const QRect now = RectOf(dialog, 1300);
    EXPECT_GT(now.left, RectOf(dialog, 1200).right) << "the field starts after the caption";
    // The field gives way on its left side only: it gets narrower and its right edge stays in line
    // with what was there.
    EXPECT_EQ(now.right, field.right);
    EXPECT_EQ(dialog.GetPeer()->GetClientSize().x, width) << "the dialog keeps its width";

    dialog.Show();
    wxTopLevelWindow* top = PeerOf(dialog).GetTopLevel();
    ASSERT_TRUE(RunLoopUntil([top] { return top->IsShownOnScreen(); }));
    // Shown, a caption keeps its place: a longer text no longer moves the others.
    dialog.GetTextControl(1200)->SetText(NStr("A much longer name of the value:"));
    EXPECT_EQ(RectOf(dialog, 1300), now);
}

TEST_F(XResourceBindingGuiTest, CaptionsShowTheirTextsWithoutTheAnchorCodes)
{
    const FixedUnits units({6, 13});
    QDialog dialog(QWindowResource(kAnchoredCaptionsId), nullptr, QApplication::Get(), false,
                   nullptr);
    struct Expected
    {
        int identifier;
        const char* shown;
    };
    // The codes and the blank next to them are gone, whether they stood before the text, as in
    // ":L:T:R Message", or after it, as in "Cancel:R:B".
    const Expected expected[] = {{1001, "Message"}, {1002, "Options"}, {1600, "Keep"},
                                 {1700, "Low"},     {1003, "Static"},  {1, "OK"},
                                 {2, "Cancel"}};
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.identifier);
        wxWindow* native = PeerOf(dialog).FindNativeControl(e.identifier);
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(native->GetLabel(), e.shown);
        // The program reads the resource text as it stands.
        for (const ControlTemplate& control : kAnchoredCaptions.controls)
        {
            if (control.id == e.identifier)
            {
                // The two readings differ on purpose: the native label shows "OK" while the
                // control's text is still "OK:R:B".
                EXPECT_EQ(TextOf(dialog, e.identifier), control.text);
            }
        }
    }
    // Only the sides named in the text are set: "OK:R:B" holds right and bottom, "Keep:L:T" left
    // and top.
    const QControl::Anchors& ok = dialog.FindControl(1)->GetAnchors();
    EXPECT_TRUE(!ok.left && !ok.top && ok.right && ok.bottom);
    const QControl::Anchors& keep = dialog.FindControl(1600)->GetAnchors();
    EXPECT_TRUE(keep.left && keep.top && !keep.right && !keep.bottom);

    dialog.Show();
    wxTopLevelWindow* top = PeerOf(dialog).GetTopLevel();
    ASSERT_TRUE(RunLoopUntil([top] { return top->IsShownOnScreen(); }));
    RunLoopFor(200ms); // painted
    EXPECT_FALSE(dialog.FindControl(1003)->IsVisible()) << ":H starts hidden";
    wxSize size;
    const std::vector<std::uint32_t> pixels = Grab(PeerOf(dialog).GetClientPanel(), size);
    const std::string path = (OutputFolder() / "anchored-captions-dialog.png").string();
    EXPECT_TRUE(WritePNG(XPixelView{pixels.data(), size.x, size.y, size.x}, path.c_str()));

    // OK follows the lower right corner with its size; Keep stays where it is.
    const QRect okRect = RectOf(dialog, 1);
    const QRect keepRect = RectOf(dialog, 1600);
    const wxSize before = top->GetClientSize();
    dialog.SetSize(dialog.GetSize() + QPoint(40, 30));
    ASSERT_TRUE(RunLoopUntil([&] { return top->GetClientSize() == before + wxSize(40, 30); }));
    RunLoopFor(100ms);
    EXPECT_EQ(RectOf(dialog, 1),
              QRect(okRect.left + 40, okRect.top + 30, okRect.right + 40, okRect.bottom + 30));
    EXPECT_EQ(RectOf(dialog, 1600), keepRect);
    // Laying the controls out again after the resize must not bring the codes back into the label.
    EXPECT_EQ(PeerOf(dialog).FindNativeControl(1)->GetLabel(), "OK");

    // A text set by the program is shown and read as it is.
    dialog.GetTextControl(1)->SetText(NStr("Apply"));
    // After SetText the label and the text read back are the same; the codes of the template do
    // not return with it.
    EXPECT_EQ(PeerOf(dialog).FindNativeControl(1)->GetLabel(), "Apply");
    EXPECT_EQ(TextOf(dialog, 1), "Apply");
}

TEST_F(XResourceBindingGuiTest, EveryTemplateShowsItsCaptionsWithoutAnchorCodes)
{
    std::ofstream table(OutputFolder() / "dialog-captions.tsv");
    // One row per control, with the template's text beside the label shown, for reading through
    // after the run.
    table << "dialog\tcontrol\ttext\tshown\n";
    for (const DialogTemplate* dialog : ResourceRegistry::AllDialogs())
    {
        SCOPED_TRACE("dialog " + std::to_string(dialog->id));
        QWindow window(QWindowResource(dialog->id), QApplication::Get(), nullptr, false);
        // The bound controls come in template order; a control without a window is skipped.
        auto next = dialog->controls.begin();
        for (const XResourceBinding::BoundControl& bound : PeerOf(window).GetBoundControls())
        {
            // The position only moves forward, so the walk passes over rows without a window and
            // depends on both lists having the same order. Running into the end means a bound
            // control came out of order or has no row.
            while (next != dialog->controls.end() && next->id != bound.identifier)
                ++next;
            ASSERT_NE(next, dialog->controls.end());
            const std::string shown = bound.window->GetLabel().utf8_string();
            table << dialog->id << '\t' << bound.identifier << '\t' << next->text << '\t'
                  << shown << '\n';
            EXPECT_FALSE(HasAnchorCode(shown))
                << "control " << bound.identifier << " shows \"" << shown << '"';
            // Uses up the matched row. Without this, two controls with the same identifier, such
            // as several labels with -1, would all be paired with the first of them.
            ++next;
        }
    }
}
} // namespace
