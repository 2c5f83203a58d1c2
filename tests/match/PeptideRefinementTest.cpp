/*
 * Checks how peptide groups are refined after matching, on two small artificial MS-Runs whose
 * peaks have readable names. RefineWorld opens the runs, adds the peaks and builds the matching
 * state. The test then pairs elements by name, runs either the realignment alone or the whole
 * refinement, and compares pairs and groups as short texts. A case ends with a reset that must
 * bring both runs back to the peaks they had before. The order is fixed: peaks first, then the
 * elements, then the pairs, then the refinement.
 */
#include "match/PeptideRefinement.h"

#include "GelWorld.h"
#include "MSImageReference.h"
#include "match/MatchingMS.h"
#include "msrun/Charge.h"
#include "msrun/Isotope.h"
#include "msrun/MSImageAxes.h"
#include "msrun/SpotsManager.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
/// One isotope: its name, pixel and the name of its group (empty: lone); groups are of charge 2,
/// two pixels (0.5 m/z) per isotope.
struct IsoDef
{
    const char* name;
    int x;
    int y;
    const char* group = "";
};

/// A bright pixel of the run's image.
struct Bump
{
    // x and y index the image directly, so both must lie between 0 and 99.
    int x;
    int y;
    int value;
};

/// An open MS-Run of 100 x 100 pixels of value 1 but the bumps: m/z 400 + 0.25 x, y seconds.
Ptr<Gel> OpenRun(const char* name, const std::vector<Bump>& bumps)
{
    // The process id keeps test processes that run side by side apart, and the counter keeps apart
    // the runs opened within one process.
    static int counter = 0;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-refine-" +
                             std::to_string(getpid()) + "-" + std::to_string(++counter) + name +
                             ".ims";
    msimage_test::Image pixels(100, msimage_test::Row(100, 1));
    // The image is stored by rows, so y is the outer index.
    for (const Bump& b : bumps)
        pixels[std::size_t(b.y)][std::size_t(b.x)] = b.value;
    EXPECT_TRUE(msimage_test::WriteImage(path, pixels));
    Ptr<Gel> gel;
    CreateGelForNewFile(msimage_test::PathOf(path), gel);
    EXPECT_TRUE(gel->EnsureImage());
    auto axes = std::make_unique<MSImageAxes>();
    // Two pixels are 0.5 m/z, the distance between isotopes of charge 2. Pixel 20 lies at m/z 405,
    // and the fourth isotope of a group starting there lies at pixel 26, m/z 406.5.
    axes->SetXAxis(std::make_unique<LinearAxis>(400.0, 0.25, 100));
    axes->SetYAxis(std::make_unique<LinearAxis>(0.0, 1.0, 100));
    gel->SetAxes(std::move(axes));
    return gel;
}

/// A reference MS-Run "a" and a run "b" with named peaks and their matching state.
class RefineWorld
{
public:
    // The reference gets a flat image and only the run gets the bumps. BuildElements comes last
    // because it makes the elements from the peaks and groups present at that time.
    RefineWorld(const std::vector<IsoDef>& a, const std::vector<IsoDef>& b,
                const std::vector<Bump>& bumps)
        : reference(OpenRun("a", {})), run(OpenRun("b", bumps))
    {
        AddPeaks(*reference, a);
        AddPeaks(*run, b);
        (void)state.BuildElements(*reference, *run, {}, {});
    }
    // Clears the queued callbacks while both runs still exist, since the members are destroyed
    // only after this body.
    ~RefineWorld() { QDelayedCallbackManager::Get().DeleteAll(); }
    RefineWorld(const RefineWorld&) = delete;
    RefineWorld& operator=(const RefineWorld&) = delete;

    void AddPeaks(Gel& gel, const std::vector<IsoDef>& defs)
    {
        NDynamicArray<BaseSpot*> list;
        std::map<std::string, Charge*> groups;
        for (const IsoDef& def : defs)
        {
            Isotope* iso = MakeIsotope(def.x, def.y, 1, 10.0f);
            (void)list.Add(iso);
            names[iso] = def.name;
            if (*def.group == '\0')
                continue;
            // A reference into the map, so the new group is stored under its name and later
            // isotopes with the same group name join it. The group is made when its first isotope
            // is met.
            Charge*& group = groups[def.group];
            if (group == nullptr)
            {
                group = new Charge();
                group->SetCharge(2);
                (void)list.Add(group);
                names[group] = def.group;
            }
            group->AddChild(iso);
        }
        // The groups are updated from their isotopes once all members are attached, and the index
        // is built last, when the peaks no longer change.
        gel.GetSpotsManager()->AddSpots(list, false);
        for (auto& [name, group] : groups)
            group->UpdateFromIsotopes();
        gel.GetSpotsManager()->Reindex();
    }

