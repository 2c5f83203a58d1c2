/*
 * Drives the statistics settings dialog through its real controls, for analysis kind 0 (MS-Runs
 * with a reference and a ratio) and kind 1 (two classes). The first tests use the dialog alone:
 * settings go in, scripted steps act as the user while RunModal runs, and settings are read back.
 * The later ones start from a report, where accepted settings reach the report, the preferences
 * and the global undo list, whose record is then replayed as a script. The fixture swaps the home
 * folder, the sheet preferences and the undo list before each test and clears them afterwards,
 * because all three are shared by the whole process.
 */
#include "reports/StatisticsSettingsDlg.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "MessageRecorder.h"
#include "TempFolder.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "reports/NTableReport.h"
#include "reports/ReportSettings.h"
#include "sheets/Sheet.h"
#include "ui/NDialogSelector.h"
#include "ui/NTable.h"
#include "ui/QMessage.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "ui/QRadioControl.h"
#include "ui/QTrackBar.h"
#include "ui/QTextControl.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The statistics settings dialog of the two analysis kinds, its run on a report, its record and
// its replay without a dialog.
namespace
{
// The smallest table a report can be built on: one column and one row, with no objects behind it.
// The tests look only at the report's settings, never at its cells.
class OneColumn : public NTable
{
public:
    OneColumn() { m_columns.emplace_back(4, true, NStr("Alpha")); }
    NString GetName() const override { return NString("One"); }
    void GetObjects(const std::vector<int>&, GelObjects&) override {}
    int GetRowCount() const override { return 1; }
    void GetItemValue(int row, int, ItemValue& out) override { out.SetInt(row); }
};

/// A report of an analysis kind that keeps its settings and counts its refresh requests.
class AnalysisReport : public NTableReport
{
public:
    // The kind picks the dialog: 0 for MS-Runs, 1 for classes, and -1 for a report without
    // statistics.
    explicit AnalysisReport(int kind)
        : NTableReport(nullptr, NStr("Analysis"), std::make_unique<OneColumn>()), m_kind(kind)
    {
    }
    int GetAnalysisKind() const override { return m_kind; }
    void GetStatisticSettings(StatisticSettings& out) override { out = settings; }
    void SetStatisticSettings(const StatisticSettings& in) override { settings = in; }
    void RequestRefresh() override
    {
        // Counted before the base class does its own work, so the request is still passed on as
        // for an ordinary report.
        ++refreshes;
        NTableReport::RequestRefresh();
    }

    StatisticSettings settings;
    int refreshes = 0;

private:
    int m_kind;
};

// Gives the set-statistics identifier a command whose execution reads the settings from the script
// instead of opening a dialog. The recorded action must point to the fixture's instance of it.
class SetStatisticsCommand : public NCmd
{
public:
    SetStatisticsCommand() : NCmd(NStr("Set Report Statistics"), 2, 128, 15, -1, -1, true) {}
    int GetId() const override { return kSetReportStatisticsCommand; }
    bool Execute(CommandContext&) override { return SetReportStatisticsFromScript(); }
};

bool IsOn(QDialog& dialog, int identifier)
{
    // A control that the dialog lacks counts as off, so a wrong identifier fails an expected true
    // but not an expected false.
    QControl* control = dialog.FindControl(identifier);
    return control != nullptr && control->IsActive();
}

std::string Label(QDialog& dialog, int identifier)
{
    NString text;
    dialog.GetTextControl(identifier)->GetText(text);
    return Text(text);
}

void FillClasses(StatisticsSettingsDlg& dialog, const std::vector<const char*>& names)
{
    // Both lists get the same names in the same order, so an index means the same class in either.
    // Clearing first lets the helper be called again without doubling the names.
    NStringArray classes;
    for (const char* name : names)
        (void)classes.Add(NStr(name));
    for (const int id : {StatisticsSettingsDlg::kClass1List, StatisticsSettingsDlg::kClass2List})
    {
        dialog.GetPopUpList(id)->Clear();
        dialog.GetPopUpList(id)->AddItems(classes);
    }
}

std::string Selected(StatisticsSettingsDlg& dialog, int list)
{
    QPopUpList* control = dialog.GetPopUpList(list);
    // No selection is a negative index, which must not reach GetItemText. It is a valid outcome:
    // with a single class the second list has nothing left to name.
    if (control->GetSelection() < 0)
        return "(none)";
    NString text;
    control->GetItemText(control->GetSelection(), text);
    return Text(text);
}

class StatisticsSettingsGui : public ::testing::Test
{
protected:
    StatisticsSettingsGui()
    {
        const char* home = std::getenv("HOME");
        // Kept as a string of its own, because the pointer from getenv may no longer hold after
        // the setenv below.
        m_savedHome = home != nullptr ? home : "";
        (void)setenv("HOME", m_home.Path().c_str(), 1);
        // Created only after HOME points to the temporary folder, so that a lookup through HOME
        // while they are built does not reach the user's own files.
        application = std::make_unique<ApplicationPreferences>();
        preferences = std::make_unique<NUserPreferences>(*application);
        Sheet::SetUserPreferences(preferences.get());
        NUndoList::GetGlobal().Clear();
    }
    ~StatisticsSettingsGui() override
    {
        // The recorded actions point to the command member, so they go while it still exists.
        // Likewise the sheets let go of the preferences before the members are destroyed.
        NUndoList::GetGlobal().Clear();
        Sheet::SetUserPreferences(nullptr);
        (void)setenv("HOME", m_savedHome.c_str(), 1);
    }

