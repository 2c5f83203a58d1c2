/*
 * Checks how a charge group keeps its isotope members, how spots are written to and read from
 * text, and how the isotope model scores members. Most tests build spots by hand, put them in a
 * group or a run made by MakeGel, and compare the result with literal values or with a second
 * calculation. The text helpers at the top serve the row and value tests. Members held by a local
 * group are taken out and released by the test itself, while groups made with new are handed to a
 * run. The model is compared with Python, with its own computed form, and with a plain
 * pixel-by-pixel search.
 */
#include "msrun/Charge.h"

#include "GelWorld.h"
#include "base/NBigString.h"
#include "msrun/IsotopeModel.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Returns the line WriteRow produces. The result is a std::string of its own, so it outlives the
// local buffer it is copied from.
std::string Row(const BaseSpot& spot)
{
    NBigString text;
    spot.WriteRow(text);
    return text.GetText();
}

std::string Values(const BaseSpot& spot)
{
    NBigString text;
    spot.WriteValues(text);
    return text.GetText();
}

/// Reads a row whose code the caller has taken.
bool ReadRow(BaseSpot& spot, const char* text, std::unique_ptr<NDynamicArray<int>>* ids = nullptr)
{
    // The member identifiers of a row come back apart from the spot, as numbers for the caller to
    // look up.
    std::unique_ptr<NDynamicArray<int>> members;
    SpotTextReader reader(text);
    const bool read = spot.ReadRow(reader, members);
    // The caller's list is replaced even when the row names no members, so a list left from an
    // earlier read becomes null.
    if (ids != nullptr)
        *ids = std::move(members);
    return read;
}
} // namespace

TEST(Charge, KeepsMembersInXOrderAndTheBoxAsTheirUnion)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("members");
    Charge charge;
    EXPECT_EQ(charge.GetBounds(), kEmptyRect);
    EXPECT_EQ(charge.GetKind(), BaseSpot::kCharge);
    Isotope* x30 = MakeIsotope(30, 5);
    Isotope* x10a = MakeIsotope(10, 5);
    Isotope* x20 = MakeIsotope(20, 5);
    Isotope* x10b = MakeIsotope(10, 8);
    for (Isotope* iso : {x30, x10a, x20, x10b})
        charge.AddChild(iso);
    // A second AddChild of the same member changes nothing: the count below stays 4.
    charge.AddChild(x20);
    ASSERT_EQ(charge.GetChildren().GetCount(), 4);
    // x10b has the same x as x10a but joined later, so it comes first.
    EXPECT_EQ(charge.GetChildren()[0], x10b);
    EXPECT_EQ(charge.GetChildren()[1], x10a);
    EXPECT_EQ(charge.GetChildren()[2], x20);
    EXPECT_EQ(charge.GetChildren()[3], x30);
    // The members lie at x 10 to 30 and y 5 to 8, and each box reaches one pixel further on every
    // side, hence 9 to 31 and 4 to 9.
    EXPECT_EQ(charge.GetBounds(), QRect(9, 4, 31, 9));
    EXPECT_EQ(x20->GetKind(), BaseSpot::kGroupedIsotope);

    // Only after this call does the group have a main isotope, and its position is then that
    // member's position.
    charge.UpdateFromIsotopes();
    BaseSpot* main = charge.GetMainIsotope();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(charge.GetPosition(), main->GetPosition());
    // Removing the main isotope clears the choice, makes the spot a lone isotope again and moves
    // the group's position to the centre of the remaining box.
    charge.RemoveChild(main);
    EXPECT_EQ(charge.GetMainIsotope(), nullptr);
    EXPECT_EQ(main->GetKind(), BaseSpot::kLoneIsotope);
    const QRect box = charge.GetBounds();
    EXPECT_EQ(charge.GetPosition(), QPoint(box.left + (box.right - box.left + 1) / 2,
                                           box.top + (box.bottom - box.top + 1) / 2));
    // The main isotope is among these four and has already left the group, so this loop also
    // relies on RemoveChild accepting a spot that is no longer a member.
    for (BaseSpot* iso : {static_cast<BaseSpot*>(x30), static_cast<BaseSpot*>(x10a),
                          static_cast<BaseSpot*>(x20), static_cast<BaseSpot*>(x10b)})
    {
        charge.RemoveChild(iso);
        iso->Release();
    }
}

