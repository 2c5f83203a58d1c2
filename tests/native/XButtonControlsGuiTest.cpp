/*
 * Tests the button-like and caption controls against real native windows, driven by simulated
 * mouse input. Each test binds controls from templates into a panel of a shown frame, acts on them
 * as a user or from code, then compares the control's state, the native widget's state and the
 * number of actions fired. The action callback writes its counts into a global map, which the
 * fixture clears, and the draw callbacks share a paint counter. Simulated clicks only take effect
 * while the event loop runs, so a click is followed by a wait before the counts are read.
 */
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "native/QPixmap.h"
#include "native/XBindContext.h"
#include "native/XCaption.h"
#include "native/XColorPicker.h"
#include "native/XGroupingCaption.h"
#include "native/XPushText.h"
#include "native/XRadioText.h"
#include "native/XToggleText.h"
#include "ui/QCaption.h"
#include "ui/QColorPicker.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QPushText.h"
#include "ui/QRadioText.h"
#include "ui/QToggleText.h"
#include "ui/XRadioGroup.h"
#include "view/QDrawContext.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>

using namespace std::chrono_literals;

namespace
{
using enum ControlClass;

// Reading a missing identifier with [] inserts it with a count of 0. Tests that compare the whole
// map or expect it to be empty must therefore not index other identifiers first.
std::map<int, int> g_actions; // identifier -> actions fired

void CountAction(QControlsSupervisor*, QControl* control)
{
    ++g_actions[control->GetIdentifier()];
}

int g_paints = 0;

// Returning true reports the button as painted. The fill starts at the origin and has to cover the
// button's centre, because that is the pixel the test samples.
bool PaintRed(QControl*, QDrawContext* context)
{
    ++g_paints;
    context->FillRectRGB(QRect(0, 0, 200, 200), QColor(255, 0, 0));
    return true;
}

// Counts the call although it draws nothing, so a test can tell a callback that declined from one
// that was not called.
bool DeclineToPaint(QControl*, QDrawContext*)
{
    ++g_paints;
    return false;
}

/// The colour shown in the middle of window.
wxColour CentrePixel(wxWindow* window)
{
    // Copies the single pixel at half the client width and height into a 1x1 bitmap. It reads what
    // is on the display, so the window must be visible and already painted.
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(1, 1);
    wxMemoryDC memory(bitmap);
    wxClientDC client(window);
    (void)memory.Blit(0, 0, 1, 1, &client, size.x / 2, size.y / 2);
    // The bitmap has to be released from the memory DC before it is converted, since wxWidgets
    // does not allow reading one that is still selected.
    memory.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

/// A window's supervisor binding controls into a panel of the shown main frame, as the
/// resource binding does.
class XButtonControlsGuiTest : public ::testing::Test
{
protected:
    XButtonControlsGuiTest() : panel(new wxPanel(shown.frame))
    {
        // The counters are globals and would otherwise carry over from the test before.
        g_actions.clear();
        g_paints = 0;
        // The panel is added to a frame that already exists. A wxFrame stretches a sole child over
        // its client area when it handles a size event, and raising the frame keeps other windows
        // from taking the simulated clicks.
        shown.frame->SendSizeEvent();
        shown.frame->Raise();
        context.parent = panel;
        context.supervisor = &supervisor;
    }

    using BindFunction = QControl* (*)(XBindContext&, const ControlTemplate&);

    /// Binds control with bind, starting a new radio group at a template with the group flag,
    /// and counts its actions.
    QControl* Bind(BindFunction bind, const ControlTemplate& control)
    {
        // Templates must be bound in resource order, because a radio without the flag joins the
        // group left in the context. For example, 1601 with the flag starts a group that 1600 and
        // 1602 join, and 1700 with the flag starts the next.
        if ((control.flags & ControlFlag::kGroup) != 0)
            context.radioGroup = nullptr;
        QControl* bound = bind(context, control);
        bound->SetActionCallback(&CountAction);
        return bound;
    }

    // Finds the wxWidgets window behind a control. The casts are unchecked, so a kind whose peer
    // is not an XToolTipButton needs a case of its own.
    static wxWindow* NativeWindow(QControl* control)
    {
        switch (control->GetKind())
        {
        case QControl::kCaption:
            return static_cast<XCaption*>(control->GetPeer())->GetWidget();
        case QControl::kColorPicker:
            return static_cast<XColorPicker*>(control->GetPeer())->GetWidget();
        default:
            return static_cast<XToolTipButton*>(control->GetPeer())->GetWidget();
        }
    }

    /// The window shows: actions of its controls run from now on.
    void Show() { supervisor.SetActive(true); }

    /// A click of the user in the middle of the control's window, with the events it brings.
    static void ClickOn(QControl* control)
    {
        // The click goes to a screen position, not to a window, so the control must be on screen
        // and uncovered when this is called.
        wxWindow* window = NativeWindow(control);
        const wxRect rect = window->GetScreenRect();
        wxUIActionSimulator input;
        (void)input.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
        (void)input.MouseClick();
    }

    /// Waits until the control's action fired count times, then a little more for a second.
    static bool WaitForActions(int identifier, int count)
    {
        // The result is taken before the extra loop time. The condition accepts more than count,
        // so callers compare the exact number afterwards to catch an action that fired twice.
        const bool reached = RunLoopUntil([&] { return g_actions[identifier] >= count; });
        RunLoopFor(100ms);
        return reached;
    }

    // Members are built in this order: the frame in shown must exist before the panel is created
    // in it. Destruction runs backwards, so the supervisor goes before the frame.
    ShownApplication shown;
    wxPanel* panel; // the frame's
    QControlsSupervisor supervisor;
    XBindContext context;
};

TEST_F(XButtonControlsGuiTest, UserClickAndPressFireTheActionOnceEach)
{
    // The braces fill a ControlTemplate: class, kind, flags, identifier, text, then x, y, width
    // and height.
    auto* push =
        static_cast<QPushText*>(Bind(&XPushText::Bind, {Button, 1, 0, 1, "OK", 10, 10, 50, 14}));
    Show();
    ASSERT_TRUE(RunLoopUntil([&] { return NativeWindow(push)->IsShownOnScreen(); }));

    ClickOn(push);
    EXPECT_TRUE(WaitForActions(1, 1));
    EXPECT_EQ(g_actions[1], 1);
    // Press has to fire the action before it returns, as no loop runs between the call and the
    // check.
    push->Press();
    EXPECT_EQ(g_actions[1], 2);
}

TEST_F(XButtonControlsGuiTest, AutomaticCheckBoxTicksOnAClickAndOtherBoxesLeaveItToTheAction)
{
    struct Case
    {
        const char* name;
        std::uint8_t style;
        bool tickedAfterClick;
    };
    const Case cases[] = {{"Automatic", 3, true}, {"Manual", 2, false}};
    int y = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both cases use identifier 1200, so the count of the first must not leak into the second.
        g_actions.clear();
        auto* toggle = static_cast<QToggleText*>(
            Bind(&XToggleText::Bind, {Button, c.style, 0, 1200, "Smooth", 10, y, 60, 12}));
        y += 20;
        Show();
        ASSERT_TRUE(RunLoopUntil([&] { return NativeWindow(toggle)->IsShownOnScreen(); }));

        ClickOn(toggle);
        EXPECT_TRUE(WaitForActions(1200, 1));
        EXPECT_EQ(g_actions[1200], 1);
        EXPECT_EQ(toggle->IsChecked(), c.tickedAfterClick);
        // A press is a click.
        static_cast<XToggleText*>(toggle->GetPeer())->Press();
        // Holds for both kinds: the automatic box goes from ticked back to unticked, while the
        // manual box was not ticked by the click and stays so.
        EXPECT_FALSE(toggle->IsChecked());
        EXPECT_EQ(g_actions[1200], 2);
        // Set from code: no action.
        toggle->SetChecked(true);
        EXPECT_TRUE(static_cast<wxCheckBox*>(NativeWindow(toggle))->GetValue());
        EXPECT_EQ(g_actions[1200], 2);
        // Takes the control away before the next case binds the same identifier again.
        delete toggle;
    }
}

TEST_F(XButtonControlsGuiTest, RadioClickUnchecksOnlyTheRestOfItsGroup)
{
    // The first group is bound as 1601, 1600, 1602, so that binding order and identifier order
    // differ and the checks below can tell them apart.
    const ControlTemplate radios[] = {
        {Button, 9, ControlFlag::kGroup, 1601, "Area", 10, 10, 60, 10},
        {Button, 9, 0, 1600, "Height", 10, 25, 60, 10},
        {Button, 9, 0, 1602, "Width", 10, 40, 60, 10},
        {Button, 9, ControlFlag::kGroup, 1700, "Linear", 100, 10, 60, 10},
        {Button, 9, 0, 1701, "Log", 100, 25, 60, 10},
    };
    std::map<int, QRadioText*> bound;
    for (const ControlTemplate& radio : radios)
        bound[radio.id] = static_cast<QRadioText*>(Bind(&XRadioText::Bind, radio));
    // Reads the native radio buttons instead of the controls, which shows that the group's state
    // reached the widgets.
    auto nativeChecks = [&]
    {
        std::map<int, bool> checks;
        for (const auto& [id, radio] : bound)
            checks[id] = static_cast<wxRadioButton*>(NativeWindow(radio))->GetValue();
        return checks;
    };
    Show();
    EXPECT_NE(bound[1600]->GetGroup(), bound[1700]->GetGroup());
    // Each group starts with its lowest identifier checked: 1600, although 1601 was bound first,
    // and 1700.
    EXPECT_EQ(nativeChecks(),
              (std::map<int, bool>{
                  {1600, true}, {1601, false}, {1602, false}, {1700, true}, {1701, false}}));
    ASSERT_TRUE(RunLoopUntil([&] { return NativeWindow(bound[1602])->IsShownOnScreen(); }));

    ClickOn(bound[1602]);
    EXPECT_TRUE(WaitForActions(1602, 1));
    // Comparing the whole map also proves that the radio losing its check fired no action.
    EXPECT_EQ(g_actions, (std::map<int, int>{{1602, 1}}));
    EXPECT_EQ(nativeChecks(),
              (std::map<int, bool>{
                  {1600, false}, {1601, false}, {1602, true}, {1700, true}, {1701, false}}));
    // Asking for any radio's value gives the identifier of the checked one in its group: 1600
    // answers 1602, and 1701 answers 1700.
    EXPECT_EQ(supervisor.GetControlValue(1600), 1602);
    EXPECT_EQ(supervisor.GetControlValue(1701), 1700);

    // A click on the checked radio is a click too.
    ClickOn(bound[1602]);
    EXPECT_TRUE(WaitForActions(1602, 2));
    EXPECT_EQ(g_actions, (std::map<int, int>{{1602, 2}}));
    EXPECT_TRUE(bound[1602]->IsChecked());

    // The index counts within the group by identifier, so 0 means 1600 and not the first bound
    // 1601, and 1602 loses its check.
    bound[1601]->SetCheckedIndex(0, false);
    EXPECT_TRUE(bound[1600]->IsChecked());
    EXPECT_FALSE(bound[1602]->IsChecked());
}

TEST_F(XButtonControlsGuiTest, ColourPickerShowsTheColourSetAndReportsTheUsersChoice)
{
    auto* picker = static_cast<QColorPicker*>(
        Bind(&XColorPicker::Bind, {Button, 0, 0, 1500, "ColorPicker1", 10, 10, 40, 14}));
    Show();
    picker->SetColor(QColor(10, 20, 30, 1));
    // The fourth component is not kept: 1 goes in and 0 comes back.
    EXPECT_EQ(picker->GetColor(), QColor(10, 20, 30, 0));
    auto* native = static_cast<wxColourPickerCtrl*>(NativeWindow(picker));
    EXPECT_EQ(native->GetColour(), wxColour(10, 20, 30));
    // Setting the colour from code fires no action. This must come before g_actions[1500] is read,
    // which would insert an entry.
    EXPECT_TRUE(g_actions.empty());

    // What the picker sends when the user accepts a colour in its dialog.
    native->SetColour(wxColour(200, 0, 100));
    // The event is processed directly, so its handler has run when the call returns and no wait is
    // needed.
    wxColourPickerEvent chosen(native, native->GetId(), native->GetColour());
    (void)native->ProcessWindowEvent(chosen);
    EXPECT_EQ(g_actions[1500], 1);
    EXPECT_EQ(picker->GetColor(), QColor(200, 0, 100));
}

TEST_F(XButtonControlsGuiTest, CaptionsShowPixmapsTextsAndAnchors)
{
    // The leading codes in the text name anchors: R and B for right and bottom, L for left.
    auto* bitmap = static_cast<QCaption*>(
        Bind(&XCaption::Bind, {Static, 14, 0, 1300, ":R:B", 10, 10, 40, 40}));
    auto* text = static_cast<QCaption*>(
        Bind(&XCaption::Bind, {Static, 0, 0, 1301, ":R:B Total", 10, 60, 80, 10}));
    auto* group = Bind(&XGroupingCaption::Bind, {Button, 7, 0, 1302, ":L:R Mass", 5, 5, 90, 90});

    QPixmap pixmap;
    ASSERT_TRUE(pixmap.Create(3, 2, DibRowWidth(3)));
    bitmap->ShowPixmap(pixmap);
    auto* native = static_cast<wxStaticBitmap*>(NativeWindow(bitmap));
    EXPECT_EQ(native->GetBitmap().GetSize(), wxSize(3, 2));
    bitmap->ShowPixmap(QPixmap());
    // An empty pixmap leaves the previous 3x2 image in place.
    EXPECT_EQ(native->GetBitmap().GetSize(), wxSize(3, 2));

    // An image gets no anchors from its text; the texts do.
    EXPECT_FALSE(bitmap->GetAnchors().right);
    EXPECT_TRUE(text->GetAnchors().right && text->GetAnchors().bottom);
    EXPECT_TRUE(group->GetAnchors().left && group->GetAnchors().right);

    text->SetTextAndRefresh(NStr("12 peaks"));
    EXPECT_EQ(NativeWindow(text)->GetLabel(), "12 peaks");
    // The resource fixes the size, whatever the text.
    EXPECT_EQ(NativeWindow(text)->GetSize(),
              context.PixelRect({Static, 0, 0, 0, "", 0, 0, 80, 10}).GetSize());
}

TEST_F(XButtonControlsGuiTest, ControlAndNativeWindowGoTogether)
{
    QControl* push = Bind(&XPushText::Bind, {Button, 0, 0, 1, "OK", 10, 10, 50, 14});
    Bind(&XRadioText::Bind, {Button, 9, ControlFlag::kGroup, 1600, "A", 10, 30, 50, 10});
    Bind(&XCaption::Bind, {Static, 0, 0, 1001, "", 10, 50, 50, 10});
    // Counted after all three controls are bound, so deleting one control must lower it by exactly
    // one.
    const std::size_t windows = panel->GetChildren().size();
    delete push;
    EXPECT_EQ(panel->GetChildren().size(), windows - 1);

    // The native windows going first take their controls with them.
    panel->Destroy();
    // Destroying a child window deletes it and its children at once, so no loop has to run first.
    // The panel pointer must not be used after this.
    EXPECT_EQ(supervisor.GetControlCount(), 0);
}

TEST_F(XButtonControlsGuiTest, DrawCallbackPaintsTheButtonThatStillClicks)
{
    struct Case
    {
        const char* name;
        ControlTemplate control;
        ButtonDrawCallback callback;
        bool red;
        bool checkedAfterClick;
    };
    const Case cases[] = {
        {"CheckBoxPaintedRed",
         {Button, 3, 0, 1200, "Smooth", 10, 10, 60, 12},
         &PaintRed,
         true,
         true},
        {"PushButtonLeftToTheRenderer",
         {Button, 0, 0, 1201, "Apply", 10, 40, 60, 14},
         &DeclineToPaint,
         false,
         false},
    };
    Show();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_paints = 0;
        // Kind 3 is bound as a check box and the other case, kind 0, as a push button.
        QControl* control =
            Bind(c.control.kind == 3 ? &XToggleText::Bind : &XPushText::Bind, c.control);
        auto* peer = static_cast<XToolTipButton*>(control->GetPeer());
        peer->SetDrawCallback(c.callback);
        wxWindow* drawn = NativeWindow(control);
        // Setting a callback is enough to make the button owner-drawn, even if that callback then
        // declines to paint.
        EXPECT_TRUE(peer->IsOwnerDrawn());
        // The callback running does not mean its pixels are on the display yet, hence the second
        // wait for the colour.
        EXPECT_TRUE(RunLoopUntil([] { return g_paints > 0; }));
        (void)RunLoopUntil([&] { return (CentrePixel(drawn) == wxColour(255, 0, 0)) == c.red; });
        EXPECT_EQ(CentrePixel(drawn) == wxColour(255, 0, 0), c.red);

        ClickOn(control);
        EXPECT_TRUE(WaitForActions(c.control.id, 1));
        EXPECT_EQ(g_actions[c.control.id], 1);
        // An owner-drawn check box still ticks on the click, while the push button has no check to
        // gain.
        EXPECT_EQ(peer->IsChecked(), c.checkedAfterClick);
    }
}
} // namespace
