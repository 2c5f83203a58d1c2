/*
 * Checks how the match sets common to some runs are offered to the user and how the choice comes
 * back. A scripted presenter takes the place of the real one, records the rows it is shown and
 * returns the rows set for the case. The tree has two candidates for the runs a, c and d: the root
 * and the sub set below it. One world serves all cases, so what a case does to the matches stays
 * for those after it.
 */
#include "match/MatchingTool.h"

#include "GelWorld.h"
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "match/BasePairTable.h"
#include "match/PopulationPairTable.h"
#include "project/SelectionPresenter.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
/// Records what the chooser offers and answers with given rows (none: cancel).
class ChooserAnswer : public SelectionPresenter
{
public:
    // Install returns the presenter that was active, and the destructor puts it back. Copying is
    // deleted because a second object would restore it again.
    ChooserAnswer() : m_previous(Install(this)) {}
    ChooserAnswer(const ChooserAnswer&) = delete;
    ChooserAnswer& operator=(const ChooserAnswer&) = delete;
    ~ChooserAnswer() override { (void)Install(m_previous); }

    bool SelectOne(const NBaseString&, const NBaseString&, const NStringArray&, int, int&) override
    {
        // Refuses the single choice, so a result can come only through SelectRows.
        return false;
    }
    bool SelectRows(const NBaseString& title, const NBaseString& message,
                    const NDynamicArray<NStringArray*>& rows, const std::vector<int>& selected,
                    bool several, const RowsCheck&, std::vector<int>& chosen) override
    {
        asked = std::string(title.GetText()) + "|" + message.GetText() + "|" +
                (several ? "several" : "one");
        labels.clear();
        // Only the first column of a row is kept as its label.
        for (int i = 0; i < rows.GetCount(); ++i)
            labels.push_back((*rows[i])[0]->GetText());
        preselected = selected;
        chosen = answer;
        // An empty answer plays the cancelled dialog: nothing is chosen and the result is false.
        return !chosen.empty();
    }

    std::vector<int> answer;
    std::string asked;
    std::vector<std::string> labels;
    std::vector<int> preselected;

private:
    SelectionPresenter* m_previous;
};

/// Match set "A": MS-Run a (its reference) beside a sub match set "S" of MS-Runs c and d.
struct ChooserWorld
{
    ChooserWorld()
    {
        root = p.AddRoot("A");
        AddLeaf(root, "a");
        sub = root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                Tree<NPopulation>::kLast);
        AddLeaf(sub, "c");
        AddLeaf(sub, "d");
        BuildPairTables(root);
    }
    ChooserWorld(const ChooserWorld&) = delete;
    ChooserWorld& operator=(const ChooserWorld&) = delete;
    ~ChooserWorld()
    {
        // The order matters: the tables go while the tree and the peaks still exist, then the runs
        // let go of their leaves, and pending callbacks are dropped before they could fire on
        // destroyed objects. The members follow in reverse order, the runs before the project.
        DropPairTables(root);
        for (auto& [name, gel] : gels)
            gel->SetLeaf(nullptr);
        QDelayedCallbackManager::Get().DeleteAll();
    }

    void AddLeaf(NPopulation* parent, const std::string& name)
    {
        // The map holds the run for the life of the world; the reference fills the new entry in
        // place.
        Ptr<Gel>& gel = gels[name];
        gel = MakeGel(name);
        NDynamicArray<BaseSpot*> peaks;
        (void)peaks.Add(MakeIsotope(10, 10));
        gel->GetSpotsManager()->AddSpots(peaks, false);
        gel->GetSpotsManager()->Reindex();
        NPopulationLeaf* leaf =
            NPopulation::AddLeaf(parent, gel->GetId(), gel->GetId(), Tree<NPopulation>::kLast);
        leaf->SetName(NStr(name.c_str()));
        gel->SetLeaf(leaf);
    }

    std::vector<Gel*> Runs(const std::string& names)
    {
        std::vector<Gel*> out;
        for (char name : names)
            out.push_back(gels.at(std::string(1, name)).Get());
        return out;
    }

    ProjectInFolder p;
    NPopulation* root = nullptr;
    NPopulation* sub = nullptr;
    std::map<std::string, Ptr<Gel>> gels;
};
} // namespace

// Several common match sets: the user chooses among labelled candidates, shallowest first.
TEST(MatchSetChooser, SeveralCandidatesAreOfferedAndChosen)
{
    ChooserWorld world;
    MessageRecorder boxes;
    ChooserAnswer chooser;
    const NStr title("Match MS-Runs");
    struct Case
    {
        const char* name;
        std::vector<int> answer;
        // Pairs the single peaks of c and d before the chooser is asked.
        bool pairCAndD;
        bool marks;
        std::vector<std::string> labels;
        bool ok;
        // The nodes expected after the call, which for a cancelled choice are those passed in.
        std::vector<NPopulation*> nodes;
    };
    // Row 0 is the root A and row 1 the sub set S. A "~" marks a child without matches to the
    // reference, which is listed first and carries no mark. Pairing c with d clears it from d, but
    // S keeps it in A's row because a is still unmatched.
    const Case cases[] = {
        {"ChooseTheSubSet", {1}, false, false, {"A   ( a, ~S)", "S   ( c, ~d)"}, true, {world.sub}},
        {"ChooseBoth",
         {0, 1},
         false,
         false,
         {"A   ( a, ~S)", "S   ( c, ~d)"},
         true,
         {world.root, world.sub}},
        // Cancel keeps the nodes as they were.
        {"Cancel", {}, false, false, {"A   ( a, ~S)", "S   ( c, ~d)"}, false, {world.root}},
        // Paired children lose their "~"; MS-Runs without normalisation get "*" when asked.
        {"PairedAndMarks", {0}, true, true, {"A   ( a, ~*S)", "S   ( c, *d)"}, true, {world.root}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.pairCAndD)
        {
            // The pairing outlives this local table and would change the labels of any later case,
            // so the case that needs it stands last.
            BasePairTable flat(world.root);
            flat.PairPeaks({world.gels["c"]->GetSpotsManager()->GetSpots()[0],
                            world.gels["d"]->GetSpotsManager()->GetSpots()[0]});
        }
        chooser.answer = c.answer;
        // Passed in and out: the root given here is the row expected to be preselected, and the
        // chosen match sets replace it.
        std::vector<NPopulation*> nodes{world.root};
        EXPECT_EQ(
            ResolveCommonMatchSets(title, nullptr, world.Runs("acd"), false, nodes, true, c.marks),
            c.ok);
        EXPECT_EQ(chooser.asked, "Match MS-Runs|Please choose the MatchSet.|several");
        EXPECT_EQ(chooser.labels, c.labels);
        EXPECT_EQ(chooser.preselected, std::vector<int>{0});
        EXPECT_EQ(nodes, c.nodes);
    }
    // The whole dialogue runs through the chooser; even the cancelled case brings up no message
    // box.
    EXPECT_TRUE(boxes.Messages().empty());
}