    // Looks through the reference first and then the run, so a name must be unique across both.
    // Call it before the refinement: looking up a peak that has no name yet adds an empty one, and
    // Name would then return that instead of "new" or "made".
    MatchingElt* Element(const std::string& name)
    {
        for (auto* side : {&state.referenceElements, &state.runElements})
            for (const auto& e : *side)
                if (names[e->peak] == name)
                    return e.get();
        ADD_FAILURE() << "no element " << name;
        return nullptr;
    }

    void Pair(const std::string& x, const std::string& y)
    {
        MatchingElt* a = Element(x);
        MatchingElt* b = Element(y);
        // The link is set on both sides, as each element must lead to the other.
        a->partner = b;
        b->partner = a;
    }

    std::string Name(BaseSpot* peak)
    {
        const auto at = names.find(peak);
        if (at != names.end())
            return at->second;
        // Peaks that the refinement creates are not in names, so they show as "new" for a group
        // and "made" for an isotope.
        return peak->GetKind() == BaseSpot::kCharge ? "new" : "made";
    }

    /// "a-b" of every pair, sorted.
    std::string Pairs()
    {
        std::vector<BaseSpot*> a;
        std::vector<BaseSpot*> b;
        // Fills two lists of equal length in which entries at the same index form a pair. Once
        // groups are matched, one word such as "P-G" stands in place of the isotope pairs.
        state.ExtractPairs(a, b);
        std::vector<std::string> words;
        for (std::size_t i = 0; i < a.size(); ++i)
            words.push_back(Name(a[i]) + "-" + Name(b[i]));
        std::sort(words.begin(), words.end());
        std::string out;
        for (const auto& w : words)
            out += (out.empty() ? "" : " ") + w;
        return out;
    }

