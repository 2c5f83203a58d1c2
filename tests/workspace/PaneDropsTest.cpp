/*
 * Plays pane drags through to the tree without a mouse. The fixture puts the same gels on two
 * kinds of sheet, and a scripted driver takes the toolkit's place: its callback gets the payload
 * string, has the drop target turn it back into dragged objects, and offers them to a tree item.
 * What an accepted drop does to the populations happens later, so the tests fire the due callbacks
 * before they compare the tree's contents.
 */
#include "DropWorld.h"

#include "ScriptedDragDriver.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/LabelControl.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "ui/DelayedCallback.h"
#include "ui/DragAndDrop.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Panes dragged from a sheet's labels onto tree items: what reaches the item is what the
// running drag's token names, as the tree's drop target takes it.
namespace
{
class PaneDrops : public DropWorld
{
protected:
    void SetUp() override
    {
        DropWorld::SetUp();
        GelPane::InstallFactory();
        SheetPaneHost::Ensure();
        const std::string folder = std::filesystem::path(fixture.PoolFile()).parent_path();
        // Both kinds of sheet get the same panes, so a refusal for one kind cannot come from
        // different contents.
        for (int kind : {Sheet::kImagePoolSheet, Sheet::kMatchSetSheet})
        {
            Sheet* sheet = NewSheetOfKind(nullptr, NStr("Runs"), kind);
            sheets.push_back(sheet);
            for (const char* entry : {"Files:pool", "Grp:g1", "Grp:g2"})
            {
                // An entry reads stack:gel. "Grp:g1" splits into the stack "Grp" and the gel "g1",
                // which is also the base name of its file, g1.ims.
                const std::string name = std::string(entry).substr(std::string(entry).find(':') + 1);
                GelID id;
                ASSERT_TRUE(id.Register(PathOf(folder + "/" + name + ".ims")));
                Ptr<Gel> gel;
                ASSERT_TRUE(OpenGel(id, gel));
                const std::string stack = std::string(entry).substr(0, std::string(entry).find(':'));
                GelPane* pane = sheet->AddPane(*gel, NStr(stack.c_str()), 0);
                ASSERT_NE(pane, nullptr);
                // An automatic layout: the label drags the selected panes.
                pane->GetGridCell()->GetStackPane()->SetLayout(0, 0);
                panes[kind][name] = pane;
            }
        }
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the sheets were made after the base's set-up, so they go before
        // its tear-down.
        for (Sheet* sheet : sheets)
            delete sheet;
        sheets.clear();
        DropWorld::TearDown();
    }

    /// Drags the selected panes named from the label of the first; the drop goes to target
    /// when given, through the payload the toolkit carries (forged when told). The effect.
    int DragOnto(int kind, const std::vector<std::string>& names, QTreeItem* target, bool forged,
                 bool& accepted)
    {
        // Selection outlives a drag, so panes left selected by an earlier call would travel along
        // with this one.
        for (auto& [name, pane] : panes[kind])
            pane->SetSelected(false);
        for (const std::string& name : names)
            panes[kind].at(name)->SetSelected(true);
        ScriptedDragDriver driver;
        driver.gestures = {{DragAndDrop::Driver::Gesture::Move, QPoint(5000, 5000)}};
        accepted = false;
        driver.onDrag = [&](const std::string& payload) {
            // The tree's drop target: the item under the pointer, asked, then given the objects.
            DragAndDrop::Objects* objects =
                DragAndDrop::DropTarget::GetDraggedObjects(forged ? payload + "x" : payload);
            // A payload that yields no objects and an item that refuses them both end here with
            // accepted still false; the null test has to come first because the item is handed the
            // pointer.
            if (objects == nullptr || !target->CanAcceptData(objects, 0))
                return DragAndDrop::kEffectNone;
            // Set before DropData runs, so accepted reports the item's consent even if the drop
            // itself then returns false.
            accepted = true;
            return target->DropData(objects, 0) ? DragAndDrop::kEffectMove
                                                : DragAndDrop::kEffectNone;
        };
        // The label comes from names[0], so names must hold at least one entry.
        LabelControl& label = panes[kind].at(names[0])->GetGridCell()->GetLabel();
        (void)label.StartDrag(QRect(0, 0, 10, 10), QPoint(5, 5), nullptr);
        // The result counts the payloads the driver saw, with -1 for none; the 1 that callers
        // assert means exactly one drag ran.
        return driver.payloads.empty() ? -1 : int(driver.payloads.size());
    }