    ShownApplication shown;
    MessageRecorder boxes;
    SetStatisticsCommand command;
    // Declared before the preferences that are built on it: members are destroyed in reverse
    // order, so it outlives them.
    std::unique_ptr<ApplicationPreferences> application;
    std::unique_ptr<NUserPreferences> preferences;

private:
    TempFolder m_home;
    std::string m_savedHome;
};

TEST_F(StatisticsSettingsGui, SettingsReadBackAsTheyWereSetForBothKinds)
{
    // Every value set here is meant to differ from the default, so a control that SetSettings
    // forgets to fill shows up in the comparison below. The percentages also differ among
    // themselves, which would reveal two swapped sliders.
    StatisticSettings run;
    run.SetLocation(StatisticSettings::kMidrange, 40);
    run.SetDispersion(StatisticSettings::kMad, 70);
    run.SetRatioPercentage(30);
    StatisticSettings classes;
    classes.SetLocation(StatisticSettings::kMean, 90);
    classes.SetDispersion(StatisticSettings::kRange, 20);
    classes.SetClassNames(NStr("B"), NStr("C"));
    for (const auto& [kind, settings] : {std::pair{0, run}, std::pair{1, classes}})
    {
        SCOPED_TRACE(kind);
        StatisticsSettingsDlg dialog(kind, nullptr, NStr("Analysis"));
        // The class lists must have their names before SetSettings, which can select only classes
        // that are listed.
        if (kind == 1)
            FillClasses(dialog, {"A", "B", "C"});
        StatisticSettings loaded;
        dialog.GetSettings(loaded);
        EXPECT_TRUE(loaded == StatisticSettings()) << "starts from Default";
        dialog.SetSettings(settings);
        StatisticSettings back;
        dialog.GetSettings(back);
        EXPECT_TRUE(back == settings);
        EXPECT_EQ(dialog.GetTrackBar(1700)->GetMinimum(), 0);
        EXPECT_EQ(dialog.GetTrackBar(1700)->GetMaximum(), 100);
        // The reference radio and the ratio slider exist only for kind 0, and the class lists only
        // for kind 1.
        EXPECT_EQ(dialog.GetRadioControl(StatisticsSettingsDlg::kReferenceRadio) != nullptr,
                  kind == 0);
        EXPECT_EQ(dialog.GetTrackBar(StatisticsSettingsDlg::kRatioSlider) != nullptr, kind == 0);
        EXPECT_EQ(dialog.FindControl(StatisticsSettingsDlg::kClass1List) != nullptr, kind == 1);
    }
}

// The class lists never name the same class: set up from equal names, and after a user's choice.
TEST_F(StatisticsSettingsGui, ClassListsNeverNameTheSameClass)
{
    // The first list has precedence and the second gives way to the next class, starting over
    // after the last: A and A become A and B, C and C become C and A. Names that are not listed, X
    // and Y, fall back to the first class and then the one after it, A and B. With one class the
    // second list stays without a selection.
    const struct
    {
        std::vector<const char*> classes;
        const char* class1;
        const char* class2;
        const char* first;
        const char* second;
    } cases[] = {
        {{"A", "B", "C"}, "B", "C", "B", "C"},
        {{"A", "B", "C"}, "A", "A", "A", "B"},
        {{"A", "B", "C"}, "C", "C", "C", "A"},
        {{"A", "B", "C"}, "X", "Y", "A", "B"},
        {{"Only"}, "Only", "Only", "Only", "(none)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.class1) + " " + c.class2);
        StatisticsSettingsDlg dialog(1, nullptr, NStr("Classes"));
        FillClasses(dialog, c.classes);
        StatisticSettings settings;
        settings.SetClassNames(NStr(c.class1), NStr(c.class2));
        dialog.SetSettings(settings);
        EXPECT_EQ(Selected(dialog, StatisticsSettingsDlg::kClass1List), c.first);
        EXPECT_EQ(Selected(dialog, StatisticsSettingsDlg::kClass2List), c.second);
    }

    StatisticsSettingsDlg dialog(1, nullptr, NStr("Classes"));
    FillClasses(dialog, {"A", "B", "C"});
    StatisticSettings settings;
    settings.SetClassNames(NStr("B"), NStr("C"));
    dialog.SetSettings(settings);
    std::vector<std::string> seen;
    DialogSteps steps({[&](QDialog&)
                       {
                           // The user picks in list 1 the class of list 2, then in list 2 that
                           // of list 1.
                           QPopUpList* first = dialog.GetPopUpList(1350);
                           // Index 2 is C, which list 2 already shows, so list 2 moves on past the
                           // end to A. Picking C in list 2 then clashes with list 1, which moves
                           // to A in turn. The list the user touched keeps its choice, and the
                           // dialog ends with A and C.
                           first->SetSelection(2);
                           // Setting the selection from code is followed by the notification that
                           // a user's choice would send, so that the dialog can adjust the other
                           // list.
                           first->NotifyAction(false);
                           seen.push_back(Selected(dialog, 1351));
                           QPopUpList* second = dialog.GetPopUpList(1351);
                           second->SetSelection(2);
                           second->NotifyAction(false);
                           seen.push_back(Selected(dialog, 1350));
                       },
                       [&](QDialog& running) { running.GetPushText(1)->Click(); }});
    ASSERT_TRUE(dialog.RunModal());
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "A"}));
    StatisticSettings back;
    dialog.GetSettings(back);
    EXPECT_EQ(Text(back.class1), "A");
    EXPECT_EQ(Text(back.class2), "C");
}

