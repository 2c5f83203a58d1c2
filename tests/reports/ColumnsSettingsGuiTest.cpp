/*
 * Drives the column settings of reports through real windows: the dialog, its template commands,
 * the action recorded on acceptance and the replay of that action from a script. The fixture gives
 * each test a temporary home folder, fresh preferences and an empty undo list. Where a dialog runs
 * inside the call under test, its steps are queued in a DialogSteps object before the call. The
 * report, stored templates, message boxes and undo list are checked once the call returns.
 */
#include "reports/ColumnsSettingsDlg.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "MessageRecorder.h"
#include "TempFolder.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/ReportAssertion.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NParameter.h"
#include "command/NUndoList.h"
#include "native/XTableControl.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "reports/NTableReport.h"
#include "reports/NTextReport.h"
#include "reports/ReportSettings.h"
#include "sheets/Sheet.h"
#include "ui/CtrlCheckSelector.h"
#include "ui/NDialogSelector.h"
#include "ui/NTable.h"
#include "ui/QEditField.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"
#include "ui/QTableControl.h"
#include "ui/QToolBar.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/grid.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The column settings of a table report: the dialog, its templates, the recorded run and its
// replay without a dialog.
namespace
{
/// Three text columns, "Gamma" hidden, two rows.
class ThreeColumns : public NTable
{
public:
    // With false the model still has two rows but no columns, the case in which the settings must
    // refuse to open.
    explicit ThreeColumns(bool withColumns)
    {
        if (!withColumns)
            return;
        m_columns.emplace_back(4, true, NStr("Alpha"));
        m_columns.emplace_back(5, true, NStr("Beta"));
        m_columns.emplace_back(6, false, NStr("Gamma"));
    }
    NString GetName() const override { return NString("Three"); }
    void GetObjects(const std::vector<int>&, GelObjects&) override {}
    int GetRowCount() const override { return 2; }
    void GetItemValue(int row, int column, ItemValue& out) override { out.SetInt(row * 10 + column); }
};

/// A table report of a report type.
class TypedReport : public NTableReport
{
public:
    // The base class takes ownership of the table model. The type selects the set of templates the
    // report works with, and a test passes -1 for a report without one.
    TypedReport(int type, bool withColumns)
        : NTableReport(nullptr, NStr("Samples"), std::make_unique<ThreeColumns>(withColumns)),
          m_type(type)
    {
    }
    int GetReportType() const override { return m_type; }
    NString GetReportName() const override { return NString("Sample Table"); }

private:
    int m_type;
};

/// "Set Report Columns" as the program registers it.
class SetColumnsCommand : public NCmd
{
public:
    SetColumnsCommand() : NCmd(NStr("Set Report Columns"), 2, 128, 15, -1, -1, true) {}
    int GetId() const override { return kSetReportColumnsCommand; }
    // The context is not used; the window and the columns are taken from the script being
    // replayed.
    bool Execute(CommandContext&) override { return SetReportColumnsFromScript(); }
};

// Carries the text of a failed assertion out of RunScript as an exception, so that a test can
// catch and compare it.
struct Raised : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

constexpr int kAnnotationType = 3;

class ColumnsSettingsGui : public ::testing::Test
{
protected:
    ColumnsSettingsGui()
    {
        const char* home = std::getenv("HOME");
        // Copied at once, because the setenv call that follows may invalidate the pointer from
        // getenv. The null check matters because a std::string must not be built from a null
        // pointer.
        m_savedHome = home != nullptr ? home : "";
        (void)setenv("HOME", m_home.Path().c_str(), 1);
        // Created only after HOME points to the temporary folder, so that whatever the preferences
        // look up under HOME is looked up there and not in the user's own folder.
        application = std::make_unique<ApplicationPreferences>();
        preferences = std::make_unique<NUserPreferences>(*application);
        Sheet::SetUserPreferences(preferences.get());
        // No default sets are installed here: an empty "Current" would hide every column.
        preferences->templates.RemoveColumnsTemplate(kAnnotationType, NStr("Current"));
        NUndoList::GetGlobal().Clear();
    }
    ~ColumnsSettingsGui() override
    {
        // The list holds plain pointers and nothing here deletes the reports; they are closed, and
        // the loop then runs briefly so that events left by the closing are handled while the
        // preferences and the command still exist.
        for (TypedReport* report : m_reports)
            report->CloseWindow();
        RunLoopFor(std::chrono::milliseconds(20));
        // The undo list is global, and a recorded action points to the command member of this
        // fixture. Left in the list, it would refer to a destroyed command in the next test.
        NUndoList::GetGlobal().Clear();
        // The sheets were given a raw pointer, which would dangle once the preferences member is
        // destroyed.
        Sheet::SetUserPreferences(nullptr);
        (void)setenv("HOME", m_savedHome.c_str(), 1);
    }

