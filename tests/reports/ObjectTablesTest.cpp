/*
 * Fills the peak and MS-Run table models directly, without a window, and checks their columns,
 * cell texts, edits and sort order. Edits go through the table to the peak sets and annotations of
 * the runs, and the tests then look at both the cell and the object behind it. Two edits that are
 * to be undone one by one need an Idle between them. Rows are looked up by peak, while set and
 * category columns are addressed by number, which holds only while the fixture's two peak sets
 * exist.
 */
#include "reports/NGelTable.h"
#include "reports/NSpotTable.h"

#include "match/BasePairTable.h"

#include "PeakSheetWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

// The MS-Run and peak table models over a sheet of two MS-Runs with peaks, two peak sets and
// two annotation categories.
namespace
{
class ObjectTables : public PeakSheetWorld
{
};
} // namespace

TEST_F(ObjectTables, PeakTableHasFixedSetAndCategoryColumnsAndOneRowPerEnabledPeak)
{
    NSpotTable table;
    // With false the table lists all enabled peaks, with true only the isotopes that belong to a
    // charge.
    table.Fill(false);
    const std::vector<std::string> captions = Captions(table.GetColumns());
    // Columns 0 to 14 are fixed, 15 and 16 are the peak sets, 17 and 18 the categories: 19 in all.
    ASSERT_EQ(captions.size(), 15u + 2u + 2u);
    EXPECT_EQ(std::vector<std::string>(captions.begin(), captions.begin() + 4),
              (std::vector<std::string>{"FileName", "PeakID", "Parent ID", "Match ID"}));
    EXPECT_EQ(captions[14], "Image");
    EXPECT_EQ(std::vector<std::string>(captions.begin() + 15, captions.end()),
              (std::vector<std::string>{"Picked", "Checked", "Flag", "Note"}));
    EXPECT_EQ(table.GetFirstSetColumn(), 15);
    // The end is one past the last set column, so the sets take the half-open range 15 to 17.
    EXPECT_EQ(table.GetEndSetColumn(), 17);
    EXPECT_EQ(table.GetColumns()[15].kind, kKindBoolean);
    EXPECT_TRUE(table.GetColumns()[15].editable);
    EXPECT_EQ(table.GetColumns()[kFlag].kind, kKindBoolean) << "a yes/no category";

    // Two isotopes, their charge and the lone peak of run 0; the enabled peak of run 1.
    EXPECT_EQ(table.GetRowCount(), 5);
    const int loneRow = Row(table, lone);
    const int otherRow = Row(table, other);
    EXPECT_EQ(Text(table, loneRow, 15), "1");
    // The peak belongs to run 1, which has no set named Picked; the cell reads as not ticked.
    EXPECT_EQ(Text(table, otherRow, 15), "0");
    EXPECT_EQ(Text(table, otherRow, 16), "1");
    EXPECT_EQ(Text(table, otherRow, kNote), "first");
    EXPECT_EQ(Text(table, loneRow, kNote), "") << "a text category's empty value";
    // A ticked yes/no category shows its label's text, unlike a peak-set column, which shows 1.
    EXPECT_EQ(Text(table, loneRow, kFlag), "Flag");
    EXPECT_EQ(Text(table, otherRow, kFlag), "0") << "a yes/no category's empty value";
    EXPECT_EQ(Text(table, otherRow, 3), "-") << "no match set";
    EXPECT_EQ(Text(table, Row(table, charge), 4), "Peptide");
    EXPECT_EQ(Text(table, Row(table, charge), 6), "2") << "its isotopes";
    EXPECT_EQ(Text(table, loneRow, 2), "-");
}

TEST_F(ObjectTables, IsotopeTableListsGroupedIsotopesWithTheirParentsIdAndCharge)
{
    NSpotTable table;
    table.Fill(true);
    ASSERT_EQ(table.GetRowCount(), 2);
    for (int row = 0; row < 2; ++row)
    {
        EXPECT_EQ(table.GetPeak(row)->GetParent(), charge);
        // The parent cell shows the id of the charge, and the charge cell below shows the parent's
        // value of 2.
        EXPECT_EQ(Text(table, row, 2), std::to_string(charge->GetId()));
        EXPECT_EQ(Text(table, row, 5), "2");
        EXPECT_EQ(Text(table, row, 4), "Isotope");
    }
}