    // Owned here and deleted in TearDown.
    std::vector<Sheet*> sheets;
    // Keyed by sheet kind, then by gel name; TearDown deletes the sheets, not these pointers.
    std::map<int, std::map<std::string, GelPane*>> panes;
};
} // namespace

TEST_F(PaneDrops, PoolPanesOnAMatchSetAreAddedAfterTheDropHasReturned)
{
    QMatchSetItem* s1 = Set({"Alpha", "M", "Match", "S1"});
    bool accepted = false;
    ASSERT_EQ(DragOnto(Sheet::kImagePoolSheet, {"pool"}, s1, false, accepted), 1);
    EXPECT_TRUE(accepted);
    // Deferred: nothing yet.
    EXPECT_EQ(Children(fixture.alpha.s1), (std::vector<std::string>{"Aa1", "Aa2"}));
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(Children(fixture.alpha.s1), (std::vector<std::string>{"Aa1", "Aa2", "pool"}));
    // The drop moves the gel: "pool" has left the pool, and the group's two files stay.
    EXPECT_EQ(PoolFiles(), (std::vector<std::string>{"Grp:g1", "Grp:g2"}));
}

TEST_F(PaneDrops, AGroupsPanesOnAProjectBecomeADigeSetOfANewRootMatchSet)
{
    // Answers the name question for the new match set, which is found as "N" below.
    dialogs.names.push_back({"N", "", false, false});
    bool accepted = false;
    ASSERT_EQ(DragOnto(Sheet::kImagePoolSheet, {"g1", "g2"}, Find({"Alpha"}), false, accepted), 1);
    EXPECT_TRUE(accepted);
    QDelayedCallbackManager::Get().FireDue();
    NPopulationContainer& roots = fixture.alpha.project->GetContainer();
    ASSERT_EQ(roots.GetCount(), 2);
    // The new root follows the existing one. The panes' stack name "Grp" becomes its child, and
    // that child holds the two gels in the order g1, g2.
    NPopulation* n = roots.GetAt(1);
    EXPECT_EQ(Str(n->GetName()), "N");
    EXPECT_EQ(Children(n), std::vector<std::string>{"Grp"});
    EXPECT_EQ(Children(n->GetChild(0)), (std::vector<std::string>{"g1", "g2"}));
}

TEST_F(PaneDrops, ForgedPayloadsAndMatchSetSheetPanesReachNoItem)
{
    struct Case
    {
        const char* name;
        int kind;
        bool forged;
    };
    // Each case changes one thing from the accepted drop of the first test: the payload string, or
    // the kind of sheet the pane comes from.
    const Case cases[] = {
        {"ForgedToken", Sheet::kImagePoolSheet, true},
        {"FromAMatchSetSheet", Sheet::kMatchSetSheet, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool accepted = true;
        // The drag itself still runs, hence 1; the refusal happens at the drop.
        ASSERT_EQ(DragOnto(c.kind, {"pool"}, Set({"Alpha", "M", "Match", "S1"}), c.forged,
                           accepted),
                  1);
        EXPECT_FALSE(accepted);
        // Fired although nothing was accepted, so that work queued in spite of the refusal would
        // show up in the children.
        QDelayedCallbackManager::Get().FireDue();
        EXPECT_EQ(Children(fixture.alpha.s1), (std::vector<std::string>{"Aa1", "Aa2"}));
    }
}