// Each radio enables only its own slider; "Reference..." cancelled without MS-Runs falls back
// to "Mean" with its plain label.
TEST_F(StatisticsSettingsGui, RadiosEnableOnlyTheirSlidersAndACancelledReferenceFallsBackToMean)
{
    StatisticsSettingsDlg dialog(0, nullptr, NStr("Runs"));
    std::vector<std::vector<bool>> states;
    std::string question;
    const auto sliders = [&](QDialog& running)
    {
        std::vector<bool> on;
        // The order of these identifiers is the order of the flags in the expected states below:
        // two controls for each of the first two location radios, three dispersion sliders, and
        // the ratio slider last.
        for (const int id : {1700, 1800, 1701, 1801, 1703, 1704, 1705, 1707})
            on.push_back(IsOn(running, id));
        states.push_back(on);
    };
    // The steps run one after another while RunModal is active, each on the dialog open at that
    // moment. The second one refers to steps itself, which works because it is called only after
    // the construction is complete.
    DialogSteps steps({
        [&](QDialog& running)
        {
            sliders(running);
            running.GetRadioControl(1601)->Check(true);
            running.GetRadioControl(1605)->Check(true);
            sliders(running);
            // Checking this radio opens the chooser as a dialog within the dialog. Posting it lets
            // this step return first, so the next step can deal with the chooser; a direct call
            // would wait here for a chooser that nobody closes.
            wxTheApp->CallAfter([&running] { running.GetRadioControl(1602)->Check(true); });
        },
        [&](QDialog& selector)
        {
            // On a busy machine the tick may come before the posted check opens the chooser.
            auto* chooser = dynamic_cast<NDialogSelector*>(&selector);
            if (chooser == nullptr)
            {
                steps.Again();
                return;
            }
            // No sheet is set up in this test, so the chooser has no MS-Run to offer.
            question = chooser->GetRowCount() == 0 ? "empty" : "rows";
            selector.EndDialog(QDialog::kCancelled);
        },
        [&](QDialog& running)
        {
            sliders(running);
            running.GetPushText(1)->Click();
        },
    });
    ASSERT_TRUE(dialog.RunModal());
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(question, "empty");
    ASSERT_EQ(states.size(), 3u);
    // From state 0 to state 1 the location moves from 1700 and 1800 to 1701 and 1801, and the
    // dispersion from 1703 to 1705. State 2 is back at the first location pair, while 1705 stays
    // on: the cancelled chooser undoes the location only. The ratio slider 1707 is on throughout.
    EXPECT_EQ(states[0], (std::vector<bool>{true, true, false, false, true, false, false, true}));
    EXPECT_EQ(states[1], (std::vector<bool>{false, false, true, true, false, false, true, true}));
    EXPECT_EQ(states[2], (std::vector<bool>{true, true, false, false, false, false, true, true}));
    EXPECT_EQ(Label(dialog, 1602), "Reference...");
    StatisticSettings back;
    dialog.GetSettings(back);
    EXPECT_EQ(back.location, StatisticSettings::kMean);
    EXPECT_EQ(back.dispersion, StatisticSettings::kRange);
    EXPECT_EQ(back.GetReference(), nullptr);
}

