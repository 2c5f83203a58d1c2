/*
 * Tests the dialogs that choose, create and edit annotation categories, with real windows and
 * controls. The fixture gives each test a new category registry and an empty remembered name, and
 * makes runs whose annotation managers use categories from that registry. DialogSteps objects are
 * set up before a dialog opens; their steps read the controls, change them, save a screenshot and
 * press button 1. The results are then checked in the chosen name, the shared definitions, the
 * undo stack or the recorded message boxes.
 */
#include "CutHeaders.h"
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "MessageRecorder.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CategoryChoiceDialogs.h"
#include "app/CategoryEditorDialogs.h"
#include "app/OptionsRefresh.h"
#include "base/NFilePath.h"
#include "command/NUndo.h"
#include "command/NUndoList.h"
#include "msrun/Gel.h"
#include "prefs/SharedCategoriesDataUndo.h"
#include "prefs/SharedCategoryData.h"
#include "ui/QColorPicker.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QTableControl.h"
#include "ui/QToggleControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

using namespace std::chrono_literals;

namespace
{
/// The runs of the test as the open ones; nothing else to refresh.
class RunsRefresh : public OptionsRefresh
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
    // Empties the caller's array first, so that runs left from an earlier call do not stay in it.
    // The pointers are borrowed; the fixture's gels keep the runs alive.
    void GetOpenRuns(NDynamicArray<Gel*>& out) const override
    {
        out.SetCount(0);
        for (Gel* run : runs)
            (void)out.Add(run);
    }
    std::vector<Gel*> runs;
};

// Passes the length along, so the copy does not depend on a terminating zero.
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

// Returns pointers to the registry's own records in the order of names, not sorted. They must not
// be used after DestroyCategoryRegistry.
std::vector<CategoryData*> Definitions(std::initializer_list<const char*> names)
{
    std::vector<CategoryData*> out;
    for (const char* name : names)
        out.push_back(&SharedCategoryData::FindOrCreate(NStr(name)));
    return out;
}

class CategoryDialogsGuiTest : public ::testing::Test
{
protected:
    CategoryDialogsGuiTest()
    {
        // Registry, annotation model and remembered name are shared by the whole process, so they
        // are reset here rather than taken over from an earlier test.
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        RememberedCategory() = NString();
    }
    ~CategoryDialogsGuiTest() override
    {
        // The runs go first, because their categories refer to definitions in the registry
        // destroyed next.
        for (Ptr<Gel>& gel : gels)
            gel.Release();
        DestroyCategoryRegistry();
        RememberedCategory() = NString();
    }

    // Makes a run for a new file and keeps it in gels. The static counter goes on over the tests
    // of the process, so each run gets a path of its own. The reference stays good when gels
    // grows, since the vector moves its pointers and not the run.
    Gel& NewRun()
    {
        static int counter = 0;
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-options-" +
                                 std::to_string(++counter) + ".ims";
        // An empty pointer is added first, for CreateGelForNewFile to fill in place.
        gels.emplace_back();
        CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), gels.back());
        return *gels.back();
    }

    // The first member, so the application exists before the boxes and runs and outlives them.
    ShownApplication shown;
    MessageRecorder boxes;
    std::vector<Ptr<Gel>> gels;
};
} // namespace