TEST(Charge, MembersJoiningInAnyOrderEndInXOrderWithTheirBox)
{
    TestCommandHost commands;
    // Members by x; a later one of the same x goes before the earlier. -1: no box.
    const struct
    {
        const char* name;
        std::vector<int> xs;
        // For xs {10, 20, 10} the order is {2, 0, 1}: the second 10 goes before the first, and 20
        // stays last.
        std::vector<int> order; // indices into xs, in the order the group lists them
        QRect box;
    } cases[] = {
        {"left to right", {10, 20, 30}, {0, 1, 2}, QRect(9, 4, 31, 6)},
        {"right to left", {30, 20, 10}, {2, 1, 0}, QRect(9, 4, 31, 6)},
        {"into the middle", {10, 30, 20}, {0, 2, 1}, QRect(9, 4, 31, 6)},
        {"same x as the last", {10, 30, 30}, {0, 2, 1}, QRect(9, 4, 31, 6)},
        {"same x as the first", {10, 20, 10}, {2, 0, 1}, QRect(9, 4, 21, 6)},
        {"no box after one", {10, -1, 30}, {1, 0, 2}, QRect(9, 4, 31, 6)},
        {"no box first", {-1, 20}, {0, 1}, QRect(19, 4, 21, 6)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Charge group;
        std::vector<Isotope*> members;
        for (int x : c.xs)
        {
            // A negative x stands for an isotope with neither position nor box set. It still takes
            // a place in the list: {10, -1, 30} lists it first, while the group's box stays 9 to
            // 31 as if it were absent.
            members.push_back(x >= 0 ? MakeIsotope(x, 5) : new Isotope());
            if (x < 0)
            {
                ASSERT_TRUE(members.back()->GetBounds().IsEmpty());
            }
            group.AddChild(members.back());
            EXPECT_EQ(members.back()->GetParent(), &group);
        }
        // The first member is added again once the group is full, to show that neither the count
        // nor the order changes wherever it ended up.
        group.AddChild(members.front());
        const NDynamicArray<BaseSpot*>& listed = group.GetChildren();
        ASSERT_EQ(listed.GetCount(), int(c.order.size()));
        for (std::size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(listed[int(i)], members[std::size_t(c.order[i])]) << i;
        EXPECT_EQ(group.GetBounds(), c.box);
        const QRect& box = group.GetBounds();
        // Edges are inclusive, so the size is the difference plus one, halved downwards. For the
        // box 9, 4, 31, 6 that is 9 + 23 / 2 = 20 and 4 + 3 / 2 = 5.
        EXPECT_EQ(group.GetPosition(), QPoint(box.left + (box.right - box.left + 1) / 2,
                                              box.top + (box.bottom - box.top + 1) / 2));
        for (Isotope* member : members)
        {
            (void)group.RemoveChild(member);
            member->Release();
        }
    }
}

TEST(Charge, KeepsItsMembersOnlyAtTheChargeSpacing)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("spacing");
    // 0.01 m/z per pixel: at z = 2 the spacing is 50 pixels and the tolerance 7.5.
    const struct
    {
        // Gaps 57 and 43 are 7 pixels from the spacing and stay within 7.5; 58 and 42 are 8 away
        // and fall outside it.
        int gap;
        bool keeps;
    } cases[] = {{50, true}, {57, true}, {58, false}, {43, true}, {42, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gap);
        auto* charge = new Charge();
        charge->SetCharge(2);
        Isotope* a = MakeIsotope(100, 5);
        Isotope* b = MakeIsotope(100 + c.gap, 5);
        charge->AddChild(a);
        charge->AddChild(b);
        gel->AddSpots(nullptr, NDynamicArray<BaseSpot*>(), false, false);
        NDynamicArray<BaseSpot*> all;
        all.Add(a);
        all.Add(b);
        all.Add(charge);
        gel->GetSpotsManager()->AddSpots(all, false);
        EXPECT_EQ(charge->KeepsChildrenWithout(nullptr, false), c.keeps);
        NDynamicArray<BaseSpot*> without;
        without.Add(a);
        // Without a only one member is left, and the answer is false for every gap, even the exact
        // 50.
        EXPECT_FALSE(charge->KeepsChildrenWithout(&without, true));
        // The same run serves all cases, so its spots are deleted before the next group is added.
        gel->GetSpotsManager()->DeleteAll();
    }
}

TEST(Charge, IsHitAlongItsLinksAndAtALoneMember)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("hits");
    Charge charge;
    Isotope* a = MakeIsotope(100, 50, 2);
    charge.AddChild(a);
    // A lone member is hit 3 columns and 3 rows from its position, and missed at 4 columns.
    EXPECT_TRUE(charge.Contains(QPoint(103, 47), false));
    EXPECT_FALSE(charge.Contains(QPoint(104, 50), false));
    Isotope* b = MakeIsotope(150, 50, 2);
    charge.AddChild(b);
    // Column 125 is 25 pixels from either member, so only the link between them can give this hit.
    // It reaches 3 rows from the line, not 4.
    EXPECT_TRUE(charge.Contains(QPoint(125, 53), false)); // on the link at row 50
    EXPECT_FALSE(charge.Contains(QPoint(125, 54), false));
    // The region spans columns 120 to 130 and holds neither member, so again the link decides.
    EXPECT_TRUE(charge.IsInRegion(QRect(120, 40, 130, 60), true));
    charge.RemoveChild(a);
    charge.RemoveChild(b);
    a->Release();
    b->Release();
}

