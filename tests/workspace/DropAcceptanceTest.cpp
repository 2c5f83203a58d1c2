#include "DropWorld.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Labels = std::vector<std::string>;

struct Named
{
    const char* name;  // short name in the table
    const char* state; // what the fixture makes of it
    Labels path;
};

const std::vector<Named>& Targets()
{
    static const std::vector<Named> targets = {
        {"Alpha", "project", {"Alpha"}},
        {"M", "root match set, holds sub-match sets", {"Alpha", "M"}},
        {"Match", "\"Match\" item of M", {"Alpha", "M", "Match"}},
        {"S1", "sub-match set, holds MS-Runs", {"Alpha", "M", "Match", "S1"}},
        {"E", "empty sub-match set", {"Alpha", "M", "Match", "E"}},
        {"Series", "series, holds a DIGE set", {"Alpha", "M", "Match", "Series"}},
        {"D", "DIGE set", {"Alpha", "M", "Match", "Series", "D"}},
        {"Aa1", "MS-Run of S1", {"Alpha", "M", "Match", "S1", "Aa1"}},
        {"Ad1", "MS-Run of D", {"Alpha", "M", "Match", "Series", "D", "Ad1"}},
        {"Class", "class tree of M", {"Alpha", "M", "Class"}},
        {"G", "class with sub-classes", {"Alpha", "M", "Class", "G"}},
        {"C1", "class with MS-Runs of S1", {"Alpha", "M", "Class", "G", "C1"}},
        {"C1/Aa1", "MS-Run of C1", {"Alpha", "M", "Class", "G", "C1", "Aa1"}},
        {"pool", "image-pool file", {"Image Pool", "pool"}},
    };
    return targets;
}

const std::vector<Named>& Dragged()
{
    static const std::vector<Named> dragged = {
        {"Beta", "project", {"Beta"}},
        {"S2", "sub-match set of M", {"Alpha", "M", "Match", "S2"}},
        {"D", "DIGE set", {"Alpha", "M", "Match", "Series", "D"}},
        {"Beta/M", "root match set of Beta", {"Beta", "M"}},
        {"Ab1", "MS-Run of S2", {"Alpha", "M", "Match", "S2", "Ab1"}},
        {"Ad2", "MS-Run of D", {"Alpha", "M", "Match", "Series", "D", "Ad2"}},
        {"Bb1", "MS-Run of Beta", {"Beta", "M", "Match", "S2", "Bb1"}},
        {"C2", "class of M's tree", {"Alpha", "M", "Class", "G", "C2"}},
        {"Beta/C2", "class of Beta's tree", {"Beta", "M", "Class", "G", "C2"}},
        {"C2/Ab1", "MS-Run of C2", {"Alpha", "M", "Class", "G", "C2", "Ab1"}},
        {"pool", "image-pool file", {"Image Pool", "pool"}},
        {"Grp", "image-pool DIGE group", {"Image Pool", "Grp"}},
        {"Grp/g1", "file of a DIGE group", {"Image Pool", "Grp", "g1"}},
    };
    return dragged;
}
} // namespace

class DropAcceptance : public DropWorld
{
protected:
    void SetUp() override
    {
        DropWorld::SetUp();
        ASSERT_NE(fixture.alpha.root->CreateChild(NStr("E"), NPopulation::kNode, NStr(""), false,
                                                  Tree<NPopulation>::kLast),
                  nullptr);
        window->GetView().Rebuild();
    }
};

