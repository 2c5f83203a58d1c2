/*
 * Checks that list, combo, edit and rich edit controls stay in step with the wx widgets behind
 * them, in both directions. A test binds templates through peer classes under one active
 * supervisor, then either calls the Q control and reads the widget, or changes the widget as a
 * user would and reads what the callbacks recorded. The records are globals because the callbacks
 * are plain functions, so the fixture clears them before each test. Delayed actions come from the
 * event loop, which a test has to run before it can expect them.
 */
#include "native/XBindContext.h"
#include "native/XEditField.h"
#include "native/XPopUpList.h"
#include "native/XRichEditCtrl.h"
#include "native/XScrollList.h"
#include "native/XTextEdit.h"

#include "GuiLoop.h"
#include "base/NString.h"
#include "ui/QApplication.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QEditField.h"
#include "ui/QPopUpList.h"
#include "ui/QRichEditCtrl.h"
#include "ui/QScrollList.h"
#include "ui/QTextEdit.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
/// What the controls' callbacks saw, in order: "action 1500", "delayed 1300", ...
std::vector<std::string> g_calls;
/// The double-click flag of a list as its action saw it.
bool g_sawDoubleClick = false;

void RecordAction(QControlsSupervisor* /*supervisor*/, QControl* control)
{
    g_calls.push_back("action " + std::to_string(control->GetIdentifier()));
    if (control->GetKind() == QControl::kScrollList)
    {
        // The flag is copied out before it is cleared: a test looks only after the action has
        // returned, when the list's own flag is already false.
        auto* list = control->AsScrollList();
        g_sawDoubleClick = list->WasDoubleClicked();
        list->SetDoubleClicked(false);
    }
}

void RecordDelayed(QControlsSupervisor* /*supervisor*/, QControl* control)
{
    g_calls.push_back("delayed " + std::to_string(control->GetIdentifier()));
}

// End-of-edit calls have a callback of their own and leave no entry in g_calls, so they are
// counted here.
int g_endsOfEdit = 0;

void CountEndOfEdit(QControlsSupervisor* /*supervisor*/, QEditField* /*field*/)
{
    ++g_endsOfEdit;
}

// Only class, kind, flags and identifier vary between the tests; the text and the four numbers
// after it are the same for each control.
ControlTemplate Template(ControlClass controlClass, std::uint8_t kind, std::uint32_t flags, int id)
{
    return ControlTemplate{controlClass, kind, flags, id, "", 10, 10, 120, 60};
}

/// A shown frame whose panel takes the bound controls of an active supervisor; every control
/// records its actions and delayed actions.
class XListControlsGuiTest : public ::testing::Test
{
protected:
    XListControlsGuiTest() : frame(new wxFrame(nullptr, wxID_ANY, "Controls"))
    {
        g_calls.clear();
        g_sawDoubleClick = false;
        g_endsOfEdit = 0;
        // The frame owns the panel and deletes it with itself; the context only points to it.
        context.parent = new wxPanel(frame);
        context.supervisor = &supervisor;
        frame->Show();
        supervisor.SetActive(true);
    }
    // The wx controls go with the frame, and their Q controls with them.
    ~XListControlsGuiTest() override { delete frame; }

    // The callbacks are set after Peer::Bind returns, so whatever the binding itself changes in
    // the new control cannot reach g_calls.
    template <class Peer> QControl* Bind(const ControlTemplate& control, double delay = 1.0)
    {
        QControl* bound = Peer::Bind(context, control);
        bound->SetActionCallback(&RecordAction);
        bound->SetDelayedCallback(&RecordDelayed, delay);
        return bound;
    }

    // The cast is unchecked: Peer has to be the class the control was bound with. It also decides
    // the type of the widget returned.
    template <class Peer> static auto* WidgetOf(QControl* control)
    {
        return static_cast<Peer*>(control->GetPeer())->GetWidget();
    }

    QApplication application; // runs the delayed calls at idle time
    // Declared after the application and destroyed before it. Both outlive the frame, which the
    // destructor's body deletes, so controls that go with their widgets still find their
    // supervisor.
    QControlsSupervisor supervisor;
    wxFrame* frame; // deleted by the fixture
    XBindContext context;
};