TEST(Isotope, RowsReadBackWithNormalisedRectanglesAndOptionalStatus)
{
    Isotope iso;
    iso.SetId(17);
    iso.SetPosition(12, 30);
    iso.SetRects({QRect(10, 28, 14, 32), QRect(15, 30, 15, 30)});
    iso.SetFirstStatus(true);
    const std::string row = Row(iso);
    // The fields are the code 4, identifier 17, position 12 30, the count of 2 rectangles, their
    // four edges each, and the two statuses.
    EXPECT_EQ(row, "4 17 12 30 2 10 28 14 32 15 30 15 30 1 0 \n");

    Isotope back;
    // ReadRow expects the code to be taken already, so the pointer skips the digit and the space
    // after it.
    ASSERT_TRUE(ReadRow(back, row.c_str() + 2));
    EXPECT_EQ(back.GetId(), 17);
    EXPECT_EQ(back.GetPosition(), QPoint(12, 30));
    EXPECT_EQ(back.GetRects(), iso.GetRects());
    EXPECT_EQ(back.GetArea(), 25);
    EXPECT_EQ(back.GetFirstStatus(), 1);

    Isotope swapped;
    // The corners 9 8 and 4 2 come in the wrong order and are sorted into 4 2 9 8. The row ends
    // without statuses, which then read as 0.
    ASSERT_TRUE(ReadRow(swapped, "3 5 6 1 9 8 4 2 \n"));
    EXPECT_EQ(swapped.GetRects()[0], QRect(4, 2, 9, 8));
    EXPECT_EQ(swapped.GetFirstStatus(), 0);
    // Any nonzero status is stored as 1, here from 5 and -2.
    ASSERT_TRUE(ReadRow(swapped, "3 5 6 1 4 2 9 8 5 -2 \n"));
    EXPECT_EQ(swapped.GetFirstStatus(), 1);
    EXPECT_EQ(swapped.GetSecondStatus(), 1);

    Isotope bare;
    // A row with no rectangles gets one of a single pixel at its position, so the spot still has a
    // box and an area of 1.
    ASSERT_TRUE(ReadRow(bare, "8 40 41 0 \n"));
    EXPECT_EQ(bare.GetRects().size(), 1u);
    EXPECT_EQ(bare.GetBounds(), QRect(40, 41, 40, 41));
    EXPECT_EQ(bare.GetArea(), 1);
}

TEST(Isotope, DamagedRowsFail)
{
    const char* damaged[] = {
        "",                          // nothing
        "5 6",                       // cut before the count
        "5 6 7 2 1 1 2 2 \n",        // one rectangle of two
        "5 6 7 2000000000 1 1 2 2 ", // a count the text cannot hold
        "5 6 7 -1 \n",               // a negative count
        "5 6 7 1 1 1 2 x \n",        // a letter
        "5 6 7 1 1 1 2 2 1 \n",      // one status of two
        "5 6 99999999999 0 \n",      // a number beyond 32 bits
    };
    for (const char* text : damaged)
    {
        SCOPED_TRACE(text);
        Isotope iso;
        EXPECT_FALSE(ReadRow(iso, text));
    }
    Charge charge;
    // The same limits hold for a group's member list: first a count far beyond the text, then 3
    // announced with only 2 identifiers present.
    EXPECT_FALSE(ReadRow(charge, "3 2 2000000000 1 2 "));
    EXPECT_FALSE(ReadRow(charge, "3 2 3 1 2 "));
}