    // Returns only after the queued refresh is done or the wait has failed, so that tests read the
    // columns of a finished report. The report is also remembered for the destructor to close.
    TypedReport& Open(int type, bool withColumns = true)
    {
        auto* report = new TypedReport(type, withColumns);
        m_reports.push_back(report);
        report->Show();
        EXPECT_TRUE(RunLoopUntil([report] { return !report->IsRefreshQueued(); }));
        return *report;
    }

    // Lists the captions in the report's order and marks a hidden column with a trailing minus, so
    // a hidden "Gamma" reads "Gamma-". One comparison then covers both order and visibility.
    static std::vector<std::string> Shown(TypedReport& report)
    {
        std::vector<std::string> out;
        for (const NColumn& column : report.GetAllColumns())
            out.push_back(Text(column.caption) + (column.visible ? "" : "-"));
        return out;
    }

    // Uses the same form as Shown, so that the columns of a dialog or a template can be compared
    // directly with those of a report.
    static std::vector<std::string> Captions(const NColumnArray& columns)
    {
        std::vector<std::string> out;
        for (const NColumn& column : columns)
            out.push_back(Text(column.caption) + (column.visible ? "" : "-"));
        return out;
    }

    // Gives null if the type has no template of that name, which the tests use to prove that
    // cancelling stored nothing.
    const NColumnArray* Stored(int type, const char* name)
    {
        return preferences->templates.GetReportPreferences(type)->Get(NStr(name));
    }

    /// Moves row from to the top of the running column dialog, as a drag does.
    static void MoveToTop(QDialog& dialog, int from)
    {
        // The cast to a reference throws std::bad_cast if some other dialog is running, instead of
        // going on with a wrong window.
        auto& columns = dynamic_cast<ColumnsSettingsDlg&>(dialog);
        auto* table =
            static_cast<XTableControl*>(columns.GetSelector().GetTable()->GetTablePeer());
        wxGrid* grid = table->GetGrid();
        // The grid sends this event before the row moves, so the same order is kept here: first
        // the event, then the new position, then the pending events, in which a handler that put
        // off reading the row order finds the new one.
        wxGridEvent moved(grid->GetId(), wxEVT_GRID_ROW_MOVE, grid, from, -1);
        (void)grid->ProcessWindowEvent(moved);
        grid->SetRowPos(from, 0);
        wxTheApp->ProcessPendingEvents();
    }

    /// The command sent to the running dialog once this step has returned, so that the dialogs
    /// it opens get steps of their own.
    static void SendLater(QDialog& dialog, int number)
    {
        // The number is copied but the dialog is held by reference, so the dialog must still exist
        // when the event loop makes this call.
        wxTheApp->CallAfter(
            [&dialog, number]
            {
                QMessage message(number);
                (void)dialog.DoCommand(message);
            });
    }

