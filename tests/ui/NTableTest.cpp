/*
 * Checks how the value of a table cell is shown, compared, sorted and exported, and how a table
 * finds a column by its caption. A setter stores a number or text together with its kind, and
 * turns numbers that are not finite into the undefined value on the way in, so that showing and
 * comparing need not deal with NaN. The sorting test passes such cells through a row model, which
 * is bound to a small table of real numbers.
 */
#include "ui/NTable.h"

#include "ui/QTableRowModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
std::string Text(const NTable::ItemValue& value)
{
    NString text;
    value.ToString(text);
    return text.GetText();
}

/// One real column over a vector of values.
class RealTable : public NTable
{
public:
    NString GetName() const override { return NString("Real Table"); }
    void GetObjects(const std::vector<int>& /*records*/, GelObjects& /*out*/) override {}
    int GetRowCount() const override { return int(values.size()); }
    void GetItemValue(int row, int /*column*/, ItemValue& out) override
    {
        // Needs no check of its own for NaN or infinity, since SetNumber makes those undefined.
        out.SetNumber(values[std::size_t(row)], ItemValue::kReal);
    }

    // One number per row, so its size is the row count.
    std::vector<double> values;
};

struct TextCase
{
    // Becomes part of the test's name, so it must be unique and consist of letters, digits and
    // underscores.
    const char* name;
    double value;
    int kind;
    const char* text; // shown instead of the number; null for none
    const char* expected;
};

class ItemValueText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ItemValueText, ShowsTheTextOrTheNumber)
{
    const TextCase& c = GetParam();
    NTable::ItemValue value;
    value.SetNumber(c.value, c.kind, c.text);
    EXPECT_EQ(Text(value), c.expected);
}