TEST_F(DropAcceptance, EveryTargetJudgesEveryDraggedKindByItsRules)
{
    // target -> dragged -> accepted (the same with and without copy in this fixture).
    std::map<std::pair<std::string, std::string>, bool> accepted;
    std::ofstream out(OutputFolder() / "workspace-drop-acceptance.tsv");
    out << "target\ttarget state\tdragged\tdragged state\tcopy\tmove\n";
    for (const Named& target : Targets())
    {
        QTreeItem* t = Find(target.path);
        ASSERT_NE(t, nullptr) << target.name;
        for (const Named& dragged : Dragged())
        {
            QTreeItem* d = Find(dragged.path);
            ASSERT_NE(d, nullptr) << dragged.name;
            const bool copy = t->CanAccept(d, true);
            const bool move = t->CanAccept(d, false);
            out << target.name << '\t' << target.state << '\t' << dragged.name << '\t'
                << dragged.state << '\t' << copy << '\t' << move << '\n';
            EXPECT_EQ(copy, move) << target.name << " " << dragged.name;
            accepted[{target.name, dragged.name}] = move;
        }
    }
    // Each row: the rule that decides it.
    const std::vector<std::tuple<const char*, const char*, bool>> rules = {
        {"Alpha", "Beta", true},         // projects reorder
        {"Alpha", "Beta/M", true},       // match sets of any project
        {"Alpha", "Grp", true},          // pool DIGE groups
        {"Alpha", "Ab1", false},         // MS-Runs never on a project
        {"Alpha", "C2", false},
        {"M", "S2", true},               // a match set on a match set
        {"M", "Ad2", true},              // a DIGE MS-Run on a match set of sub-match sets
        {"M", "Grp", true},
        {"S1", "Ab1", true},             // an MS-Run on a match set of MS-Runs
        {"S1", "Ad2", false},            // a DIGE MS-Run there only when it is empty
        {"E", "Ad2", true},
        {"S1", "Grp", false},            // a DIGE group refused by a match set of MS-Runs
        {"E", "Grp", true},
        {"S1", "pool", true},
        {"S1", "Grp/g1", false},         // a group's file is judged as its group
        {"D", "Ab1", false},             // a DIGE set takes no plain MS-Run
        {"D", "Ad2", true},              // but its own, reordered
        {"D", "pool", false},
        {"D", "Grp", true},
        {"Match", "Grp", true},
        {"Aa1", "Ab1", true},            // MS-Runs of the same project
        {"Aa1", "Bb1", false},
        {"Aa1", "pool", false},          // the pool has no project
        {"Ad1", "Ad2", true},            // reordering inside the DIGE set
        {"Ad1", "Ab1", false},
        {"Class", "C2", true},
        {"Class", "Beta/C2", false},     // another class tree
        {"Class", "S2", true},
        {"Class", "Ab1", true},
        {"Class", "C2/Ab1", false},
        {"G", "Ab1", false},             // a class with sub-classes takes no MS-Run
        {"G", "C2", true},
        {"C1", "Ab1", true},
        {"C1", "C2/Ab1", true},
        {"C1", "Ad2", false},            // C1's MS-Runs are not all in DIGE sets
        {"C1", "Bb1", false},
        {"C1/Aa1", "C2/Ab1", true},
        {"C1/Aa1", "Ab1", true},
        {"C1/Aa1", "Ad2", true},
        {"C1/Aa1", "C2", false},
        {"pool", "pool", false},         // pool items take nothing
    };
    for (const auto& [target, dragged, expected] : rules)
        EXPECT_EQ(accepted.at({target, dragged}), expected) << target << " <- " << dragged;
}

TEST_F(DropAcceptance, MatchSetTargetsLetMatchSetsCarryTheirMSRunsAndClassTargetsTrimChildren)
{
    struct Case
    {
        const char* name;
        Labels target;
        std::vector<Labels> dragged;
        std::vector<std::string> kept;
    };
    const Labels s2 = {"Alpha", "M", "Match", "S2"};
    const Labels ab1 = {"Alpha", "M", "Match", "S2", "Ab1"};
    const Labels aa1 = {"Alpha", "M", "Match", "S1", "Aa1"};
    const Labels c2 = {"Alpha", "M", "Class", "G", "C2"};
    const Labels c2ab1 = {"Alpha", "M", "Class", "G", "C2", "Ab1"};
    const Case cases[] = {
        {"RunFirstThenItsMatchSet", {"Alpha", "M"}, {ab1, aa1, s2}, {"S2"}},
        {"MatchSetFirst", {"Alpha", "M"}, {s2, aa1}, {"S2"}},
        {"RunsAlone", {"Alpha", "M"}, {aa1, ab1}, {"Aa1", "Ab1"}},
        {"PoolFileBeforeAMatchSet", {"Alpha", "M"}, {{"Image Pool", "pool"}, aa1, s2},
         {"pool", "Aa1", "S2"}},
        {"ClassWithItsMSRun", {"Alpha", "M", "Class"}, {c2, c2ab1}, {"C2"}},
        {"ProjectKeepsAll", {"Alpha"}, {s2, ab1}, {"S2", "Ab1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QTreeItemArray items;
        for (const Labels& path : c.dragged)
            (void)items.Add(Find(path));
        ASSERT_TRUE(Find(c.target)->FilterPaste(items));
        std::vector<std::string> kept;
        for (QTreeItem* item : items)
        {
            NString text;
            item->GetText(text);
            kept.emplace_back(text.GetText(), std::size_t(text.GetLength()));
        }
        EXPECT_EQ(kept, c.kept);
    }
}
