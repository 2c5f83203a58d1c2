/*
 * Times sorting, grouping, scrolling and best-fit measuring on a table model of 100,000 records,
 * with a plain sort of strings as the baseline for the two sorts. Shared() builds the table once,
 * and all the benchmarks work on that same object, whose sort and grouping outlast each of them.
 * Each therefore sets the order it needs before timing, and the grouping benchmark clears its
 * groups at the end. The best-fit benchmark only reads and takes the rows as it finds them.
 */
#include "native/XTableGridTable.h"
#include "ui/QTableRowModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kRecords = 100000;
constexpr int kPageRows = 40;

// The values serve as column indexes, so their order must match both the titles and the order in
// which the constructor adds each record's items.
enum Item
{
    kName,     // texts with embedded numbers
    kCategory, // about 1,000 distinct texts
    kCount,    // integers
    kMass,     // reals
    kRatio,    // reals
    kDone,     // check states
    kDate,     // dates
    kNote,     // short texts
};

/// 100,000 records of eight columns, made once with a fixed seed.
struct Table
{
    Table()
    {
        std::mt19937 random(4141);
        const char* names[] = {"sample", "Peak", "spot", "run", "Fraction"};
        for (const char* title : {"Name", "Category", "Count", "Mass", "Ratio", "Done", "Date", "Note"})
            rows.AddColumn(NStr(title));
        char buffer[64];
        for (int r = 0; r < kRecords; ++r)
        {
            QTableRecord& record = rows.AddRecord();
            (void)std::snprintf(buffer, sizeof buffer, "%s %u-%u", names[random() % 5],
                                unsigned(random() % 5000), unsigned(random() % 100));
            record.AddItem(NStr(buffer));
            (void)std::snprintf(buffer, sizeof buffer, "cat %u", unsigned(random() % 1000));
            record.AddItem(NStr(buffer));
            (void)std::snprintf(buffer, sizeof buffer, "%u", unsigned(random() % 1000000));
            record.AddItem(NStr(buffer));
            (void)std::snprintf(buffer, sizeof buffer, "%.4f", 200.0 + (random() % 3000000) / 1000.0);
            // Masses run from 200.0000 to 3199.9990, so the texts differ in digits before the
            // point and numeric order is not the order of the bytes.
            record.AddItem(NStr(buffer));
            (void)std::snprintf(buffer, sizeof buffer, "%.3f", (random() % 100000) / 1000.0);
            record.AddItem(NStr(buffer));
            record.AddCheckItem(random() % 2 != 0);
            // The sum stays below 1.8e17, well within 64 unsigned bits.
            record.AddDateTimeItem(130000000000000000ull + std::uint64_t(random()) * 10000000ull);
            (void)std::snprintf(buffer, sizeof buffer, "n%u", unsigned(random() % 100));
            record.AddItem(NStr(buffer));
        }
        rows.Populate();
    }

    /// The column's texts as plain strings, for the byte-order baseline.
    std::vector<std::string> Texts(int item) const
    {
        std::vector<std::string> texts;
        for (int r = 0; r < kRecords; ++r)
            texts.emplace_back(rows.GetRecord(r)->GetCell(item)->GetText().GetText());
        return texts;
    }

    QTableRowModel rows;
};

Table& Shared()
{
    static Table table;
    return table;
}

