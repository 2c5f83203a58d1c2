/*
 * Drives the options dialog and two of its pages through the preferences, the colour table and the
 * category definitions they edit. The fixture builds a private home, a fresh category registry and
 * default preferences, while NoRefresh stands in for the open sheets. DialogSteps must be set up
 * before the call that opens a dialog; its steps then work the controls while that call is
 * running. The tests follow one rule throughout: edits stay in the pages until OK or Apply(), and
 * Cancel leaves the shared state as it was.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "MessageRecorder.h"
#include "PlatformFixtures.h"
#include "RunXmllint.h"
#include "TempFolder.h"
#include "app/OptionsDialog.h"
#include "app/OptionsRefresh.h"
#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/GelCategoryData.h"
#include "prefs/NUserPreferences.h"
#include "prefs/SharedCategoryData.h"
#include "ui/QColorPicker.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QRadioText.h"
#include "ui/QTabCtrl.h"
#include "ui/QTabDialog.h"
#include "ui/QToggleControl.h"
#include "view/GlobalColorTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace std::chrono_literals;

namespace
{
/// Nothing to refresh: no sheet is open.
class NoRefresh : public OptionsRefresh
{
public:
    void RelayoutCurrentSheet() override {}
    void RelayoutAllStacks() override {}
    void SetPaneOrientation(bool) override {}
    void SetPlotWindowsOrientation(bool) override {}
    void InvalidateImageArea() override {}
    [[nodiscard]] bool GridLinesShown() const override { return false; }
    void ReapplyDualColor() override {}
    void RefreshPlotReports(bool, const QColor&) override {}
    void RefreshAllReports() override {}
    void RecomputePeakMeasures() override {}
    void RefreshAnnotationReports() override {}
    // The array belongs to the caller and may hold entries already, so it is emptied and not just
    // left alone.
    void GetOpenRuns(NDynamicArray<Gel*>& out) const override { out.SetCount(0); }
};

// The dialog must really be a QTabDialog, as that cast is not checked. The page's class is: a page
// of another class gives null.
template <class Page> Page* PageAt(QDialog& dialog, int index)
{
    QTabCtrl* tabs = static_cast<QTabDialog&>(dialog).GetTabCtrl();
    return dynamic_cast<Page*>(tabs->GetPage(index));
}

// Binary mode keeps the bytes as they are, so two readings can be compared exactly.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The registry's definitions as "name type persistent" lines.
std::string DumpRegistry()
{
    // One text for the whole registry lets a test compare the state before and after with a single
    // check; a definition added, removed, reordered or changed in type or persistence shows up in
    // it.
    std::string dump;
    for (const SharedCategoryData::Ptr& definition : SharedCategoryData::GetAll())
        dump += std::string(definition->GetName().GetText()) + ' ' +
                std::to_string(definition->GetType()) + ' ' +
                (definition->IsPersistent() ? "1" : "0") + '\n';
    return dump;
}

class OptionsDialogGuiTest : public ::testing::Test
{
protected:
    // Runs after all members are built, so the environment already points at the temporary home
    // when the locations are worked out. The preferences get a file path inside that home, and
    // WriteFile() writes there.
    OptionsDialogGuiTest()
    {
        InitCategoryRegistry(NStr(""));
        application.InitializeLocations();
        preferences.ResetToDefaults();
        preferences.SetFilePath(NFilePath(NFilePath::Empty(), NStr(file.c_str())));
    }
    // The registry is global. Destroying it here keeps the definitions of one test out of the
    // next.
    ~OptionsDialogGuiTest() override { DestroyCategoryRegistry(); }

    // The order of the members matters: home comes first because the overrides and the file path
    // are built from it, and application precedes preferences, which is constructed on it.
    // Destruction runs the other way round, so the folder outlives its users.
    TempFolder home;
    EnvironmentOverride homeVariable{"HOME", home.Path()};
    EnvironmentOverride configVariable{"XDG_CONFIG_HOME", home / "config"};
    std::string file = home / "UserSpexia30.xml";
    ShownApplication shown;
    MessageRecorder boxes;
    ApplicationPreferences application;
    NUserPreferences preferences{application};
    NoRefresh refresh;
};
} // namespace

TEST_F(OptionsDialogGuiTest, GeneralPageEditsReachTheWrittenPreferences)
{
    std::vector<std::string> titles;
    int firstSelected = -1;
    int shots = 0;
    // Held by pointer so that the steps can be ended before the dialog is opened a second time in
    // this test.
    auto steps = std::make_unique<DialogSteps>(std::vector<DialogSteps::Step>{
        [&](QDialog& dialog)
        {
            QTabCtrl& tabs = *static_cast<QTabDialog&>(dialog).GetTabCtrl();
            firstSelected = tabs.GetSelectedPage();
            for (int i = 0; i < tabs.GetPageCount(); ++i)
            {
                NString title;
                tabs.GetPage(i)->GetTitle(title);
                titles.emplace_back(title.GetText());
            }
            auto* general = PageAt<DlgPreference_TabGeneralSpexia>(dialog, 0);
            // As the checks below show, 1300 is the import mass step, 1601 the inverted axis and
            // 1603 the update check at startup. The step is only typed here; it reaches the
            // preferences with OK.
            general->GetEditField(1300)->SetText(NStr("0.1"));
            general->GetRadioText(1601)->Check(true);
            general->GetToggleControl(1603)->SetChecked(false);
            const char* names[] = {"options-general.png", "options-display.png",
                                   "options-annotations.png", "options-descriptions.png",
                                   "options-quantification.png"};
            for (int i = 0; i < 5; ++i)
            {
                tabs.SelectPage(i);
                // Gives the event loop time to draw the newly selected page before the picture is
                // taken.
                RunLoopFor(150ms);
                shots += SaveScreenshot(dialog, names[i]) ? 1 : 0;
            }
            // Leaves the dialog on "Display", so that the second run can show that the last page
            // is not remembered.
            tabs.SelectPage(1);
        },
        [&](QDialog& dialog) { dialog.GetPushText(1)->Click(); },
    });
    ASSERT_TRUE(ShowOptionsDialog(preferences, refresh));
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Display", "Annotations",
                                                "MS-Run Descriptions", "Quantification"}));
    EXPECT_EQ(firstSelected, 0);
    EXPECT_EQ(shots, 5);
    EXPECT_FLOAT_EQ(preferences.lcms.importMassStep, 0.1f);
    EXPECT_TRUE(preferences.lcms.axisInverted);
    EXPECT_FALSE(preferences.checkUpdateAtStartup);
    EXPECT_FALSE(steps->HadToCancel());
    steps.reset(); // its timer would cancel the next run

    ASSERT_TRUE(preferences.WriteFile());
    EXPECT_EQ(RunXmllint(file), 0);
    // The expected texts are those of the file: the mass step as "0.1" without rounding digits
    // from the float, and the switches as 1 and 0.
    const struct
    {
        const char* path;
        const char* value;
    } stored[] = {
        {"string(//LCMS_Preferences/MSParserRelativePrecision)", "0.1"},
        {"string(//LCMS_Preferences/AxisInverted)", "1"},
        {"string(//User_Preferences/CheckUpdateAtStartup)", "0"},
    };
    for (const auto& item : stored)
        EXPECT_EQ(RunXmllintXPath(file, item.path), item.value) << item.path;
    const std::string written = ReadFile(file);
    // A copy for the test output; the file itself lies in the temporary home.
    std::ofstream(std::string(SPX_TEST_OUTPUT_DIR) + "/options-preferences.xml") << written;

    // A second run ended on "Display" opens on "General" again; OK without changes keeps the
    // file as it was.
    int selected = -1;
    DialogSteps again({[&](QDialog& dialog)
                       {
                           selected =
                               static_cast<QTabDialog&>(dialog).GetTabCtrl()->GetSelectedPage();
                           dialog.GetPushText(1)->Click();
                       }});
    ASSERT_TRUE(ShowOptionsDialog(preferences, refresh));
    EXPECT_EQ(selected, 0);
    ASSERT_TRUE(preferences.WriteFile());
    // Compares byte for byte with the file after the first run, so opening the dialog and pressing
    // OK must not alter, add or reorder anything.
    EXPECT_EQ(ReadFile(file), written);
}

TEST_F(OptionsDialogGuiTest, CancelKeepsTheColourTableAndTheCategoryDefinitions)
{
    SharedCategoryData::FindOrCreate(NStr("Kept")).SetPersistent(true);
    SharedCategoryData::FindOrCreate(NStr("Other")).SetPersistent(true);
    const std::string before = DumpRegistry();
    // The colour table is global and not part of the fixture, so its display entries are kept here
    // and put back at the end.
    QColor colours[6];
    for (int i = 0; i < 6; ++i)
        colours[i] = GlobalColorTable::Get(NUserPreferences::kDisplayColorEntries[i]);
    // A colour set by hand, so that Cancel has to bring back the current colour and not merely a
    // default.
    GlobalColorTable::Set(2, QColor(1, 2, 3, 0));
    int listed = 0;
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            // Changes both kinds of shared state in one dialog: all display colours are reset and
            // the first category in the list is deleted. Button 2 then cancels; button 1 would be
            // OK.
            PageAt<DlgPreference_TabDisplay>(dialog, 1)->ResetAll();
            auto* annotations = PageAt<DlgPreference_TabAnnotations>(dialog, 2);
            listed = annotations->GetEditor().GetList().GetCount();
            annotations->GetEditor().SelectAndUpdate(0);
            annotations->DeleteCategory();
            dialog.GetPushText(2)->Click();
        },
    });
    EXPECT_FALSE(ShowOptionsDialog(preferences, refresh));
    // Makes sure the list was filled, so that the deletion had something to delete.
    EXPECT_GT(listed, 1);
    EXPECT_EQ(DumpRegistry(), before);
    EXPECT_EQ(GlobalColorTable::Get(2), QColor(1, 2, 3, 0));
    for (int i = 0; i < 6; ++i)
        GlobalColorTable::Set(NUserPreferences::kDisplayColorEntries[i], colours[i]);
}

TEST_F(OptionsDialogGuiTest, DescriptionNamesAreNeverEmptyNorTakenInAnotherCase)
{
    // Starts from exactly two descriptions, so the counts and the selected index below are known.
    preferences.gelCategories.DeleteAll();
    for (const char* name : {"Comment", "Instrument"})
    {
        (void)preferences.gelCategories.Add(std::make_unique<GelCategoryData>(NStr(name)));
        preferences.gelCategories.Find(NStr(name))->SetPersistent(true);
    }
    // The page is used on its own, without the options dialog around it. It works on the
    // categories loaded here, and Apply() takes the part of OK.
    DlgPreference_TabGelDescriptions page(preferences);
    page.LoadCategories(preferences.gelCategories);
    int runs = 0;
    // Three names are tried in two steps. The empty one brings an error and "comment" a warning,
    // because "Comment" exists and case does not count; "Operator" is accepted in the second step.
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            ++runs;
            dialog.GetEditField(1300)->SetText(NString());
            dialog.GetPushText(1)->Click(); // refused; the dialog stays open
            dialog.GetEditField(1300)->SetText(NStr("comment"));
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog)
        {
            ++runs;
            dialog.GetEditField(1300)->SetText(NStr("Operator"));
            dialog.GetPushText(1)->Click();
        },
    });
    page.AddCategory();
    EXPECT_EQ(runs, 2);
    const auto& shown = boxes.Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, NMessageKind::Error);
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_EQ(shown[0].text, "Please enter a valid name.");
    EXPECT_EQ(shown[1].kind, NMessageKind::Warning);
    EXPECT_EQ(shown[1].title, "Add category");
    EXPECT_EQ(shown[1].text, "The category \"comment\" already exists.");
    // Comment, Instrument and the new Operator make three. The new one is last and selected, hence
    // index 2, while the preferences still hold two.
    ASSERT_EQ(page.GetList().GetCategories().GetCount(), 3);
    EXPECT_EQ(page.GetList().GetSelection(), 2);
    EXPECT_TRUE(page.GetList().CanDelete());
    EXPECT_EQ(preferences.gelCategories.GetCount(), 2) << "the preferences wait for OK";
    page.Apply();
    EXPECT_EQ(preferences.gelCategories.GetCount(), 3);
}

TEST_F(OptionsDialogGuiTest, RenamingToAPermanentNameInAnotherCaseAsksAgain)
{
    SharedCategoryData::FindOrCreate(NStr("Alpha")).SetPersistent(true);
    SharedCategoryData::FindOrCreate(NStr("Beta")).SetPersistent(true);
    DlgPreference_TabAnnotations page(preferences);
    CategoryEditorControls& editor = page.GetEditor();
    // Looked up by name, as the list may hold other categories too; IndexOf() gives -1 for a name
    // it lacks.
    const int alpha = editor.GetList().IndexOf(NStr("Alpha"));
    ASSERT_GE(alpha, 0);
    editor.SelectAndUpdate(alpha);
    // Collects what the name field holds when each step begins: first the current name, then the
    // refused one, which stays for the user to correct.
    std::vector<std::string> proposed;
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            NString text;
            dialog.GetEditField(1300)->GetText(text);
            proposed.emplace_back(text.GetText());
            // Differs from the existing "Beta" only in case and must be refused all the same.
            dialog.GetEditField(1300)->SetText(NStr("BETA"));
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog)
        {
            NString text;
            dialog.GetEditField(1300)->GetText(text);
            proposed.emplace_back(text.GetText());
            dialog.GetEditField(1300)->SetText(NStr("Gamma"));
            dialog.GetPushText(1)->Click();
        },
    });
    page.RenameCategory();
    EXPECT_EQ(proposed, (std::vector<std::string>{"Alpha", "BETA"}));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Rename Category");
    EXPECT_EQ(boxes.Messages()[0].text, "Please choose another name");
    EXPECT_EQ(boxes.Messages()[0].detail, "The category 'BETA' already exists.");
    // The page's list already shows the new name, while the registry still has Alpha as a
    // persistent category.
    EXPECT_EQ(editor.GetList().IndexOf(NStr("Alpha")), -1);
    EXPECT_GE(editor.GetList().IndexOf(NStr("Gamma")), 0);
    EXPECT_TRUE(SharedCategoryData::Find(NStr("Alpha"))->IsPersistent()) << "until OK";

    // Carries the rename into the registry: Alpha can no longer be found, and Gamma has taken over
    // its persistence.
    page.Apply(refresh);
    EXPECT_EQ(SharedCategoryData::Find(NStr("Alpha")), nullptr);
    ASSERT_NE(SharedCategoryData::Find(NStr("Gamma")), nullptr);
    EXPECT_TRUE(SharedCategoryData::Find(NStr("Gamma"))->IsPersistent());
}