TEST(Charge, RowNamesItsMembers)
{
    Charge charge;
    charge.SetId(8);
    charge.SetCharge(3);
    Isotope* a = MakeIsotope(10, 5);
    Isotope* b = MakeIsotope(20, 5);
    a->SetId(1);
    b->SetId(2);
    // b joins first, yet the row names member 1 before member 2, because it follows the x order of
    // the group.
    charge.AddChild(b);
    charge.AddChild(a);
    EXPECT_EQ(Row(charge), "2 8 3 2 1 2 0 0 \n");
    EXPECT_EQ(Values(charge), "8\n");
    Charge back;
    std::unique_ptr<NDynamicArray<int>> ids;
    ASSERT_TRUE(ReadRow(back, "8 3 2 1 2 0 0 \n", &ids));
    EXPECT_EQ(back.GetCharge(), 3);
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->GetCount(), 2);
    // With a count of 0 the reader hands back no list at all rather than an empty one, and the
    // statuses may be missing.
    ASSERT_TRUE(ReadRow(back, "8 3 0 \n", &ids));
    EXPECT_FALSE(ids);
    charge.RemoveChild(a);
    charge.RemoveChild(b);
    a->Release();
    b->Release();
}

TEST(Isotope, ValuesLineReadsBackAndAnEmptyAreaGivesNoMean)
{
    Isotope iso;
    iso.SetId(3);
    iso.SetPositionAndBox(QPoint(5, 5), QRect(4, 4, 6, 6)); // 9 pixels
    iso.SetMeasures(1234.5678f, 10.0f, 2.0f, 0.0f);
    // The third field is a total, not a mean: 10 times the 9 pixels gives 90. The background is
    // written as it is.
    EXPECT_EQ(Values(iso), "3\t1234.56775\t90\t2\n");
    Isotope back;
    // The box has to be set before the values are read, since the mean is recovered as 90 / 9 =
    // 10.
    back.SetPositionAndBox(QPoint(5, 5), QRect(4, 4, 6, 6));
    SpotTextReader reader("\t1234.57\t90\t2\n");
    ASSERT_TRUE(back.ReadValues(reader, 0));
    EXPECT_FLOAT_EQ(back.GetValue(SpotValue::kRawMeanOd), 10.0f);
    EXPECT_FLOAT_EQ(back.GetValue(SpotValue::kRawBackgroundOd), 2.0f);

    // This spot has no area to divide the total by, so its mean is 0 and the read still succeeds.
    Isotope empty;
    SpotTextReader zero("\t5\t90\t1\n");
    ASSERT_TRUE(empty.ReadValues(zero, 0));
    EXPECT_FLOAT_EQ(empty.GetValue(SpotValue::kRawMeanOd), 0.0f);
    SpotTextReader cut("\t5\t");
    EXPECT_FALSE(empty.ReadValues(cut, 0));
}

TEST(IsotopeModel, MatchesTheBinomialOfPython)
{
    // The reference: python3's exact binomial coefficients, computed now.
    const std::string script =
        "import math\n"
        "for z in range(1, 6):\n"
        "  for m in (150.5, 400.25, 1000.0, 2345.678, 4000.0):\n"
        "    n = int(z * m * 0.04503367003367003)\n"
        "    for k in range(0, 8):\n"
        "      p = math.comb(n, k) * 0.0111**k * 0.9889**(n - k) if k <= n else 0.0\n"
        "      print(z, repr(m), k, repr(p))\n";
    // The script goes to the shell in single quotes, so it must not contain one itself.
    const std::string command = "/usr/bin/python3 -c '" + script + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    // A missing interpreter or a failing script ends the test here, before partial output is
    // compared.
    ASSERT_EQ(pclose(pipe), 0);
    std::istringstream lines(output);
    int z = 0;
    double m = 0.0;
    int k = 0;
    double expected = 0.0;
    int count = 0;
    while (lines >> z >> m >> k >> expected)
    {
        SCOPED_TRACE(std::to_string(z) + " " + std::to_string(m) + " " + std::to_string(k));
        const double p = IsotopeAbundance(z, m, k);
        // Terms beyond the count are exactly 0 and cannot be divided by. For z = 1 and m/z 150.5
        // the count is int(6.78) = 6, so k = 7 takes this branch. The others are compared by
        // ratio, because they differ widely in size.
        if (expected == 0.0)
            EXPECT_EQ(p, 0.0);
        else
            EXPECT_NEAR(p / expected, 1.0, 1e-12);
        ++count;
    }
    // Five charges, five m/z values and eight terms give 200 lines; fewer would mean that parsing
    // stopped early.
    EXPECT_EQ(count, 5 * 5 * 8);
    EXPECT_EQ(IsotopeAbundance(2, 400.0, -1), 0.0);
    EXPECT_DOUBLE_EQ(PowerBySquaring(2.0, -3), 0.125);
}