// A sort as the user's click on a header runs it, keys made afresh (a cell changed).
void SortBy(benchmark::State& state, int item)
{
    // Grouping is cleared first, so that the time is that of a flat sort.
    QTableRowModel& rows = Shared().rows;
    rows.ClearGroupOrder();
    for (auto _ : state)
    {
        // Without this, keys kept from the previous pass could be used again and only the first
        // pass would pay for making them.
        rows.DropKeys(item);
        rows.SortBy(item, true);
        rows.Populate();
        benchmark::DoNotOptimize(rows.GetRecordAt(0));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Sorts record indexes by comparing the texts byte by byte. For the masses this gives another
// order than the numeric one, "1000.5000" coming before "200.1000", so it is a measure of cost and
// not of the expected result.
void BaselineSort(benchmark::State& state, int item)
{
    const std::vector<std::string> texts = Shared().Texts(item);
    std::vector<int> order(texts.size());
    for (auto _ : state)
    {
        // The order is reset in each pass; otherwise every pass but the first would sort input
        // already in order.
        for (int i = 0; i < int(order.size()); ++i)
            order[std::size_t(i)] = i;
        std::stable_sort(order.begin(), order.end(), [&texts](int a, int b)
                         { return texts[std::size_t(a)] < texts[std::size_t(b)]; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_QTableRowModel_SortText(benchmark::State& state)
{
    SortBy(state, kName);
}
void BM_QTableRowModel_SortText_Baseline(benchmark::State& state)
{
    BaselineSort(state, kName);
}
void BM_QTableRowModel_SortReal(benchmark::State& state)
{
    SortBy(state, kMass);
}
void BM_QTableRowModel_SortReal_Baseline(benchmark::State& state)
{
    BaselineSort(state, kMass);
}

// Group by a column of about 1,000 values, then collapse and expand every group.
void BM_QTableRowModel_GroupCollapseExpand(benchmark::State& state)
{
    QTableRowModel& rows = Shared().rows;
    rows.SortBy(kName, true);
    for (auto _ : state)
    {
        rows.ClearGroupOrder();
        rows.AddToGroupOrder(kCategory);
        rows.Populate();
        rows.SetAllGroupsCollapsed(true);
        rows.SetAllGroupsCollapsed(false);
        benchmark::DoNotOptimize(rows.GetRowCount());
    }
    // Read while the grouping is still on, since the next call removes it.
    state.counters["groups"] = rows.GetGroupCount();
    // The scrolling benchmark does not clear the grouping itself, so leaving it on here would put
    // groups among the rows it pages through.
    rows.ClearGroupOrder();
    rows.Populate();
}

// From the first row to the last, page after page of 40 rows, asking the grid's table for
// exactly the cells a grid of 40 rows and eight columns shows.
void BM_XTableGridTable_ScrollPages(benchmark::State& state)
{
    QTableRowModel& rows = Shared().rows;
    rows.SortBy(kMass, true);
    rows.Populate();
    XTableGridTable table(rows);
    long long pages = 0;
    for (auto _ : state)
    {
        // A pass covers 100,000 / 40 = 2,500 pages, and the count runs on over all passes.
        for (int top = 0; top < table.GetNumberRows(); top += kPageRows, ++pages)
        {
            const int bottom = std::min(top + kPageRows, table.GetNumberRows());
            for (int row = top; row < bottom; ++row)
                for (int col = 0; col < table.GetNumberCols(); ++col)
                    benchmark::DoNotOptimize(table.GetValue(row, col));
        }
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    // The loop asks for 40 * 8 = 320 cells per page, to be compared with what the table counted.
    // The maximum with 1 avoids dividing by zero.
    state.counters["values/page"] = double(table.GetValueCount()) / double(std::max(pages, 1LL));
}

// Best fit of one column: the rows it reads.
void BM_QTableRowModel_BestFit(benchmark::State& state)
{
    // The callback charges 7 for each character in place of measuring a font, so the time is
    // mostly the model's own work in choosing and reading rows.
    const QTableRowModel& rows = Shared().rows;
    int read = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            rows.MeasureBestFit(kName, [](const NBaseString& text) { return text.GetLength() * 7; },
                                &read));
    state.counters["rows read"] = read;
}
} // namespace

BENCHMARK(BM_QTableRowModel_SortText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTableRowModel_SortText_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTableRowModel_SortReal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTableRowModel_SortReal_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTableRowModel_GroupCollapseExpand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XTableGridTable_ScrollPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTableRowModel_BestFit)->Unit(benchmark::kMicrosecond);