TEST_F(CategoryDialogsGuiTest, ChoiceDialogsListInNaturalOrderAndPreselectTheRemembered)
{
    // Deliberately out of order: natural order puts Cat2 before Cat10, where a plain text sort
    // would put Cat10 first.
    const std::vector<CategoryData*> offered = Definitions({"Cat10", "Comment", "Cat2"});
    // Differs from the offered "Comment" in case, so the preselection must match without regard to
    // case. After sorting that name is row 2, behind Cat2 and Cat10.
    RememberedCategory() = "comment";
    std::vector<std::string> rows;
    std::vector<int> preselected;
    // Filled with a dummy, so that the empty list expected below proves the step ran and found no
    // cut header.
    std::vector<std::string> cut{"not shown"};
    bool shot = false;
    NString chosen;
    {
        DialogSteps steps({[&](QDialog& dialog)
                           {
                               auto& select = static_cast<NSelectCategoryDlg&>(dialog);
                               for (int i = 0; i < select.GetNames().GetCount(); ++i)
                                   rows.push_back(Std(*select.GetNames()[i]));
                               select.GetTable()->GetSelectedRecords(preselected, false);
                               cut = CutHeaders(*select.GetTable());
                               RunLoopFor(150ms);
                               shot = SaveScreenshot(dialog, "select-category.png");
                               // The step selects nothing itself, so the name that comes back is
                               // that of the preselected row.
                               dialog.GetPushText(1)->Click();
                           }});
        ASSERT_TRUE(SelectOneCategory(NStr("Choose"), NString(), offered, chosen));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Cat2", "Cat10", "Comment"}));
    EXPECT_EQ(preselected, (std::vector<int>{2}));
    EXPECT_EQ(cut, std::vector<std::string>{}) << "\"Permanent\" over Yes and No";
    EXPECT_EQ(Std(chosen), "Comment");
    EXPECT_TRUE(shot);

    // A typed name is trimmed, even without a selected row, and becomes the remembered one.
    shot = false;
    DialogSteps typed({[&](QDialog& dialog)
                       {
                           auto& create = static_cast<NSelectCreateCategoryDlg&>(dialog);
                           // With no row selected, the name can come only from the edit field.
                           create.GetTable()->GetRows().ClearSelection();
                           create.GetEditField(1300)->SetText(NStr("  Fresh name  "));
                           RunLoopFor(150ms);
                           shot = SaveScreenshot(dialog, "select-create-category.png");
                           dialog.GetPushText(1)->Click();
                       }});
    ASSERT_TRUE(SelectOrTypeCategory(NStr("Choose"), NStr("Select or type"), offered, chosen));
    EXPECT_EQ(Std(chosen), "Fresh name");
    EXPECT_EQ(Std(RememberedCategory()), "Fresh name");
    EXPECT_TRUE(shot);
}

TEST_F(CategoryDialogsGuiTest, EditAttributesRecordsOneUndoAndTouchesEveryRun)
{
    // A persistent definition that the first run uses too; the editor must leave it out of its
    // list.
    SharedCategoryData::FindOrCreate(NStr("Permanent")).SetPersistent(true);
    Gel& first = NewRun();
    Gel& second = NewRun();
    (void)first.GetAnnotationManager()->FindOrCreateCategory(NStr("Permanent"));
    AnnotationCategory& note = first.GetAnnotationManager()->FindOrCreateCategory(NStr("Note"));
    (void)second.GetAnnotationManager()->FindOrCreateCategory(NStr("Note"));
    // A copy and not a reference, since the shared definition is changed below and the undo check
    // needs the earlier colour.
    const CategoryData before = note.GetDefinition();
    RunsRefresh refresh;
    refresh.runs = {&first, &second};
    NDynamicArray<Gel*> selected;
    (void)selected.Add(&first);

    // The undo list is global and may hold records already, so the test checks for one more and
    // not for a total.
    const int undoCount = NUndoList::GetGlobal().GetUndoStack().GetCount();
    std::vector<std::string> listed;
    bool shot = false;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           auto& editor = static_cast<EditAnnotationCategoryAttributeDlg&>(dialog);
                           for (int i = 0; i < editor.GetEditor().GetList().GetCount(); ++i)
                               listed.push_back(Std(editor.GetEditor().GetList()[i].GetName()));
                           // The new colour and the toggle together must give a single undo
                           // record. Toggle 1601 is the one that ends up in hiddenByDefault.
                           dialog.GetColorPicker(10)->SetColor(QColor(9, 8, 7, 0));
                           dialog.GetToggleControl(1601)->SetChecked(true);
                           RunLoopFor(150ms);
                           shot = SaveScreenshot(dialog, "edit-categories-attributes.png");
                           dialog.GetPushText(1)->Click();
                       }});
    // Just the first run is selected, while refresh reports both as open.
    EditAnnotationCategoryAttributes(selected, nullptr, refresh);
    EXPECT_EQ(listed, (std::vector<std::string>{"Note"})) << "permanent ones are edited elsewhere";
    EXPECT_TRUE(shot);
    // Looked up in the registry, where the one definition of Note is shared by the runs that use
    // it.
    const CategoryData& definition = *SharedCategoryData::Find(NStr("Note"));
    EXPECT_EQ(definition.color, QColor(9, 8, 7, 0));
    EXPECT_TRUE(definition.hiddenByDefault);
    const NDynamicArray<NAction*>& undo = NUndoList::GetGlobal().GetUndoStack();
    ASSERT_EQ(undo.GetCount(), undoCount + 1);

    // The stack holds NAction pointers, so the cast also checks that the record is of the expected
    // kind. Applying it must bring back the former state.
    auto* record = dynamic_cast<SharedCategoriesDataUndo*>(undo.GetLast());
    ASSERT_NE(record, nullptr);
    record->Apply();
    EXPECT_EQ(SharedCategoryData::Find(NStr("Note"))->color, before.color);
    EXPECT_FALSE(SharedCategoryData::Find(NStr("Note"))->hiddenByDefault);

    // MS-Runs with permanent categories only have nothing to edit.
    NDynamicArray<Gel*> onlyPermanent;
    // This run has the permanent category alone, so the list of editable ones is empty and a
    // message box is shown in place of the editor.
    Gel& third = NewRun();
    (void)third.GetAnnotationManager()->FindOrCreateCategory(NStr("Permanent"));
    (void)onlyPermanent.Add(&third);
    EditAnnotationCategoryAttributes(onlyPermanent, nullptr, refresh);
    ASSERT_FALSE(boxes.Messages().empty());
    EXPECT_EQ(boxes.Messages().back().text, "No category available");
    EXPECT_EQ(boxes.Messages().back().detail, "No category allows to edit its attributes.");
}

TEST_F(CategoryDialogsGuiTest, CreateCategoryShowsTheNameAndStoresTheControls)
{
    // The dialog writes into this record, which must therefore outlive it.
    CategoryData record;
    bool shot = false;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           // Toggle 1600 is the one stored as unique. The type is left alone, so
                           // the kText found below is what the dialog starts with.
                           dialog.GetToggleControl(1600)->SetChecked(true);
                           RunLoopFor(150ms);
                           shot = SaveScreenshot(dialog, "create-category.png");
                           dialog.GetPushText(1)->Click();
                       }});
    // Built after the steps, which have to be waiting when RunModal starts.
    CreateAnnotationCategoryDlg dialog(NStr("Dose"), record);
    ASSERT_TRUE(dialog.RunModal());
    EXPECT_EQ(Std(record.GetName()), "Dose");
    EXPECT_EQ(record.GetType(), CategoryDataBase::kText);
    EXPECT_TRUE(record.unique);
    EXPECT_TRUE(shot);
}