TEST(IsotopeModel, CarbonCountsTruncateTowardZero)
{
    // m/z values whose carbon counts (z x mz x 0.04503367003367003) lie between whole numbers,
    // below 0 and beyond any count; the first term is 0.9889^N, 0 when N < 0.
    constexpr double kPerMass = 0.04503367003367003;
    // Dividing by kPerMass and z makes the count come out as written: 22.7 truncates to 22.
    // Likewise -0.5 truncates to 0, whose first term is 0.9889^0 = 1, while -1.5 gives -1 and so
    // 0.
    const struct
    {
        int z;
        double mz;
        double first;
    } cases[] = {
        {1, 22.7 / kPerMass, PowerBySquaring(0.9889, 22)},
        {2, 1500.9 / kPerMass / 2, PowerBySquaring(0.9889, 1500)},
        {1, -0.5 / kPerMass, 1.0},
        {1, -1.5 / kPerMass, 0.0},
        {1, std::nan(""), 0.0},
        {3, 1e300, 0.0},
        {3, -1e300, 0.0},
    };
    for (const auto& c : cases)
    {
        // The table lookup and the direct calculation must both handle these counts, including
        // those that are not a number or too large to convert.
        EXPECT_EQ(IsotopeAbundance(c.z, c.mz, 0), c.first) << c.z << " " << c.mz;
        EXPECT_EQ(IsotopeAbundanceComputed(c.z, c.mz, 0), c.first) << c.z << " " << c.mz;
    }
}

TEST(IsotopeModel, TheTableOfCommonTermsGivesTheComputedValuesExactly)
{
    // Carbon counts 0 to past the table's end, terms past its width and below 0.
    int compared = 0;
    // The largest m/z is 8998, which at z = 3 gives a carbon count of 1215.
    for (int z = 1; z <= 3; ++z)
        for (double mz = 0.0; mz < 9000.0; mz += 2.75)
            for (int k = -1; k <= 9; ++k)
            {
                const double table = IsotopeAbundance(z, mz, k);
                const double computed = IsotopeAbundanceComputed(z, mz, k);
                // The bytes are compared, which is stricter than ==: 0.0 and -0.0 would differ
                // here.
                ASSERT_EQ(std::memcmp(&table, &computed, sizeof table), 0)
                    << z << " " << mz << " " << k;
                ++compared;
            }
    EXPECT_GT(compared, 30000);
}