// Accepted statistics go to the report, become "Current" of the kind and are recorded; the
// record replays without a dialog. A suspended report keeps its own.
TEST_F(StatisticsSettingsGui, AcceptedStatisticsAreAppliedStoredRecordedAndReplayed)
{
    auto* report = new AnalysisReport(0);
    report->Show();
    // A suspended report ignores the replayed script, as the end of this test shows, so suspension
    // has to be off for the first replay.
    report->SetSynchronizationSuspended(false);
    // Showing the report may already have asked for refreshes, so only the increase counts.
    const int before = report->refreshes;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           // Radio 1601 chooses the midrange, slider 1701 gives its percentage,
                           // here 25, and slider 1707 the ratio percentage, here 60.
                           dialog.GetRadioControl(1601)->Check(true);
                           dialog.GetTrackBar(1701)->SetPosition(25);
                           dialog.GetTrackBar(1707)->SetPosition(60);
                           dialog.GetPushText(1)->Click();
                       }});
    ASSERT_TRUE(RunStatisticsSettings(*report, true));
    EXPECT_EQ(report->settings.location, StatisticSettings::kMidrange);
    EXPECT_EQ(report->settings.locationPercentage, 25);
    EXPECT_EQ(report->settings.ratioPercentage, 60);
    EXPECT_GT(report->refreshes, before);
    const StatisticSettings* current =
        preferences->templates.GetStatisticsForType(0)->Get(NStr("Current"));
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(*current == report->settings);
    // Kind 1 must still hold the defaults: "Current" is kept separately for each kind.
    EXPECT_TRUE(*preferences->templates.GetStatisticsForType(1)->Get(NStr("Current")) ==
                StatisticSettings())
        << "the other kind keeps its own";

    NAction* recorded = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->GetCommand(), &command);
    EXPECT_FALSE(recorded->IsUndoable());
    // The record is written under a Script element, which makes the text something RunScript can
    // take as it stands.
    NOutputXML out(NTagName(NStr("Script")));
    recorded->WriteXML(out);
    NBigString script;
    ASSERT_TRUE(out.WriteToString(script));

    const StatisticSettings accepted = report->settings;
    // Reset to the defaults, so that the accepted values can come back only through the script.
    report->settings = StatisticSettings();
    // With no steps given, a dialog that opened during the replay would have to be cancelled,
    // which HadToCancel reports.
    DialogSteps none({});
    NCommandManager::Instance().RunScript(NStr("Replay"), script);
    RunLoopFor(std::chrono::milliseconds(80));
    EXPECT_FALSE(none.HadToCancel()) << "no dialog during the replay";
    EXPECT_TRUE(report->settings == accepted);

    report->SetSynchronizationSuspended(true);
    report->settings = StatisticSettings();
    NCommandManager::Instance().RunScript(NStr("Replay"), script);
    EXPECT_TRUE(report->settings == StatisticSettings()) << "suspended";
    // A replay that fails reports through message boxes rather than a return value, so the
    // recorded messages are searched for errors.
    for (const MessageRecorder::Message& message : boxes.Messages())
        EXPECT_NE(message.kind, NMessageKind::Error) << message.text << " " << message.detail;
    report->CloseWindow();
    RunLoopFor(std::chrono::milliseconds(20));
}

// "Statistics..." (39009) of a report opens the dialog of its kind; a report without statistics
// shows none and fails the command.
TEST_F(StatisticsSettingsGui, TheStatisticsButtonOpensTheDialogOfTheReportKindOnly)
{
    for (const int kind : {-1, 0, 1})
    {
        SCOPED_TRACE(kind);
        auto* report = new AnalysisReport(kind);
        // Stays 0 unless a dialog opens. Control 1602, the reference radio, tells the two dialogs
        // apart: only the MS-Run dialog, 10211, has it.
        int resource = 0;
        const auto cancel = [&](QDialog& dialog)
        {
            resource = dialog.FindControl(1602) != nullptr ? 10211 : 10212;
            dialog.EndDialog(QDialog::kCancelled);
        };
        // Two steps, for two dialogs: the first is opened by the command, the second by the direct
        // call of RunStatisticsSettings below. For kind -1 neither is used.
        DialogSteps steps({cancel, cancel});
        QMessage statistics(NBaseReport::kStatisticsCommand);
        (void)report->DoCommand(statistics);
        RunLoopFor(std::chrono::milliseconds(80));
        EXPECT_EQ(resource, kind < 0 ? 0 : kind == 0 ? 10211 : 10212);
        EXPECT_FALSE(steps.HadToCancel());
        EXPECT_FALSE(RunStatisticsSettings(*report, true)) << "cancelled or without statistics";
        EXPECT_EQ(NUndoList::GetGlobal().GetLast(), nullptr) << "a cancelled run leaves no entry";
        report->CloseWindow();
        RunLoopFor(std::chrono::milliseconds(20));
    }
}
} // namespace
