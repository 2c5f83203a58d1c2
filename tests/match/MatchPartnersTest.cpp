/*
 * Checks which node another is matched against, when clearing matches asks the user, and how a run
 * is found to have peaks. The partner cases walk one small tree. The other tests start from four
 * runs whose matches are made pair by pair, and a message recorder both catches the question and
 * supplies the answer, so it must exist before the call.
 */
#include "match/MatchPartners.h"

#include "MessageRecorder.h"
#include "PairTableWorld.h"
#include "base/NTaskDialogPresenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(MatchPartners, ReferenceOrPreviousChildOfASeries)
{
    PairTableWorld world;
    NPopulation* a = world.AddNode(world.root, "a");
    NPopulation* b = world.AddNode(world.root, "b");
    NPopulation* c = world.AddNode(world.root, "c");
    NPopulation* series = world.AddNode(a, "s");
    series->SetSeries(true);
    NPopulation* x = world.AddNode(series, "x");
    NPopulation* y = world.AddNode(series, "y");
    NPopulation* z = world.AddNode(series, "z");
    // Children of an ordinary node pair with its first child, so c gets a and not b. In a series
    // each pairs with the one before it, so z gets y. A first child has no partner.
    const struct
    {
        const char* name;
        NPopulation* node;
        NPopulation* partner;
    } cases[] = {{"Root", world.root, nullptr},  {"Reference", a, nullptr}, {"Second", b, a},
                 {"Third", c, a},                {"FirstOfSeries", x, nullptr},
                 {"SecondOfSeries", y, x},       {"ThirdOfSeries", z, y}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetMatchPartner(c.node), c.partner);
    }
}

/// MS-Runs a (the reference), b, c and d of twelve peaks; b shares 10 matches with a, c 5.
struct MatchedWorld : PairTableWorld
{
    MatchedWorld()
    {
        for (const char* name : {"a", "b", "c", "d"})
            AddLeaf(root, name, 12);
        // The tables are built once all four runs are in the tree and before the first pair is
        // made.
        BuildPairTables(root);
        for (int i = 0; i < 10; ++i)
            (void)Pair("a" + std::to_string(i) + " b" + std::to_string(i));
        for (int i = 0; i < 5; ++i)
            (void)Pair("a" + std::to_string(i) + " c" + std::to_string(i));
    }
    // Each letter names one run, in the order given; an unknown letter makes at() throw.
    std::vector<Gel*> Runs(const std::string& names)
    {
        std::vector<Gel*> out;
        for (char n : names)
            out.push_back(gels.at(std::string(1, n)).Get());
        return out;
    }
};

TEST(MatchPartners, ClearingAsksWithTheCountsOfMatchedRuns)
{
    for (const bool yes : {true, false})
    {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // A new world and recorder for each answer keep the message count at one and the matches
        // at their starting number.
        MatchedWorld world;
        MessageRecorder messages;
        messages.Answer(yes ? NTaskDialogPresenter::kFirstButton
                            : NTaskDialogPresenter::kFirstButton + 1);
        EXPECT_EQ(ConfirmClearingMatches(world.Runs("bcd"), {world.root},
                                         NStr("Do you want to clear your matches before rematching?")),
                  yes);
        ASSERT_EQ(messages.Messages().size(), 1u);
        const MessageRecorder::Message& m = messages.Messages()[0];
        EXPECT_EQ(m.title, "Matching");
        EXPECT_EQ(m.text, "Do you want to clear your matches before rematching?");
        // b brings 10 matches and c 5, which makes 15; d has none and is left out of the run
        // count.
        EXPECT_EQ(m.detail, "2 MS-Runs are already matched. The 15 matches will be cleared.");
        EXPECT_EQ(m.buttons, (std::vector<std::string>{"Yes", "No"}));
        EXPECT_EQ(m.checkBox, NTaskDialogPresenter::kApplyToAll);
    }
}

TEST(MatchPartners, NothingToClearAsksNothing)
{
    MatchedWorld world;
    MessageRecorder messages;
    // d has no match, and the reference has no partner to count against.
    EXPECT_TRUE(ConfirmClearingMatches(world.Runs("da"), {world.root}, NStr("Are you sure?")));
    // The call returns true without a question, so a caller goes on just as after Yes.
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(MatchPartners, HasPeaksSetsThePeaksPresentFlag)
{
    MatchedWorld world;
    world.AddLooseGel("e", 0);
    EXPECT_FALSE(GelHasPeaks(nullptr));
    EXPECT_FALSE(GelHasPeaks(world.gels.at("e").Get()));
    Gel* a = world.gels.at("a").Get();
    EXPECT_TRUE(GelHasPeaks(a));
    // Read after GelHasPeaks(a), because that call is what sets the flag.
    EXPECT_TRUE(a->HasPeaksPresent());
}
} // namespace