TEST_F(ObjectTables, TickingASetCellIsOneUndoStepAndTheNextEditAnother)
{
    NSpotTable table;
    table.Fill(false);
    const int loneRow = Row(table, lone);
    const int firstRow = Row(table, isotopes[0]);
    EXPECT_TRUE(table.SetItemValue(firstRow, 15, NTable::ItemValue::Boolean(true)));
    EXPECT_TRUE(InSet(*isotopes[0], "Picked"));
    EXPECT_EQ(Text(table, firstRow, 15), "1");
    // The idle time ends the first edit's undo step, so that the second edit gets its own.
    Idle();
    // The fixture put this peak into the set, so clearing the cell is a real change that can be
    // undone.
    EXPECT_TRUE(table.SetItemValue(loneRow, 15, NTable::ItemValue::Boolean(false)));
    EXPECT_FALSE(InSet(*lone, "Picked"));

    Undo();
    EXPECT_TRUE(InSet(*lone, "Picked")) << "the second edit alone is undone";
    EXPECT_TRUE(InSet(*isotopes[0], "Picked"));
    Undo();
    EXPECT_FALSE(InSet(*isotopes[0], "Picked"));

    // A set that does not exist: clearing changes nothing and answers true.
    EXPECT_TRUE(table.SetItemValue(Row(table, other), 15, NTable::ItemValue::Boolean(false)));
    // The edit must not create the set as a side effect; -1 means that no set has this name.
    EXPECT_EQ(runs[1]->GetSpotsSetManager().FindByName(NStr("Picked")), -1);
}

TEST_F(ObjectTables, ThePeaksLaterAnnotationWithTheOldTextIsEdited)
{
    // The peak already carries a Note with the text "first" from the fixture, so it now has two
    // that differ only in letter case.
    Annotation* later = Linked(*other, "Note", "First");
    NSpotTable table;
    table.Fill(false);
    const int row = Row(table, other);
    // The old text "FIRST" fits both annotations when case is ignored; the one added last is the
    // one to change.
    ASSERT_TRUE(table.SetItemText(row, kNote, NStr("FIRST"), NStr("second")));
    EXPECT_EQ(std::string(later->FindLabel(NStr("Note"))->GetValueText().GetText()), "second");
    const Annotation* earlier = other->GetLinkedAnnotations().front();
    EXPECT_EQ(std::string(earlier->FindLabel(NStr("Note"))->GetValueText().GetText()), "first");
    EXPECT_EQ(Text(table, row, kNote), "second") << "the later annotation gives the cell";
}

TEST_F(ObjectTables, TickingAYesNoCellCreatesAnAnnotationAndClearingDeletesIt)
{
    NSpotTable table;
    table.Fill(false);
    const int row = Row(table, other);
    // Taken before the edits, because the run already holds an annotation from the fixture.
    const int before = Manager(1).GetContainer().GetCount();
    ASSERT_TRUE(table.SetItemValue(row, kFlag, NTable::ItemValue::Boolean(true)));
    ASSERT_EQ(Manager(1).GetContainer().GetCount(), before + 1);
    const Annotation* created = other->GetLinkedAnnotations().back();
    EXPECT_EQ(created->GetLinkedPeak(), other);
    // Left equals right and top equals bottom: the rectangle is the peak's position and not its
    // box.
    EXPECT_EQ(created->GetRect(), QRect(other->GetX(), other->GetY(), other->GetX(), other->GetY()))
        << "a linked annotation sits at its peak";
    EXPECT_NE(created->FindLabel(NStr("Flag")), nullptr);
    EXPECT_EQ(Text(table, row, kFlag), "Flag");
    Idle();

    // Clearing removes the label. This annotation has no other one, so it is deleted with it.
    ASSERT_TRUE(table.SetItemValue(row, kFlag, NTable::ItemValue::Boolean(false)));
    EXPECT_EQ(Manager(1).GetContainer().GetCount(), before) << "its last label went";
    EXPECT_EQ(Text(table, row, kFlag), "0");
    // Separates the deletion from whatever follows; with the Idle after the creation it leaves two
    // undo steps, taken back below in reverse order.
    Idle();
    Undo();
    ASSERT_EQ(Manager(1).GetContainer().GetCount(), before + 1) << "undo restores it";
    EXPECT_EQ(Text(table, row, kFlag), "Flag");
    Undo();
    EXPECT_EQ(Manager(1).GetContainer().GetCount(), before) << "and the creation is undone";
}