    ShownApplication shown;
    MessageRecorder boxes; // answers the first button
    SetColumnsCommand command;
    // Declared before the preferences, which are built on it, so that it is destroyed after them.
    std::unique_ptr<ApplicationPreferences> application;
    std::unique_ptr<NUserPreferences> preferences;

private:
    TempFolder m_home;
    std::string m_savedHome;
    std::vector<TypedReport*> m_reports;
};

TEST_F(ColumnsSettingsGui, ReportsWithoutColumnSettingsShowNoDialogAndFail)
{
    const struct
    {
        const char* name;
        int type;
        bool withColumns;
    } cases[] = {{"no report type", -1, true}, {"empty table", kAnnotationType, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TypedReport& report = Open(c.type, c.withColumns);
        // With no steps queued, a dialog that did open would have to be cancelled, and HadToCancel
        // would report it. The wait after the call leaves time for one that comes up late.
        DialogSteps steps({});
        EXPECT_FALSE(RunColumnsSettings(report, true));
        RunLoopFor(std::chrono::milliseconds(80));
        EXPECT_FALSE(steps.HadToCancel()) << "no dialog";
        EXPECT_EQ(NUndoList::GetGlobal().GetLast(), nullptr);
    }
}

// The "Settings..." button: the dialog lists the columns in their order with their visibility;
// the reordered list is applied, stored as "Current" and recorded. Replayed, it applies the
// same columns without a dialog; cancelling changes nothing.
TEST_F(ColumnsSettingsGui, SettingsButtonAppliesStoresRecordsAndReplaysWithoutDialog)
{
    TypedReport& report = Open(kAnnotationType);
    ASSERT_EQ(Shown(report), (std::vector<std::string>{"Alpha", "Beta", "Gamma-"}));

    std::string title;
    std::vector<std::string> listed;
    {
        // The inner block ends these steps before the next DialogSteps object is made, so the two
        // do not overlap.
        DialogSteps cancel({[&](QDialog& dialog) { dialog.EndDialog(QDialog::kCancelled); }});
        QMessage settings(NTableReport::kSettingsCommand);
        // True although the dialog is cancelled: the result says that the command was handled, not
        // that the columns changed.
        ASSERT_TRUE(report.DoCommand(settings));
        EXPECT_EQ(cancel.GetDone(), 1u);
    }
    EXPECT_EQ(Stored(kAnnotationType, "Current"), nullptr) << "cancel stores nothing";
    EXPECT_EQ(Shown(report), (std::vector<std::string>{"Alpha", "Beta", "Gamma-"}));

    // The first step reads the title and the columns before it moves a row, so "listed" holds what
    // the dialog opened with. The second step clicks the button that accepts.
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           NString text;
                           dialog.GetTitle(text);
                           title = Text(text);
                           NColumnArray columns;
                           dynamic_cast<ColumnsSettingsDlg&>(dialog).GetColumns(columns);
                           listed = Captions(columns);
                           MoveToTop(dialog, 2);
                       },
                       [&](QDialog& dialog) { dialog.GetPushText(1)->Click(); }});
    QMessage settings(NTableReport::kSettingsCommand);
    ASSERT_TRUE(report.DoCommand(settings));
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(title, "Set columns visibility for Sample Table");
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha", "Beta", "Gamma-"}));
    // Row 2, "Gamma", went to the top and the others moved down. It is still hidden, as moving a
    // row must not change its visibility.
    const std::vector<std::string> chosen = {"Gamma-", "Alpha", "Beta"};
    EXPECT_EQ(Shown(report), chosen);
    ASSERT_NE(Stored(kAnnotationType, "Current"), nullptr);
    EXPECT_EQ(Captions(*Stored(kAnnotationType, "Current")), chosen);

    NAction* recorded = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->GetCommand(), &command);
    // The action is kept in the list although it cannot be undone. Its use here is the XML it
    // writes, which is replayed below.
    EXPECT_FALSE(recorded->IsUndoable());
    NOutputXML out(NTagName(NStr("Script")));
    recorded->WriteXML(out);
    NBigString script;
    ASSERT_TRUE(out.WriteToString(script));
    const std::string xml(script.GetText(), std::size_t(script.GetLength()));
    // The script carries the window title "Samples", not the report name "Sample Table" that
    // appears in the dialog title.
    EXPECT_NE(xml.find("<Title>Samples</Title>"), std::string::npos) << xml;

    // Back to the model's columns, then the replay.
    report.SetColumns(report.GetTable()->GetColumns());
    // Makes sure the reset worked; otherwise the comparison after the replay would pass even if
    // the replay did nothing.
    ASSERT_EQ(Shown(report), (std::vector<std::string>{"Alpha", "Beta", "Gamma-"}));
    DialogSteps none({});
    NCommandManager::Instance().RunScript(NStr("Replay"), script);
    RunLoopFor(std::chrono::milliseconds(80));
    EXPECT_FALSE(none.HadToCancel()) << "no dialog during the replay";
    EXPECT_EQ(Shown(report), chosen);
    // The recorder answers message boxes by itself, so an error raised during the replay would go
    // unnoticed without this check.
    for (const MessageRecorder::Message& message : boxes.Messages())
        EXPECT_NE(message.kind, NMessageKind::Error) << message.text << " " << message.detail;
}