    /// The run's groups: "name(z)[mark]:member[mark] ...", one per group, sorted.
    std::string Groups(Gel& gel)
    {
        std::vector<std::string> words;
        for (BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
        {
            if (peak->GetKind() != BaseSpot::kCharge)
                continue;
            std::ostringstream w;
            w << Name(peak) << "(" << static_cast<Charge*>(peak)->GetCharge() << ")"
              << (peak->GetFirstStatus() != 0 ? "*" : "") << ":";
            // A star shows the first status and a plus the second, so "made*+" has both set and
            // "w+" only the second. Members keep the order they have in the group; only the groups
            // are sorted.
            for (BaseSpot* m : peak->GetChildren())
                w << " " << Name(m) << (m->GetFirstStatus() != 0 ? "*" : "")
                  << (m->GetSecondStatus() != 0 ? "+" : "");
            words.push_back(w.str());
        }
        std::sort(words.begin(), words.end());
        std::string out;
        for (const auto& w : words)
            out += (out.empty() ? "" : " | ") + w;
        return out;
    }

    /// Every peak with its links, position, box and marks, for before/after comparisons.
    static std::string Dump(Gel& gel)
    {
        std::ostringstream out;
        // Reindexing first puts the peaks in index order, so that texts taken before and after a
        // change can be compared line by line.
        gel.GetSpotsManager()->Reindex();
        for (BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
        {
            const QRect& box = peak->GetBounds();
            out << peak->GetId() << " k" << peak->GetKind() << " (" << peak->GetX() << ","
                << peak->GetY() << ") [" << box.left << " " << box.top << " " << box.right << " "
                << box.bottom << "] s" << int(peak->GetFirstStatus())
                << int(peak->GetSecondStatus()) << " p"
                << (peak->GetParent() != nullptr ? peak->GetParent()->GetId() : 0) << " c";
            for (BaseSpot* m : peak->GetChildren())
                out << " " << m->GetId();
            out << "\n";
        }
        // The number of top-level peaks also shows whether an isotope became, or stopped being, a
        // member of a group.
        out << "top " << gel.GetSpotsManager()->GetTopLevelSpots().GetCount();
        return out.str();
    }

    Ptr<Gel> reference;
    Ptr<Gel> run;
    MatchingState state;
    std::map<BaseSpot*, std::string> names;
};

/// A group of charge 2 on row y: names prefix0.., x from x0 every 2 pixels.
std::vector<IsoDef> Group(const char* group, const std::vector<const char*>& isotopes, int x0,
                          int y)
{
    std::vector<IsoDef> out;
    // With x0 = 20, four isotopes land on x = 20, 22, 24 and 26.
    for (std::size_t k = 0; k < isotopes.size(); ++k)
        out.push_back({isotopes[k], x0 + 2 * int(k), y, group});
    return out;
}

std::vector<IsoDef> Join(std::vector<IsoDef> a, const std::vector<IsoDef>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct RefineCase
{
    const char* what;
    std::vector<IsoDef> reference;
    std::vector<IsoDef> run;
    std::vector<Bump> bumps;
    std::vector<std::pair<const char*, const char*>> pairs;
    // When set, only RealignPeptideIsotopes runs; otherwise the whole refinement does.
    bool realignOnly;
    const char* expectedPairs;
    const char* expectedRunGroups;
    /// More checks on the world after the refinement.
    std::function<void(RefineWorld&)> check;
};

TEST(PeptideRefinementTest, CasesOfTheRefinement)
{
    // In the first case r0 to r2 are paired with g1 to g3, an offset of one, and only r3 lies in
    // H. G wins, so r3 goes to isotope 3 + 1 = 4, which is g4; without a g4 it loses its partner.
    // Several later cases probe limits: scans 50 and 52 still make a group but 50 and 53 do not, w
    // at (26, 52) lies on the edge of the 5 x 5 window around (26, 50), and a target at x = 96 + 4
    // = 100 is past the last pixel, 99.
    const std::vector<RefineCase> cases = {
        {"isotopes realigned on the offset of the best partner group",
         Group("P", {"r0", "r1", "r2", "r3"}, 20, 50),
         Join(Group("G", {"g0", "g1", "g2", "g3", "g4"}, 18, 50), Group("H", {"h0", "h1"}, 60, 50)),
         {},
         {{"r0", "g1"}, {"r1", "g2"}, {"r2", "g3"}, {"r3", "h0"}},
         true,
         "r0-g1 r1-g2 r2-g3 r3-g4",
         "G(2): g0 g1 g2 g3 g4 | H(2): h0 h1",
         nullptr},
        {"isotope 3 unpaired when the partner group has no isotope 4",
         Group("P", {"r0", "r1", "r2", "r3"}, 20, 50),
         Join(Group("G", {"g0", "g1", "g2", "g3"}, 18, 50), Group("H", {"h0", "h1"}, 60, 50)),
         {},
         {{"r0", "g1"}, {"r1", "g2"}, {"r2", "g3"}, {"r3", "h0"}},
         true,
         "r0-g1 r1-g2 r2-g3",
         "G(2): g0 g1 g2 g3 | H(2): h0 h1",
         nullptr},
        {"two matched lone isotopes within the scan tolerance make a created group",
         Group("P", {"r0", "r1"}, 20, 50),
         {{"l0", 20, 50}, {"l1", 22, 52}},
         {},
         {{"r0", "l0"}, {"r1", "l1"}},
         false,
         "P-new",
         "new(2)*: l0+ l1+",
         nullptr},
        {"two matched lone isotopes beyond the scan tolerance make none",
         Group("P", {"r0", "r1"}, 20, 50),
         {{"l0", 20, 50}, {"l1", 22, 53}},
         {},
         {{"r0", "l0"}, {"r1", "l1"}},
         false,
         "r0-l0 r1-l1",
         "",
         nullptr},
        {"a single matched lone isotope makes no group",
         Group("P", {"r0", "r1"}, 20, 50),
         {{"l0", 20, 50}, {"l1", 40, 50}},
         {},
         {{"r0", "l0"}},
         false,
         "r0-l0",
         "",
         nullptr},
        {"the envelope completed from a lone isotope in the 5 x 5 window",
         Group("P", {"r0", "r1", "r2", "r3"}, 20, 50),
         Join(Group("G", {"g0", "g1", "g2"}, 20, 50), {{"w", 26, 52}}),
         {},
         {{"r0", "g0"}, {"r1", "g1"}, {"r2", "g2"}},
         false,
         "P-G",
         "G(2): g0 g1 g2 w+",
         nullptr},
        {"without a lone isotope, the envelope completed from the image around the target",
         Group("P", {"r0", "r1", "r2", "r3"}, 20, 50),
         Group("G", {"g0", "g1", "g2"}, 20, 50),
         {{29, 50, 70}},
         {{"r0", "g0"}, {"r1", "g1"}, {"r2", "g2"}},
         false,
         "P-G",
         "G(2): g0 g1 g2 made*+",
         [](RefineWorld& w)
         {
             // In this case the created isotope is the only peak with the first status set, so the
             // mark is enough to find it.
             const BaseSpot* made = nullptr;
             for (BaseSpot* peak : w.run->GetSpotsManager()->GetSpots())
                 if (peak->GetFirstStatus() != 0)
                     made = peak;
             ASSERT_NE(made, nullptr);
             // The regional maximum nearest the target (26, 50) gives the value and the box.
             EXPECT_EQ(made->GetValue(0), 70.0f);
             // The new isotope stays at the target, while its box surrounds the bump at (29, 50),
             // three pixels away, with one pixel on each side.
             EXPECT_EQ(made->GetPosition(), QPoint(26, 50));
             EXPECT_EQ(made->GetBounds(), QRect(28, 49, 30, 51));
         }},
        {"an end isotope of another group moves over and is listed",
         Group("P", {"r0", "r1", "r2"}, 20, 50),
         Join(Group("G", {"g0", "g1"}, 20, 50),
              {{"c0", 24, 52, "C"}, {"c1", 26, 58, "C"}, {"c2", 28, 58, "C"}}),
         {},
         {{"r0", "g0"}, {"r1", "g1"}},
         false,
         "P-G",
         "C(2): c1 c2 | G(2): g0 g1 c0+",
         [](RefineWorld& w)
         {
             // An entry holds the group the isotope came from and the isotope itself. c0 at (24,
             // 52) is near the target (24, 50) and at the end of C, so C goes on with c1 and c2.
             const auto& moved = w.run->GetSpotsManager()->GetMovedIsotopes();
             ASSERT_EQ(moved.size(), 1u);
             EXPECT_EQ(w.Name(moved[0].first), "C");
             EXPECT_EQ(w.Name(moved[0].second), "c0");
         }},
        {"a target outside the image adds nothing",
         Group("P", {"r0", "r1", "r2"}, 96, 50),
         Group("G", {"g0", "g1"}, 96, 50),
         {},
         {{"r0", "g0"}, {"r1", "g1"}},
         false,
         "P-G",
         "G(2): g0 g1",
         nullptr},
    };
    // Each case twice: with the group fields that BuildElements recorded, and with every view
    // read from the peaks; both give the same pairs, groups and peaks.
    for (const RefineCase& c : cases)
    {
        // Holds the run's text at index 0 and the reference's at index 1. The round with recorded
        // fields fills them and the second round compares with them, so true must come first.
        std::string refined[2];
        for (const bool recorded : {true, false})
        {
            SCOPED_TRACE(std::string(c.what) + (recorded ? "" : ", views from the peaks"));
            RefineWorld world(c.reference, c.run, c.bumps);
            ASSERT_TRUE(world.state.groupsRecorded);
            // BuildElements has set the flag; overriding it makes the refinement read the groups
            // from the peaks in the second round.
            world.state.groupsRecorded = recorded;
            for (const auto& [x, y] : c.pairs)
                world.Pair(x, y);
            // Taken after pairing, which touches only the elements, and before the refinement
            // changes any peak.
            const std::string before = RefineWorld::Dump(*world.run);
            const std::string beforeReference = RefineWorld::Dump(*world.reference);
            if (c.realignOnly)
            {
                RealignPeptideIsotopes(world.state.referenceElements, world.state.runElements);
            }
            else
            {
                MatchingMS matcher(NStr("Match MS-Runs"), nullptr, true);
                matcher.RefinePeptideMatching(world.state, *world.reference, *world.run);
            }
            EXPECT_EQ(world.Pairs(), c.expectedPairs);
            EXPECT_EQ(world.Groups(*world.run), c.expectedRunGroups);
            // A case with nullptr has an empty function and needs no further check.
            if (c.check)
                c.check(world);
            for (Gel* gel : {world.run.Get(), world.reference.Get()})
            {
                // Groups adds the names and charges, which Dump leaves out.
                const std::string dump = RefineWorld::Dump(*gel) + "\n" + world.Groups(*gel);
                std::string& first = refined[gel == world.run.Get() ? 0 : 1];
                if (recorded)
                    first = dump;
                else
                    EXPECT_EQ(dump, first);
            }
            // A reset gives back every peak and group as it was before matching.
            (void)ResetPeptideModifications(nullptr, *world.run, nullptr);
            (void)ResetPeptideModifications(nullptr, *world.reference, nullptr);
            // After the reset, created peaks must be gone, an isotope that changed groups must be
            // back in its old one, and the marks must be as before. The list of moved isotopes has
            // to be empty too.
            EXPECT_EQ(RefineWorld::Dump(*world.run), before);
            EXPECT_EQ(RefineWorld::Dump(*world.reference), beforeReference);
            EXPECT_TRUE(world.run->GetSpotsManager()->GetMovedIsotopes().empty());
        }
    }
}
} // namespace