TEST(Charge, CopyForAnotherRunTakesThatRunsMembers)
{
    TestCommandHost commands;
    Ptr<Gel> source = MakeGel("source");
    Ptr<Gel> target = MakeGel("target");
    auto* charge = new Charge();
    charge->SetCharge(1);
    Isotope* a = MakeIsotope(IsotopeX(200, 1, 0), 5, 1, 50.0f);
    Isotope* b = MakeIsotope(IsotopeX(200, 1, 1), 5, 1, 40.0f);
    charge->AddChild(a);
    charge->AddChild(b);
    NDynamicArray<BaseSpot*> peaks;
    peaks.Add(a);
    peaks.Add(b);
    peaks.Add(charge);
    source->AddSpots(nullptr, peaks, true, true);
    charge->UpdateFromIsotopes();
    ASSERT_NE(charge->GetMainIsotope(), nullptr);

    // Members first, as a copy of a region makes them; the group finds them by identifier.
    NDynamicArray<BaseSpot*> members;
    members.Add(a->Clone(target.Get()));
    members.Add(b->Clone(target.Get()));
    target->AddSpots(nullptr, members, false, false);
    // Cloning the group looks up its members in the target run, so they must have been added there
    // before this call.
    auto* copy = static_cast<Charge*>(charge->Clone(target.Get()));
    ASSERT_EQ(copy->GetChildren().GetCount(), 2);
    EXPECT_EQ(copy->GetChildren()[0], members[0]);
    EXPECT_EQ(copy->GetChildren()[1], members[1]);
    // The main isotope is carried over as the target's own spot with the same identifier, not as a
    // pointer into the source run.
    EXPECT_EQ(copy->GetMainIsotope()->GetGel(), target.Get());
    EXPECT_EQ(copy->GetMainIsotope()->GetId(), charge->GetMainIsotope()->GetId());
    EXPECT_EQ(copy->GetBounds(), charge->GetBounds());
    NDynamicArray<BaseSpot*> group;
    group.Add(copy);
    target->AddSpots(nullptr, group, false, false);
}

TEST(Charge, DeletedWithItsMembersItEndsAsRemovingThemOneByOneLeavesIt)
{
    TestCommandHost commands;
    Ptr<Gel> gel = MakeGel("delete-group");
    // Two equal groups: one loses its members one by one, the other is deleted with them.
    Charge* groups[2] = {};
    NDynamicArray<BaseSpot*> peaks;
    NDynamicArray<BaseSpot*> deleted;
    for (int g = 0; g < 2; ++g)
    {
        groups[g] = new Charge();
        groups[g]->SetCharge(2);
        for (int k = 0; k < 3; ++k)
        {
            Isotope* isotope = MakeIsotope(IsotopeX(100, 2, k), 20 + 40 * g, 2,
                                           float(30 - 5 * k));
            groups[g]->AddChild(isotope);
            // The status is set on each member so that the comparison at the end can show what
            // leaving a group does to it in both ways.
            isotope->SetSecondStatus(true);
            peaks.Add(isotope);
            if (g == 1)
                deleted.Add(isotope);
        }
        peaks.Add(groups[g]);
        groups[g]->UpdateFromIsotopes();
        ASSERT_NE(groups[g]->GetMainIsotope(), nullptr);
    }
    deleted.Add(groups[1]); // members first, as an undo lists them
    gel->AddSpots(nullptr, peaks, true, false);
    // The test reads the peaks after the manager has deleted them, so it holds a reference to each
    // one, given back in the last loop.
    for (BaseSpot* peak : peaks)
        peak->AddRef(); // kept alive past their deletion

    // The members are copied out first because both groups' lists are empty by the time they are
    // compared.
    NDynamicArray<BaseSpot*> members[2];
    for (int g = 0; g < 2; ++g)
        for (BaseSpot* member : groups[g]->GetChildren())
            members[g].Add(member);
    // Each removal shortens the list, so the loop takes the last member until none is left instead
    // of stepping through indices.
    while (groups[0]->GetChildren().GetCount() > 0)
        groups[0]->RemoveChild(groups[0]->GetChildren().GetLast());
    gel->GetSpotsManager()->DeleteSpots(deleted);

    EXPECT_EQ(gel->GetSpotsManager()->FindSpot(groups[1]->GetId()), nullptr);
    EXPECT_EQ(groups[1]->GetChildren().GetCount(), 0);
    EXPECT_EQ(groups[1]->GetMainIsotope(), nullptr);
    EXPECT_EQ(groups[1]->GetMonoisotopicIsotope(), nullptr);
    // The groups lay 40 rows apart, so equal boxes mean that neither kept its old one.
    EXPECT_EQ(groups[1]->GetBounds(), groups[0]->GetBounds());
    // Only x is compared, as the two groups were built on different rows.
    EXPECT_EQ(groups[1]->GetPosition().x, groups[0]->GetPosition().x);
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(members[1][k]->GetParent(), nullptr);
        EXPECT_EQ(members[1][k]->GetSecondStatus(), members[0][k]->GetSecondStatus());
        EXPECT_EQ(members[1][k]->GetKind(), members[0][k]->GetKind());
    }
    for (BaseSpot* peak : peaks)
        peak->Release();
}