using Calls = std::vector<std::string>;

TEST_F(XListControlsGuiTest, ScrollListEntriesAndSelectionThroughTheListBox)
{
    QScrollList* single =
        Bind<XScrollList>(Template(ControlClass::ListBox, 0, 0, 1500))->AsScrollList();
    QScrollList* multiple =
        Bind<XScrollList>(Template(ControlClass::ListBox, 0, ControlFlag::kExtendedSel, 1501))
            ->AsScrollList();
    EXPECT_FALSE(single->IsMultipleSelection());
    EXPECT_TRUE(multiple->IsMultipleSelection());

    for (QScrollList* list : {single, multiple})
    {
        for (const char* text : {"a", "b", "c"})
            list->InsertItem(text, -1);
        // Index 7 is past the end of three entries, so the text is appended and lands at index 3.
        list->InsertItem("x", 7);
    }
    wxListBox* box = WidgetOf<XScrollList>(single);
    ASSERT_EQ(box->GetCount(), 4u);
    EXPECT_EQ(box->GetString(3), "x");
    EXPECT_EQ(single->FindItem("x"), 3);

    single->SetSelected(1, true);
    // Deselecting entry 2 also drops the selection of entry 1, so the single list ends with
    // nothing selected and the search from -1 finds no entry.
    single->SetSelected(2, false);
    EXPECT_EQ(box->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(single->GetNextSelected(-1), -1);

    multiple->SetSelected(1, true);
    multiple->SetSelected(3, true);
    // The search starts after the given index. With 1 and 3 selected, -1 gives 1, 1 gives 3, and 3
    // gives -1 for the end.
    EXPECT_EQ(multiple->GetNextSelected(-1), 1);
    EXPECT_EQ(multiple->GetNextSelected(1), 3);
    EXPECT_EQ(multiple->GetNextSelected(3), -1);
    wxArrayInt selections;
    EXPECT_EQ(WidgetOf<XScrollList>(multiple)->GetSelections(selections), 2);

    // Running the loop gives an action posted for later the chance to show up; selecting from code
    // must record none.
    RunLoopFor(50ms);
    EXPECT_EQ(g_calls, Calls{});
}

TEST_F(XListControlsGuiTest, PopUpListKeepsItsSelectionForAnIndexPastTheEnd)
{
    // One pass for each widget style. With flags 0 the text can also be typed, which the combo
    // test further down relies on.
    for (const std::uint32_t flags : {ControlFlag::kDropDownList, std::uint32_t{0}})
    {
        SCOPED_TRACE(flags);
        QPopUpList* list =
            Bind<XPopUpList>(Template(ControlClass::ComboBox, 0, flags, 1400))->AsPopUpList();
        for (const char* text : {"a", "b", "c"})
            list->InsertItem(text, -1);
        list->SetSelection(1);
        // Only indices 0 to 2 exist, so 5 changes nothing, and control and widget both stay at 1.
        list->SetSelection(5);
        EXPECT_EQ(list->GetSelection(), 1);
        EXPECT_EQ(WidgetOf<XPopUpList>(list)->GetSelection(), 1);

        // A drop-down list can show only one of its entries, so the text is one of them and the
        // check fits both styles.
        list->SetText("c");
        NString text;
        list->GetText(text);
        EXPECT_STREQ(text.GetText(), "c");
        // The next pass binds identifier 1400 to the same supervisor, so this control has to be
        // gone by then.
        delete list;
    }
    RunLoopFor(50ms);
    EXPECT_EQ(g_calls, Calls{});
}

TEST_F(XListControlsGuiTest, UserSelectionFiresAndDoubleClickSetsTheFlagFirst)
{
    QControl* list = Bind<XScrollList>(Template(ControlClass::ListBox, 0, 0, 1500));
    list->AsScrollList()->InsertItem("a", -1);
    wxListBox* box = WidgetOf<XScrollList>(list);

    // wx sends no event for a selection made from code, so the user's click is built by hand.
    // ProcessWindowEvent runs the handlers before it returns, and no loop is needed.
    wxCommandEvent select(wxEVT_LISTBOX, box->GetId());
    select.SetEventObject(box);
    select.SetInt(0);
    (void)box->ProcessWindowEvent(select);
    EXPECT_EQ(g_calls, Calls{"action 1500"});
    EXPECT_FALSE(g_sawDoubleClick);

    wxCommandEvent twice(wxEVT_LISTBOX_DCLICK, box->GetId());
    twice.SetEventObject(box);
    twice.SetInt(0);
    (void)box->ProcessWindowEvent(twice);
    // The outer parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(g_calls, (Calls{"action 1500", "action 1500"}));
    EXPECT_TRUE(g_sawDoubleClick);
}

TEST_F(XListControlsGuiTest, EditFieldFiresOnceWithTheDelayedFlagAfterTheLastEdit)
{
    QControl* field = Bind<XEditField>(Template(ControlClass::Edit, 0, 0, 1300), 0.5);
    wxTextCtrl* edit = WidgetOf<XEditField>(field);

    for (const char* typed : {"1", "12", "123"})
    {
        edit->SetValue(typed); // as the user's typing, reported by the control
        RunLoopFor(30ms);
    }
    // The edits and their pauses take about 90 ms, which is shorter than the delay: the field is
    // pending but has not fired.
    EXPECT_EQ(g_calls, Calls{});
    EXPECT_EQ(QControl::GetPendingEdit(), field);

    EXPECT_TRUE(RunLoopUntil([] { return !g_calls.empty(); }));
    // The loop goes on after the first call so that a further one, such as one for each edit,
    // would be noticed.
    RunLoopFor(100ms);
    EXPECT_EQ(g_calls, Calls{"delayed 1300"});
    EXPECT_EQ(QControl::GetPendingEdit(), nullptr);
}

TEST_F(XListControlsGuiTest, EditingASecondFieldFiresTheFirstAtOnce)
{
    QControl* first = Bind<XEditField>(Template(ControlClass::Edit, 0, 0, 1300), 30.0);
    QControl* second = Bind<XEditField>(Template(ControlClass::Edit, 0, 0, 1301), 30.0);

    WidgetOf<XEditField>(first)->SetValue("5");
    EXPECT_EQ(g_calls, Calls{});
    // There is one pending control at a time, so this edit fires the first field inside SetValue.
    // The loop never runs here, which rules out the delay as the cause.
    WidgetOf<XEditField>(second)->SetValue("6");
    EXPECT_EQ(g_calls, Calls{"delayed 1300"});
    EXPECT_EQ(QControl::GetPendingEdit(), second);
}

TEST_F(XListControlsGuiTest, LeavingAnEditFieldFiresItsActionAtOnce)
{
    QControl* field = Bind<XEditField>(Template(ControlClass::Edit, 0, 0, 1300));
    wxTextCtrl* edit = WidgetOf<XEditField>(field);

    // The text was not touched, so the action comes from losing the focus alone, and through the
    // action callback, not the delayed one.
    wxFocusEvent leave(wxEVT_KILL_FOCUS, edit->GetId());
    leave.SetEventObject(edit);
    (void)edit->ProcessWindowEvent(leave);
    EXPECT_EQ(g_calls, Calls{"action 1300"});
}

TEST_F(XListControlsGuiTest, FieldHoldingTheCaptureEndsOnEnterOrAClickOutside)
{
    QEditField* field = Bind<XEditField>(Template(ControlClass::Edit, 0, 0, 1300))->AsEditField();
    field->SetEndOfEditCallback(&CountEndOfEdit);
    wxTextCtrl* edit = WidgetOf<XEditField>(field);
    const auto send = [edit](wxEvent& event)
    {
        event.SetEventObject(edit);
        (void)edit->ProcessWindowEvent(event);
    };
    // Positions are relative to the edit: x = -5 lies outside it and (2, 2) inside.
    const auto mouse = [&send](wxEventType type, wxPoint position)
    {
        wxMouseEvent event(type);
        event.SetPosition(position);
        send(event);
    };
    wxKeyEvent enter(wxEVT_KEY_DOWN);
    enter.m_keyCode = WXK_RETURN;

    send(enter); // without the capture Enter is an ordinary key
    mouse(wxEVT_LEFT_DOWN, wxPoint(-5, 300));
    // A callback posted for later would be counted too, so zero means that neither event ended the
    // edit.
    RunLoopFor(50ms);
    EXPECT_EQ(g_endsOfEdit, 0);

    // The capture is all that changes before the same Enter is sent again, and now it ends the
    // edit.
    edit->CaptureMouse();
    send(enter);
    EXPECT_TRUE(RunLoopUntil([] { return g_endsOfEdit == 1; }));

    // A click inside leaves the count at 1; the one outside that follows raises it to 2.
    mouse(wxEVT_LEFT_DOWN, wxPoint(2, 2));
    RunLoopFor(50ms);
    EXPECT_EQ(g_endsOfEdit, 1);
    mouse(wxEVT_LEFT_DOWN, wxPoint(-5, 300));
    EXPECT_TRUE(RunLoopUntil([] { return g_endsOfEdit == 2; }));

    edit->ReleaseMouse(); // as the native edit does when the button comes up
    mouse(wxEVT_LEFT_UP, wxPoint(-5, 300));
    // The field takes the capture back after the button comes up, so it can still notice the next
    // click outside.
    EXPECT_TRUE(edit->HasCapture());
    // wx asserts when a window is destroyed while it holds the capture, and also when a capture
    // not held is released, hence the test before the release.
    if (edit->HasCapture())
        edit->ReleaseMouse();
}

TEST_F(XListControlsGuiTest, TypingInTheComboMakesItPendingAndPickingFires)
{
    QControl* list = Bind<XPopUpList>(Template(ControlClass::ComboBox, 0, 0, 1400), 30.0);
    list->AsPopUpList()->InsertItem("a", -1);
    // Valid because flags 0 bind an editable combo box; the cast itself checks nothing.
    auto* combo = static_cast<wxComboBox*>(WidgetOf<XPopUpList>(list));

    combo->SetValue("typed");
    EXPECT_EQ(QControl::GetPendingEdit(), list);
    EXPECT_EQ(g_calls, Calls{});

    wxCommandEvent pick(wxEVT_COMBOBOX, combo->GetId());
    pick.SetEventObject(combo);
    pick.SetInt(0);
    (void)combo->ProcessWindowEvent(pick);
    // Picking fires at once as a plain action. The typed text, still waiting for its delay, adds
    // no entry of its own.
    EXPECT_EQ(g_calls, Calls{"action 1400"});
}

TEST_F(XListControlsGuiTest, TextEditFiresAtEveryChangeByTheUser)
{
    // Kind 4 goes with XTextEdit and kind 0 with XEditField in these tests; the control class is
    // Edit for both.
    QControl* edit = Bind<XTextEdit>(Template(ControlClass::Edit, 4, 0, 1700));
    WidgetOf<XTextEdit>(edit)->SetValue("first\nline");
    EXPECT_EQ(g_calls, Calls{"action 1700"});
    EXPECT_EQ(QControl::GetPendingEdit(), nullptr);
}

TEST_F(XListControlsGuiTest, TextEditShowsLineFeedsAndGivesThemBack)
{
    QTextEdit* edit = Bind<XTextEdit>(Template(ControlClass::Edit, 4, 0, 1700))->AsTextEdit();
    wxTextCtrl* text = WidgetOf<XTextEdit>(edit);
    // The CR LF pair becomes a single line feed, so three lines are shown and the text read back
    // has no carriage return.
    edit->SetText("a\nb\r\nc");
    EXPECT_EQ(text->GetValue(), "a\nb\nc");
    EXPECT_EQ(text->GetNumberOfLines(), 3);

    NString out;
    edit->GetText(out);
    EXPECT_STREQ(out.GetText(), "a\nb\nc");

    // Equal ends are a caret and no selection. The range 0 to 3 covers "a", the line feed and "b",
    // so a line break counts as one character.
    text->SetSelection(2, 2);
    EXPECT_FALSE(edit->HasSelection());
    text->SetSelection(0, 3);
    ASSERT_TRUE(edit->GetSelectedText(out));
    EXPECT_STREQ(out.GetText(), "a\nb");
    // The width has to be a whole number of characters, which leaves no remainder.
    EXPECT_EQ(edit->GetSize().x % text->GetCharWidth(), 0);
}

TEST_F(XListControlsGuiTest, TextEditKeepsLongTextsWhole)
{
    QTextEdit* edit = Bind<XTextEdit>(Template(ControlClass::Edit, 4, 0, 1700))->AsTextEdit();
    wxTextCtrl* text = WidgetOf<XTextEdit>(edit);
    std::string longText;
    for (int line = 0; line < 1000; ++line)
        longText += std::string(69, 'a') + "\n"; // 70000 characters
    // 70,000 characters are more than a 16-bit length can count (65,535).
    edit->SetText(longText.c_str());
    NString out;
    edit->GetText(out);
    EXPECT_EQ(std::string(out.GetText(), std::size_t(out.GetLength())), longText);

    text->SetValue(wxString(longText + "b")); // as if pasted by the user
    edit->GetText(out);
    EXPECT_EQ(out.GetLength(), 70001);
    // The single entry belongs to SetValue, which counts as the user's change; SetText before it
    // recorded nothing.
    EXPECT_EQ(g_calls, Calls{"action 1700"});
}

TEST_F(XListControlsGuiTest, TextSetFromCodeFiresNothing)
{
    QEditField* field =
        Bind<XEditField>(Template(ControlClass::Edit, 0, 0, 1300), 0.05)->AsEditField();
    QTextEdit* edit = Bind<XTextEdit>(Template(ControlClass::Edit, 4, 0, 1700), 0.05)->AsTextEdit();
    QPopUpList* combo =
        Bind<XPopUpList>(Template(ControlClass::ComboBox, 0, 0, 1400), 0.05)->AsPopUpList();
    QScrollList* list =
        Bind<XScrollList>(Template(ControlClass::ListBox, 0, 0, 1500), 0.05)->AsScrollList();

    // Each of these calls changes a widget that reports user input through events, so the controls
    // must tell their own changes from the user's. The short delays let a delayed action started
    // here run out during the loop below.
    field->SetText("12");
    edit->SetText("one\ntwo");
    combo->InsertItem("a", -1);
    combo->SetText("b");
    combo->SetSelection(0);
    combo->Clear();
    list->InsertItem("a", -1);
    list->SetSelected(0, true);
    list->DeleteItem(0);

    EXPECT_EQ(QControl::GetPendingEdit(), nullptr);
    RunLoopFor(200ms);
    EXPECT_EQ(g_calls, Calls{});
}

TEST_F(XListControlsGuiTest, ControlAndWidgetGoTogetherWhicheverGoesFirst)
{
    QControl* list = Bind<XScrollList>(Template(ControlClass::ListBox, 0, 0, 1500));
    QControl* edit = Bind<XRichEditCtrl>(Template(ControlClass::RichEdit, 0, 0, 1600));
    ASSERT_EQ(context.parent->GetChildren().GetCount(), 2u);

    // Deleting the control takes its widget out of the panel and its identifier out of the
    // supervisor.
    delete list;
    EXPECT_EQ(context.parent->GetChildren().GetCount(), 1u);
    EXPECT_EQ(supervisor.FindControl(1500), nullptr);

    QControl::Kind kind = QControl::Kind(edit->GetKind());
    EXPECT_EQ(kind, QControl::kRichEdit);
    // The other direction: the widget's end deletes the control, so edit dangles from here on and
    // its kind had to be read before.
    delete WidgetOf<XRichEditCtrl>(edit);
    EXPECT_EQ(supervisor.GetControlCount(), 0);
}
} // namespace