// Reals are rounded to six significant digits when they have a fraction, as in 3.14159, while the
// whole number 1234567 keeps all seven. Integers are cut towards zero, so -3.9 gives -3 and not
// -4. A value of text kind that has no text shows the dash of an undefined value, although the
// number 4 was passed.
INSTANTIATE_TEST_SUITE_P(
    Cells, ItemValueText,
    ::testing::Values(
        TextCase{"Half", 0.5, NTable::ItemValue::kReal, nullptr, "0.5"},
        TextCase{"SixDigits", 3.14159265, NTable::ItemValue::kReal, nullptr, "3.14159"},
        TextCase{"SmallIsScientific", 0.0001, NTable::ItemValue::kReal, nullptr, "1e-4"},
        TextCase{"IntegerDigitsKept", 1234567, NTable::ItemValue::kReal, nullptr, "1234567"},
        TextCase{"MillionIsScientific", 1000000, NTable::ItemValue::kReal, nullptr, "1e6"},
        TextCase{"NegativeReal", -2.5, NTable::ItemValue::kReal, nullptr, "-2.5"},
        TextCase{"IntegerTruncates", 3.9, NTable::ItemValue::kInteger, nullptr, "3"},
        TextCase{"NegativeIntegerTruncates", -3.9, NTable::ItemValue::kInteger, nullptr, "-3"},
        TextCase{"Byte", 1, NTable::ItemValue::kByte, nullptr, "1"},
        TextCase{"TextInsteadOfNumber", 7, NTable::ItemValue::kReal, "seven", "seven"},
        TextCase{"NaNIsUndefined", std::nan(""), NTable::ItemValue::kReal, nullptr, "-"},
        TextCase{"InfinityIsUndefined", std::numeric_limits<double>::infinity(),
                 NTable::ItemValue::kInteger, nullptr, "-"},
        TextCase{"TextKindWithoutText", 4, NTable::ItemValue::kText, nullptr, "-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItemValue, NonFiniteNumbersAreStoredAsTheUndefinedValue)
{
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()})
    {
        SCOPED_TRACE(bad);
        NTable::ItemValue value;
        // Starts from a defined number, so that the undefined state checked below must come from
        // the second call.
        value.SetNumber(12.0, NTable::ItemValue::kReal);
        ASSERT_FALSE(value.IsUndefined());
        value.SetNumber(bad, NTable::ItemValue::kReal);
        EXPECT_TRUE(value.IsUndefined());
        EXPECT_EQ(value.GetValue(), NTable::ItemValue::kUndefinedValue);
        // The number is replaced but the kind stays, so the cell still counts as a real one.
        EXPECT_EQ(value.GetKind(), NTable::ItemValue::kReal);
    }
    // A value reused for the next cell forgets the undefined state.
    NTable::ItemValue value;
    EXPECT_TRUE(value.IsUndefined());
    value.SetInt(4);
    EXPECT_FALSE(value.IsUndefined());
    EXPECT_EQ(Text(value), "4");
    // Shown, this looks just like an undefined value; only IsUndefined tells the two apart.
    value.SetText(NStr("-"));
    EXPECT_FALSE(value.IsUndefined()) << "a text set by a caller is a value";
}

TEST(ItemValue, ComparesByKind)
{
    const auto real = [](double v) { return NTable::ItemValue::Real(v); };
    const auto text = [](const char* t) { return NTable::ItemValue::Text(NStr(t)); };
    const auto date = [](std::uint64_t time)
    {
        NTable::ItemValue value;
        value.SetDate(time);
        return value;
    };
    NTable::ItemValue undefined;
    undefined.SetUndefined(NTable::ItemValue::kReal);
    struct Case
    {
        const char* name;
        NTable::ItemValue a;
        NTable::ItemValue b;
        int expected;
    };
    // The tolerance lies between a difference of 1e-9, which counts as equal, and one of 2e-8,
    // which does not. Run 2 comes before Run 10 because digits are compared as numbers; letter by
    // letter it would come after. The first date has the higher upper 32 bits but the smaller
    // lower ones, 1 against 2, so comparing the lower half alone would reverse the result.
    const Case cases[] = {
        {"WithinToleranceEqual", real(1.000000001), real(1.0), 0},
        {"BeyondToleranceGreater", real(1.00000002), real(1.0), 1},
        {"BeyondToleranceLower", real(-1.00000002), real(-1.0), -1},
        {"UndefinedBeforeLowest", undefined, real(-1e300), -1},
        {"UndefinedEqualsUndefined", undefined, undefined, 0},
        {"HugeValuesStillOrdered", real(1.7e308), real(1.6e308), 1},
        {"TextsNaturalOrder", text("Run 2"), text("Run 10"), -1},
        {"TextsEqual", text("b"), text("b"), 0},
        {"DatesByTime", date(0x200000001ull), date(0x100000002ull), 1},
        {"IntegerAgainstReal", NTable::ItemValue::Integer(3), real(2.5), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.Compare(c.b), c.expected);
        // Swapping the sides must flip the sign; a sort depends on both directions agreeing.
        EXPECT_EQ(c.b.Compare(c.a), -c.expected);
    }
}

TEST(ItemValue, TenThousandValuesWithNonFiniteOnesSortIntoAnOrderedColumn)
{
    // The fixed seed repeats the same values from run to run with the same standard library.
    std::mt19937 random(84);
    std::uniform_real_distribution<double> spread(-1000.0, 1000.0);
    RealTable table;
    // The last two differ by less than the tolerance, so a sort may leave them in either order.
    const double specials[] = {std::nan(""),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               0.0,
                               1.0,
                               1.000000001};
    // Every seventh value, beginning with index 0, is a special one: 1429 of the 10000.
    for (int i = 0; i < 10000; ++i)
        table.values.push_back(i % 7 == 0 ? specials[random() % 6] : spread(random));

    QTableRowModel rows;
    rows.AddColumn(NStr("Value"));
    // Records are added in table order, so a record's number is also its row in the table; the
    // loop below relies on this to get back to the value.
    for (int r = 0; r < table.GetRowCount(); ++r)
        rows.AddRecord().AddBoundItem(&table, 0);
    rows.SortBy(0, true);
    rows.Populate();

    ASSERT_EQ(rows.GetRowCount(), 10000);
    bool definedSeen = false;
    // The lowest finite double, so the first number passes the order check whatever it is.
    double previous = -std::numeric_limits<double>::max();
    int undefinedCount = 0;
    for (int position = 0; position < rows.GetRowCount(); ++position)
    {
        const double v = table.values[std::size_t(rows.GetRecordAt(position))];
        if (!std::isfinite(v))
        {
            ++undefinedCount;
            // Undefined cells sort below all numbers and must form one block at the top, so none
            // may follow once a number has been seen.
            ASSERT_FALSE(definedSeen) << "undefined at " << position << " after a number";
            continue;
        }
        definedSeen = true;
        // Neighbours within the tolerance compare as equal, so a value may lie below the one
        // before it by that much.
        ASSERT_GE(v, previous - NTable::ItemValue::kTolerance) << "at " << position;
        previous = v;
    }
    // Makes sure that undefined values were drawn at all, without which the check of their place
    // would prove nothing. In ascending order one of them is at position 0, hence the dash below.
    EXPECT_GT(undefinedCount, 0);
    NTable::ItemValue shown;
    table.GetItemValue(rows.GetRecordAt(0), 0, shown);
    EXPECT_EQ(Text(shown), "-");
}

TEST(NTable, ExportModeLastsForItsScopeAlsoWhenTheExportThrows)
{
    NTable::ItemValue value;
    value.SetGelName(NStr("Run A"), NStr("/data/run-a.msimage"));
    EXPECT_EQ(Text(value), "Run A");
    try
    {
        // Leaving the try block through the exception destroys this scope, which ends export mode;
        // the handler has nothing to reset.
        NTable::ExportScope exporting;
        // Set again inside the scope: the same two texts now give the path where they gave the
        // name before.
        value.SetGelName(NStr("Run A"), NStr("/data/run-a.msimage"));
        EXPECT_EQ(Text(value), "/data/run-a.msimage");
        throw std::runtime_error("disk full");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_FALSE(NTable::IsExportMode());
}

TEST(NTable, FindColumnTakesTheLaterOfCaptionsThatDifferInCase)
{
    RealTable table;
    table.SetColumns(
        {NColumn(36, true, NStr("Vol")), NColumn(38, true, NStr("vol")), NColumn(39, true)});
    // Both "Vol" at 0 and "vol" at 1 match when case is ignored, and the later index is returned.
    EXPECT_EQ(table.FindColumn(NStr("VOL")), 1);
    // The third column was given no caption, so it is found by the one it took from the catalogue
    // for property 39.
    EXPECT_EQ(table.FindColumn(NStr("Intensity")), 2);
    EXPECT_EQ(table.FindColumn(NStr("Area")), -1);
    EXPECT_STREQ(table.GetTypeGuid().GetText(), "c4d0e460-a34d-11d4-86c7-000102097038");
}
} // namespace