namespace
{
/// The best first and apex member of a group, the m/z of each member through the run's pixel
/// mapping and the model's terms through IsotopeAbundance.
MainIsotopes MainIsotopesByPixelMapping(const Charge& group)
{
    // Each member in turn is tried as the first of the pattern. Its score is the sum of the
    // model's terms times the intensities of the members from it onwards.
    MainIsotopes best;
    const NDynamicArray<BaseSpot*>& members = group.GetChildren();
    for (int j = 0; j < members.GetCount(); ++j)
    {
        // Without a run the m/z stays 0, which gives a carbon count of 0: the first term is 1 and
        // the rest are 0, so the score is the member's own intensity and the most intense member
        // wins.
        double mz = 0.0;
        if (const Gel* gel = group.GetGel())
        {
            double values[2];
            gel->PixelToValue(members[j]->GetPosition(), values);
            mz = values[0];
        }
        double score = 0.0;
        int apex = 0;
        double apexP = 0.0;
        for (int k = j; k < members.GetCount(); ++k)
        {
            const double p = IsotopeAbundance(group.GetCharge(), mz, k - j);
            score += p * members[k]->GetValues().Get(SpotValue::kIntensity);
            // The apex is the member with the largest model term, not the largest intensity; of
            // equal terms the earlier is kept.
            if (p > apexP)
            {
                apexP = p;
                apex = k;
            }
        }
        // On equal scores the earlier first member stays. If no score is above 0, the result keeps
        // the values MainIsotopes starts with.
        if (score > 0.0 && score > best.score)
            best = {j, apex, score};
    }
    return best;
}
} // namespace

TEST(IsotopeModel, MainIsotopesTakeEachMembersMzAsThePixelMappingGivesIt)
{
    TestCommandHost commands;
    Ptr<Gel> withAxes = MakeGel("axes");
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    x->SetRegular(kAxisMz, 3000, 150.0, 0.7);
    auto y = std::make_unique<MSAxis>();
    y->SetRegular(kAxisMinutes, 40, 0.0, 1.0);
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    withAxes->SetAxes(std::move(axes));
    Ptr<Gel> withoutAxes = MakeGel("none");
    // Members inside the axis, past either end, far out (many carbons: computed terms).
    const struct
    {
        const char* name;
        Gel* gel;
        // In {-5, 0, 2999, 3000, 4000} the columns 0 and 2999 are the ends of the axis and the
        // others lie outside it.
        std::vector<int> columns;
    } cases[] = {
        {"inside", withAxes.Get(), {100, 110, 120, 130}},
        {"high m/z", withAxes.Get(), {2900, 2950, 2990}},
        {"past the ends", withAxes.Get(), {-5, 0, 2999, 3000, 4000}},
        {"no axes", withoutAxes.Get(), {10, 20, 30}},
        {"no MS-Run", nullptr, {10, 20}},
    };
    // The fixed seed makes the intensities repeat from one run of the test to the next, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> intensity(0.0f, 100.0f);
    for (const auto& c : cases)
        for (int charge = 1; charge <= 4; ++charge)
            for (int round = 0; round < 20; ++round)
            {
                Charge group;
                group.SetCharge(charge);
                // The group is only pointed at the run and not added to it, which is enough for
                // the m/z lookup and lets the group stay a local object.
                group.SetGel(c.gel);
                std::vector<Isotope*> members;
                for (int column : c.columns)
                {
                    members.push_back(new Isotope());
                    members.back()->SetPositionAndBox(QPoint(column, 5),
                                                      QRect(column, 5, column, 5));
                    members.back()->SetMeasures(intensity(random), 1.0f, 1.0f, 0.0f);
                    group.AddChild(members.back());
                }
                const MainIsotopes found = FindMainIsotopes(group);
                const MainIsotopes wanted = MainIsotopesByPixelMapping(group);
                SCOPED_TRACE(std::string(c.name) + " z " + std::to_string(charge));
                EXPECT_EQ(found.first, wanted.first);
                EXPECT_EQ(found.apex, wanted.apex);
                // The scores must agree to the last bit, so FindMainIsotopes has to add the same
                // terms with the same rounding; a changed order of summing can fail here.
                EXPECT_EQ(std::memcmp(&found.score, &wanted.score, sizeof found.score), 0);
                for (Isotope* member : members)
                {
                    (void)group.RemoveChild(member);
                    member->Release();
                }
            }
}