TEST_F(ObjectTables, EmptyPeakSetsLeaveTheCategoryColumnsAfterTheFixedOnes)
{
    runs[0]->GetSpotsSetManager().DeleteAllSets();
    runs[1]->GetSpotsSetManager().DeleteAllSets();
    NSpotTable table;
    table.Fill(false);
    // An empty range stands for no set columns. The categories then move up from 17 to 15, so
    // kFlag and kNote do not fit this table.
    EXPECT_EQ(table.GetFirstSetColumn(), table.GetEndSetColumn());
    EXPECT_EQ(Captions(table.GetColumns())[15], "Flag");
}

namespace
{
/// stat's birth and modification seconds of path, as the shell prints them.
std::pair<long long, long long> StatTimes(const std::string& path)
{
    // %W is the birth time and %Y the modification time, both in seconds since 1970; stat prints 0
    // for a birth time it does not know.
    const std::string command = "stat -c '%W %Y' '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    long long birth = -1;
    long long modified = -1;
    if (pipe != nullptr)
    {
        // Both numbers have to be read; otherwise both become -1, so a half-read pair is not used.
        if (std::fscanf(pipe, "%lld %lld", &birth, &modified) != 2)
            birth = modified = -1;
        (void)pclose(pipe);
    }
    return {birth, modified};
}

// Turns a count of 100-nanosecond units since 1601 into seconds since 1970. Ten million units make
// a second, and 11644473600 seconds lie between the two starts, so 116444736000000000 gives 0. The
// division drops fractions of a second, as stat's whole seconds do.
long long Seconds(const NTable::ItemValue& value)
{
    return (long long)(value.GetTime() / 10000000ULL) - 11644473600LL;
}
} // namespace

TEST_F(ObjectTables, SizeInKilobytesRoundsHalvesUpAndTimesAreTheFileSystems)
{
    // Declared before the table, which is given plain pointers, so the runs outlive it.
    std::vector<Ptr<Gel>> gels;
    // The two sizes lie on either side of the half: 1535 / 1024 is just under 1.5 and gives 1,
    // 1536 / 1024 is exactly 1.5 and gives 2.
    for (const int bytes : {1535, 1536})
    {
        const std::string path = folder / ("size" + std::to_string(bytes) + ".ims");
        // The temporary stream closes at the end of the statement, so the file has its full size
        // before the run is made from it.
        std::ofstream(path, std::ios::binary) << std::string(std::size_t(bytes), 'x');
        Ptr<Gel> gel;
        CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), gel);
        gels.push_back(gel);
    }
    NGelTable table;
    table.SetGels({gels[0].Get(), gels[1].Get()});
    const int size = table.FindColumn(NStr("Size(KB)"));
    EXPECT_EQ(Text(table, 0, size), "1");
    EXPECT_EQ(Text(table, 1, size), "2");
    EXPECT_EQ(KilobytesOfSize(-1), 0) << "an unreadable file";

    const auto [birth, modified] = StatTimes(folder / "size1535.ims");
    // A negative value means that stat gave no times, and the comparisons below would have nothing
    // to go by.
    ASSERT_GE(modified, 0);
    NTable::ItemValue value;
    table.GetItemValue(0, table.FindColumn(NStr("Modified")), value);
    EXPECT_EQ(Seconds(value), modified);
    table.GetItemValue(0, table.FindColumn(NStr("Created")), value);
    // Covers both the 0 of an unknown birth time and the -1 of a failed read.
    if (birth <= 0)
    {
        EXPECT_TRUE(value.IsUndefined()) << "a file system without birth times";
    }
    else
    {
        EXPECT_EQ(Seconds(value), birth);
    }
}