// The command's window must be a table report: another window is the conversion error.
TEST_F(ColumnsSettingsGui, ReplayOnAWindowThatIsNoTableReportRaisesTheConversionError)
{
    NTextReport* other = NTextReport::Show(NStr("Other"), NStr(""), NStr("text"));
    // Throwing from the reporter leaves RunScript at the failed conversion. The previous reporter
    // is kept so that it can be put back, since the installed one would otherwise outlast this
    // test.
    const NAssertionReporter previous = InstallAssertionReporter(
        [](const char* expression, const char*, const char*, int) { throw Raised(expression); });
    // Put together at run time, because the script must name the window by an id that is known
    // only once the window exists.
    const std::string script =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script><Set_Report_Columns><Window>"
        "<Title>Other</Title><Id>" +
        std::to_string(other->GetScriptId()) + "</Id></Window></Set_Report_Columns></Script>";
    // Stays empty if nothing is thrown, so the final comparison fails in that case too.
    std::string raised;
    try
    {
        NCommandManager::Instance().RunScript(NStr("Replay"), NStr(script.c_str()));
    }
    catch (const Raised& error)
    {
        raised = error.what();
    }
    (void)InstallAssertionReporter(previous);
    other->CloseWindow();
    EXPECT_EQ(raised, "Can not convert 'QWindow' in 'NTableReport'.");
}

