#include "reports/NGelTable.h"

#include "base/NModificationNotifier.h"
#include "display/GelPane.h"
#include "project/NClass.h"
#include "project/NPopulationLeaf.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "MSRunFixtures.h"
#include "PaneWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

// The Class cell of the MS-Run table in a sheet of classes: the class shown in the sheet that
// holds the MS-Run, its first membership only.
namespace
{
struct Host : SheetsCommandHost
{
    int GetApplicationMode() override { return 2; }
};

/// Match set "A" with "S" (s1, s2); classes C (s1) with D (s2) below it, and E (s1) beside.
class GelTableClasses : public ::testing::Test
{
protected:
    GelTableClasses()
    {
        GelPane::InstallFactory();
        manager = std::make_unique<SheetsManager>();
        NPopulation* root = files.AddRoot("A");
        NPopulation* sub = root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                             Tree<NPopulation>::kLast);
        std::uint32_t seed = 1;
        for (const char* name : {"s1", "s2"})
            leaves[name] = NPopulation::AddMSRun(sub, AddImage(files, name, seed++),
                                                 Tree<NPopulation>::kLast, false);
        NClass& top = root->GetRootData()->GetClassRoot();
        auto cls = [&](NClass& parent, const char* name, const char* member)
        {
            NClass* made = parent.CreateChild(NStr(name), NStr(""), Tree<NClass>::kLast, false);
            (void)made->AddGel(leaves[member], Tree<NClass>::kLast);
            classes[name] = made;
            return made;
        };
        NClass* c = cls(top, "C", "s1");
        cls(*c, "D", "s2");
        cls(top, "E", "s1");
    }
    ~GelTableClasses() override
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        RunDelayedCallbacks();
        NModificationNotifier::DeliverPending();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
    }

    /// The cell of the column of each MS-Run of the current sheet, by MS-Run name.
    std::map<std::string, std::string> Cells(const char* caption = "Class")
    {
        NDynamicArray<Gel*> all;
        GetCurrentSheet()->GetAllGels(all);
        std::vector<Gel*> gels(all.begin(), all.end());
        NGelTable table;
        table.SetGels(gels);
        std::map<std::string, std::string> out;
        const int column = table.FindColumn(NStr(caption));
        for (int row = 0; row < table.GetRowCount(); ++row)
        {
            NTable::ItemValue value;
            table.GetItemValue(row, column, value);
            NString text;
            value.ToString(text);
            out[gels[std::size_t(row)]->GetName().GetText()] = text.GetText();
        }
        return out;
    }

    Host host;
    FakeRootPanePeerFactory peers;
    IdlePump pump;
    ProjectInFolder files;
    std::unique_ptr<SheetsManager> manager;
    std::map<std::string, NPopulationLeaf*> leaves;
    std::map<std::string, NClass*> classes;
};
} // namespace

TEST_F(GelTableClasses, EachRunNamesItsShownClass)
{
    NDynamicArray<NClass*> shown;
    (void)shown.Add(classes["C"]);
    (void)shown.Add(classes["D"]);
    ASSERT_NE(OpenAnalysisSetSheet(NStr("Classes"), shown), nullptr);
    EXPECT_EQ(Cells(), (std::map<std::string, std::string>{{"s1", "C"}, {"s2", "D"}}));
    EXPECT_EQ(Cells("MatchSet"), (std::map<std::string, std::string>{{"s1", "S"}, {"s2", "S"}}));
}

TEST_F(GelTableClasses, ARunWhoseFirstClassIsNotShownHasAnEmptyClass)
{
    // s1's first membership is C; E, shown here, is its second.
    NDynamicArray<NClass*> shown;
    (void)shown.Add(classes["E"]);
    ASSERT_NE(OpenAnalysisSetSheet(NStr("Classes"), shown), nullptr);
    EXPECT_EQ(Cells(), (std::map<std::string, std::string>{{"s1", ""}}));
}