TEST_F(ObjectTables, MSRunTableListsTheSheetsRunsWithTheirDescriptions)
{
    (void)runs[1]->SetProperty(NStr("Operator"), NStr("Ann"));
    NGelTable table;
    table.SetGels({runs[0].Get(), runs[1].Get()});
    const std::vector<std::string> captions = Captions(table.GetColumns());
    // The 21 default columns are followed by one for the description entry, which therefore has
    // index 21.
    ASSERT_EQ(captions.size(), 22u);
    EXPECT_EQ(captions[21], "Operator");
    EXPECT_EQ(Text(table, 1, 21), "Ann");
    EXPECT_EQ(Text(table, 0, 21), "-") << "no entry of that name";
    EXPECT_EQ(Text(table, 0, table.FindColumn(NStr("Cols"))), "200");
    EXPECT_EQ(Text(table, 0, table.FindColumn(NStr("Rows"))), "120");
    // The two isotopes, their charge and the lone peak.
    EXPECT_EQ(Text(table, 0, table.FindColumn(NStr("Peaks"))), "4");
    EXPECT_EQ(Text(table, 1, table.FindColumn(NStr("Annotations"))), "1");
    EXPECT_EQ(Text(table, 0, table.FindColumn(NStr("Class"))), "-") << "not an analysis set";
    EXPECT_EQ(Text(table, 0, table.FindColumn(NStr("MatchSet"))), "-");
}

// Needs no sheet: the templates come from the table class's default columns.
TEST(NGelTableTemplates, FilesAndDescriptionsListTheirColumnsAndCalibrationNone)
{
    const NGelTable::DefaultColumn& columns = NGelTable::GetDefaultColumns();
    NColumnArray files;
    columns.GetTemplate(NStr("Files"), files);
    EXPECT_EQ(Captions(files),
              (std::vector<std::string>{"FileName",   "Id",         "FilePath",    "Size(KB)",
                                        "Created",    "Modified",   "MatchSet",    "Class",
                                        "Cols",       "Rows",       "Real X Min",  "Real X Max",
                                        "Real Y Min", "Real Y Max", "Annotations", "Peaks",
                                        "MinValue",   "MaxValue",   "Mass Step",   "Image Path"}));
    // The first eight, FileName to Class, are shown; the others are in the template but start
    // hidden.
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i].visible, i < 8) << i;
    EXPECT_EQ(GetColumnOfProperty(files, 20), nullptr) << "Normalization is left out (hidden)";

    NColumnArray descriptions;
    columns.GetTemplate(NStr("Descriptions"), descriptions);
    EXPECT_EQ(descriptions.size(), 20u);
    EXPECT_TRUE(descriptions[0].visible);
    NColumnArray none;
    columns.GetTemplate(NStr("Calibration"), none);
    // A known template may have no columns. That differs from an unknown name, which gives the
    // full list, as "files" does below.
    EXPECT_TRUE(none.empty());
    NColumnArray full;
    columns.GetTemplate(NStr("files"), full);
    EXPECT_EQ(full.size(), 21u) << "names compare with letter case";
}

TEST_F(ObjectTables, MatchIdComesFromTheMatchSetAtTheFill)
{
    BasePairTable pairs(nullptr);
    // The runs are the columns of the match set, and each pair lists its peaks in the same order.
    pairs.SetColumns({runs[0].Get(), runs[1].Get()});
    pairs.AddPair({isotopes[1], other});
    pairs.AddPair({lone});
    NSpotTable table;
    // The pairs are handed over with the fill, which gives each matched peak the index of its
    // pair, counted from 0.
    table.Fill(false, {runs[0].Get(), runs[1].Get()}, &pairs);
    EXPECT_EQ(Text(table, Row(table, isotopes[1]), NSpotTable::kMatchColumn), "0");
    EXPECT_EQ(Text(table, Row(table, other), NSpotTable::kMatchColumn), "0");
    EXPECT_EQ(Text(table, Row(table, lone), NSpotTable::kMatchColumn), "1");
    EXPECT_EQ(Text(table, Row(table, charge), NSpotTable::kMatchColumn), "-");
    // Unmatched rows sort first, then by match.
    std::vector<int> rows(std::size_t(table.GetRowCount()));
    // Starts from the fill order; the stable sort keeps that order among rows that compare equal.
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b)
                     { return table.CompareRows(NSpotTable::kMatchColumn, a, b) < 0; });
    // Of the five rows, two unmatched ones take places 0 and 1, the two peaks of match 0 places 2
    // and 3, and match 1 place 4.
    EXPECT_EQ(table.GetPeak(rows[4]), lone);
    EXPECT_EQ(Text(table, rows[1], NSpotTable::kMatchColumn), "-");
    EXPECT_EQ(Text(table, rows[2], NSpotTable::kMatchColumn), "0");
}