// Saving and removing templates: reserved names are refused, an existing name in other letter
// case is overwritten after the question, and the removal asks first.
TEST_F(ColumnsSettingsGui, TemplatesRefuseReservedNamesAndAskBeforeOverwritingOrRemoving)
{
    NColumnArray old = {NColumn(4, true, NStr("Old"))};
    preferences->templates.StoreReportColumnsTemplate(kAnnotationType, NStr("Current"), old);
    preferences->templates.StoreReportColumnsTemplate(kAnnotationType, NStr("Mine"), old);
    TypedReport& report = Open(kAnnotationType);

    std::vector<std::string> offered;
    // A step that finds another dialog running than its own (a posted command not yet handled
    // on a busy machine) runs again at the next tick.
    DialogSteps* running = nullptr;
    // Builds a step that selects a row by its text and accepts. The step runs after this call has
    // returned, so it copies the text pointer, while "running" is captured by reference because it
    // is set only after all steps are built.
    const auto chooseRow = [&](const char* text)
    {
        return [&offered, &running, text](QDialog& dialog)
        {
            auto* found = dynamic_cast<NDialogSelector*>(&dialog);
            if (found == nullptr)
                return running->Again();
            NDialogSelector& selector = *found;
            NStringArray texts;
            selector.GetSelectedTexts(texts);
            // Noted before the step changes the selection, so it shows which row the dialog had
            // preselected. Without a selection the entry is just "selected ".
            offered.push_back("selected " + (texts.GetCount() > 0 ? Text(*texts[0]) : ""));
            const int row = selector.FindRow(NStr(text));
            // A missing row ends the step here, before a negative row could be selected.
            ASSERT_GE(row, 0) << text;
            selector.SetRowSelected(row, true);
            dialog.GetPushText(1)->Click();
        };
    };
    const auto typeName = [&running](const char* name)
    {
        return [&running, name](QDialog& dialog)
        {
            // Only the dialog that asks for a name is expected to have this edit field, so its
            // absence means that the step came too early and has to wait.
            if (dialog.GetEditField(1300) == nullptr)
                return running->Again();
            dialog.GetEditField(1300)->SetText(NStr(name));
            dialog.GetPushText(1)->Click();
        };
    };
    const auto sendToSettings = [&running](int command)
    {
        return [&running, command](QDialog& dialog)
        {
            if (dynamic_cast<ColumnsSettingsDlg*>(&dialog) == nullptr)
                return running->Again();
            SendLater(dialog, command);
        };
    };
    {
        // The save picks "<New...>", has "current" refused, is asked for a name again and
        // overwrites "Mine" through "MINE". The first removal is refused for "Current", the second
        // deletes "Mine", and the last step cancels the settings. That makes nine steps and four
        // message boxes.
        DialogSteps steps({
            sendToSettings(ColumnsSettingsDlg::kSaveCommand),
            chooseRow("<New...>"),
            typeName("current"),
            typeName("MINE"),
            sendToSettings(ColumnsSettingsDlg::kRemoveCommand),
            chooseRow("Current"),
            sendToSettings(ColumnsSettingsDlg::kRemoveCommand),
            chooseRow("Mine"),
            [&](QDialog& dialog) { dialog.EndDialog(QDialog::kCancelled); },
        });
        // Must be set before the dialog runs, since the steps are carried out inside that call and
        // may use this pointer to repeat themselves.
        running = &steps;
        // Cancelling gives false, yet the overwriting and the removal made meanwhile stay in
        // effect, as the list of names below shows.
        EXPECT_FALSE(RunColumnsSettings(report, true));
        EXPECT_EQ(steps.GetDone(), 9u);
        EXPECT_FALSE(steps.HadToCancel());
    }
    // Three entries because a selection dialog opens once for the save and once for each of the
    // two removals.
    EXPECT_EQ(offered, std::vector<std::string>(3, "selected Current")) << "first row preselected";
    // Stops the test if the count is wrong, since the loop below indexes the messages by the four
    // expected entries.
    ASSERT_EQ(boxes.Messages().size(), 4u);
    const std::vector<std::vector<std::string>> expected = {
        {"Please choose another name", "'current' is a reserved name."},
        {"Overwrite existing template?", "Template 'MINE' already exists."},
        {"Not possible to delete template", "'Current' is a reserved template."},
        {"Are you sure you want to continue?", "Template 'Mine' will be deleted."},
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(boxes.Messages()[i].text, expected[i][0]);
        EXPECT_EQ(boxes.Messages()[i].detail, expected[i][1]);
        EXPECT_EQ(boxes.Messages()[i].title, "Set columns visibility for Sample Table");
    }
    EXPECT_EQ(boxes.Messages()[2].kind, NMessageKind::Warning);
    // The recorder answers with the first button, so it is the position of "Yes" that lets the
    // overwriting go ahead.
    EXPECT_EQ(boxes.Messages()[1].buttons, (std::vector<std::string>{"Yes", "No"}));
    // "MINE" overwrote "Mine" (Yes), which the removal then deleted (Yes).
    NStringArray names;
    preferences->templates.ListColumnsTemplateNames(kAnnotationType, false, false, names, nullptr);
    ASSERT_EQ(names.GetCount(), 1);
    EXPECT_EQ(Text(*names[0]), "Current");
    EXPECT_EQ(Captions(*Stored(kAnnotationType, "Current")), Captions(old))
        << "a cancelled dialog leaves Current";
}
} // namespace

