/*
 * Checks that a column added by number takes its texts from a catalogue and gets its values from
 * the function stored with it. GetValue picks that function by column index, lets it fill the
 * value from the row object, and returns false when there is none.
 */
#include "reports/ColumnWithCallback.h"

#include <gtest/gtest.h>

namespace
{
struct Peak
{
    double volume;
    int id;
};

// A declaration is enough, as the type only serves as a template argument here.
class PeakTable;

void Volume(Peak& peak, NTable::ItemValue& value)
{
    value.SetNumber(peak.volume, NTable::ItemValue::kReal);
}

void Id(Peak& peak, NTable::ItemValue& value)
{
    value.SetInt(peak.id);
}
} // namespace

TEST(ColumnWithCallback, ColumnsTakeTheCatalogueTextsAndAnswerThroughTheirEntries)
{
    ColumnWithCallback<PeakTable, Peak> columns;
    columns.AddColumn(36, Volume, true);
    columns.AddColumn(29, nullptr, false);
    columns.AddColumn(30, Id, true);
    ASSERT_EQ(columns.GetColumns().size(), 3u);
    EXPECT_STREQ(columns.GetColumns()[0].caption.GetText(), "Vol");
    EXPECT_STREQ(columns.GetColumns()[2].name.GetText(), "PeakID");
    EXPECT_FALSE(columns.GetColumns()[1].visible);

    Peak peak{12.5, 7};
    NTable::ItemValue value;
    EXPECT_TRUE(columns.GetValue(0, peak, value));
    EXPECT_EQ(value.GetValue(), 12.5);
    EXPECT_FALSE(columns.GetValue(1, peak, value)) << "an empty entry leaves the value alone";
    EXPECT_EQ(value.GetValue(), 12.5);
    EXPECT_TRUE(columns.GetValue(2, peak, value));
    EXPECT_EQ(value.GetKind(), NTable::ItemValue::kInteger);
    // Index 3 is one past the last column and must be refused.
    EXPECT_FALSE(columns.GetValue(3, peak, value));
}