namespace
{
// The cursor information window's columns: nothing without its "Current" template; else the
// dialog, titled as given, and the accepted columns become that template.
TEST_F(ColumnsSettingsGui, CursorInformationColumnsStartFromAndReturnToTheirCurrentTemplate)
{
    constexpr int kCursorType = 2;
    // The fixture removes "Current" for the annotation type only, so this type needs its own
    // removal before the case without a template can be tested.
    preferences->templates.RemoveColumnsTemplate(kCursorType, NStr("Current"));
    {
        DialogSteps steps({});
        EXPECT_FALSE(RunCursorInformationColumnsSettings(NStr("Spexia3")));
        RunLoopFor(std::chrono::milliseconds(80));
        EXPECT_FALSE(steps.HadToCancel()) << "no dialog";
    }
    const NColumnArray rows = {NColumn(4, true, NStr("X")), NColumn(5, true, NStr("Y"))};
    preferences->templates.StoreReportColumnsTemplate(kCursorType, NStr("Current"), rows);
    std::string title;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           NString text;
                           dialog.GetTitle(text);
                           title = Text(text);
                           MoveToTop(dialog, 1);
                       },
                       [&](QDialog& dialog) { dialog.GetPushText(1)->Click(); }});
    // Moving row 1 to the top turns X, Y into Y, X. That order has to be in the stored template
    // afterwards, as there is no report here to read it from.
    EXPECT_TRUE(RunCursorInformationColumnsSettings(NStr("Spexia3")));
    EXPECT_EQ(title, "Spexia3");
    EXPECT_EQ(Captions(*Stored(kCursorType, "Current")), (std::vector<std::string>{"Y", "X"}));
    EXPECT_EQ(NUndoList::GetGlobal().GetLast(), nullptr) << "not recorded";
}
} // namespace

namespace
{
// "Load" lists the built-in name, then the stored ones without "Current"; an entry loads its
// columns into the list.
TEST_F(ColumnsSettingsGui, LoadListsTheTemplatesAndLoadsTheChosenOne)
{
    const NColumnArray mine = {NColumn(7, false, NStr("Seven")), NColumn(8, true, NStr("Eight"))};
    preferences->templates.StoreReportColumnsTemplate(kAnnotationType, NStr("Current"), mine);
    preferences->templates.StoreReportColumnsTemplate(kAnnotationType, NStr("Mine"), mine);
    // This dialog is built but not run, so no steps are needed and its toolbar and commands are
    // used directly.
    ColumnsSettingsDlg dialog(NStr("Columns"), kAnnotationType, nullptr);
    // "Alpha" is in none of the stored templates, so its absence at the end proves that loading
    // replaces the list instead of adding to it.
    dialog.SetColumns({NColumn(4, true, NStr("Alpha"))});
    auto* bar = dynamic_cast<QToolBar*>(dialog.GetToolBar());
    ASSERT_NE(bar, nullptr);
    QToolBar::Entry* load = bar->Find(ColumnsSettingsDlg::kLoadCommand);
    ASSERT_NE(load, nullptr);
    bar->OpenPopup(*load);
    std::vector<std::string> entries;
    for (const auto& entry : load->entries)
        entries.push_back(Text(entry->caption) + " " + std::to_string(entry->number));
    // The numbers follow the order of the entries: "Default" has 55555 and "Mine" 55556. "Current"
    // is stored too, but is not offered and takes up no number.
    EXPECT_EQ(entries, (std::vector<std::string>{"Default 55555", "Mine 55556"}));
    ASSERT_NE(bar->Find(ColumnsSettingsDlg::kSaveCommand), nullptr);
    ASSERT_NE(bar->Find(ColumnsSettingsDlg::kRemoveCommand), nullptr);

    // The command number is the first template number plus the position in the popup, so adding 1
    // chooses "Mine".
    QMessage choose(ColumnsSettingsDlg::kFirstTemplateCommand + 1);
    EXPECT_TRUE(dialog.DoCommand(choose));
    NColumnArray loaded;
    dialog.GetColumns(loaded);
    // "Seven" comes back hidden, which shows that a template restores visibility along with the
    // order.
    EXPECT_EQ(Captions(loaded), (std::vector<std::string>{"Seven-", "Eight"}));
}
} // namespace
