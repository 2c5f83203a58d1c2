#include "ResidentMemory.h"
#include "reports/NTableControl.h"

#include "FakeControlPeer.h"
#include "FakeTablePeer.h"

#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "tables/NDescription.h"
#include "tables/TableExport.h"
#include "ui/NTable.h"
#include "ui/QBaseWindow.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QTableRowModel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kRows = 100000;
constexpr int kColumns = 15;
constexpr int kPlaceholder = 1082;

/// 100,000 rows of 15 columns: texts, reals, integers, booleans and dates, fixed seed.
class BenchTable : public NTable
{
public:
    BenchTable()
    {
        const int properties[kColumns] = {2,  29, 36, 37, 38, 39, 40, 41,
                                          30, 31, 32, 95, 75, 28, 22};
        for (const int property : properties)
            m_columns.emplace_back(property, true);
        m_columns[11].SetKind(kKindBoolean);
        std::mt19937 random(2026);
        m_reals.resize(std::size_t(kRows) * kColumns);
        for (double& value : m_reals)
            value = double(random() % 1000000) / 997.0;
        char buffer[32];
        for (int r = 0; r < kRows; ++r)
        {
            (void)std::snprintf(buffer, sizeof buffer, "run %u", unsigned(random() % 5000));
            m_texts.emplace_back(buffer);
        }
    }
    NString GetName() const override { return NString("Bench Table"); }
    void GetObjects(const std::vector<int>& /*records*/, GelObjects& /*out*/) override {}
    int GetRowCount() const override { return kRows; }
    void GetItemValue(int row, int column, ItemValue& out) override
    {
        const double value = m_reals[std::size_t(row) * kColumns + std::size_t(column)];
        switch (m_columns[std::size_t(column)].kind)
        {
        case kKindFloat:
            out.SetNumber(value, ItemValue::kReal);
            break;
        case kKindInt:
            out.SetInt(value);
            break;
        case kKindBoolean:
            out.SetByte(int(value) % 2);
            break;
        case kKindDate:
            out.SetDate(130000000000000000ull + std::uint64_t(value * 1e7));
            break;
        default:
            out.SetText(NStr(m_texts[std::size_t(row)].c_str()));
            break;
        }
    }

private:
    std::vector<double> m_reals;
    std::vector<std::string> m_texts;
};

/// A report window's table over the fake native table.
struct Control
{
    Control()
    {
        (void)new QControl(&window, QControl::kCaption, kPlaceholder, new FakeControlPeer(""));
        control = new NTableControl(&window, kPlaceholder);
    }

    FakeTableFactory factory;
    QBaseWindow window{nullptr};
    NTableControl* control = nullptr;
};

BenchTable& Table()
{
    static BenchTable table;
    return table;
}

void BM_NTableControl_SetTable(benchmark::State& state)
{
    Control bound;
    bound.control->SetTable(Table());
    for (auto _ : state)
    {
        bound.control->SetTable(Table());
        benchmark::DoNotOptimize(bound.control->GetRows().GetRowCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_NTableControl_SetTable)->Unit(benchmark::kMillisecond);

// What any table of this many rows does at least: one index per row.
void BM_NTableControl_SetTable_Baseline(benchmark::State& state)
{
    std::vector<int> rows;
    for (auto _ : state)
    {
        rows.assign(kRows, 0);
        std::iota(rows.begin(), rows.end(), 0);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_NTableControl_SetTable_Baseline)->Unit(benchmark::kMillisecond);

// The same rebinding with a real column sorted: every row's value is asked of the model.
void BM_NTableControl_SetTableSorted(benchmark::State& state)
{
    Control bound;
    bound.control->SetTable(Table());
    bound.control->GetRows().SortBy(3, true);
    for (auto _ : state)
    {
        bound.control->SetTable(Table());
        benchmark::DoNotOptimize(bound.control->GetRows().GetRecordAt(0));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_NTableControl_SetTableSorted)->Unit(benchmark::kMillisecond);

// The saves of the whole table: time, and the resident memory they add at their peak beside the
// size of the text they make.

std::vector<int> AllOf(int count)
{
    std::vector<int> indexes(std::size_t(count), 0);
    std::iota(indexes.begin(), indexes.end(), 0);
    return indexes;
}

/// Runs save once per iteration; reports the text's size and the peak memory growth of the last
/// run, in MB and per byte of text.
template <class Save> void MeasureSave(benchmark::State& state, Save save)
{
    (void)Table(); // built outside the measure
    long growth = 0;
    int length = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Freed blocks go back to the system, so that the growth is this run's own.
        (void)malloc_trim(0);
        ResetPeakMemory();
        const long before = ResidentKilobytes("VmRSS:");
        state.ResumeTiming();
        length = save();
        state.PauseTiming();
        growth = ResidentKilobytes("VmHWM:") - before;
        state.ResumeTiming();
    }
    state.counters["text_MB"] = double(length) / 1e6;
    state.counters["growth_MB"] = double(growth) / 1e3;
    state.counters["growth_per_byte"] = length > 0 ? double(growth) * 1e3 / length : 0.0;
    state.SetItemsProcessed(state.iterations() * kRows);
}

const std::vector<int>& AllRecords()
{
    static const std::vector<int> records = AllOf(kRows);
    return records;
}

const NDescription& BenchDescription()
{
    static NDescription description;
    description.SetText(NTagName(NStr("Properties")), NTagName(NStr("Title")), NStr("Bench"));
    return description;
}

void BM_TableToText(benchmark::State& state)
{
    MeasureSave(state,
                []
                {
                    NBigString text(250 * kRows);
                    (void)TableToText(Table(), AllOf(kColumns), AllRecords(), text);
                    return text.GetLength();
                });
}
BENCHMARK(BM_TableToText)->Unit(benchmark::kMillisecond);

// The figure to stay within 3 times of: the same cells read and formatted with "%.6g".
void BM_TableToText_Baseline(benchmark::State& state)
{
    MeasureSave(state,
                []
                {
                    std::string text;
                    NTable::ItemValue value;
                    char buffer[64];
                    for (int r = 0; r < kRows; ++r)
                        for (int c = 0; c < kColumns; ++c)
                        {
                            Table().GetItemValue(r, c, value);
                            if (value.IsNumeric())
                                text.append(buffer,
                                            std::size_t(std::snprintf(buffer, sizeof buffer, "%.6g",
                                                                      value.GetValue())));
                            else
                                text.append(value.GetText().GetText(),
                                            std::size_t(value.GetText().GetLength()));
                            text += c + 1 < kColumns ? '\t' : '\n';
                        }
                    return int(text.size());
                });
}
BENCHMARK(BM_TableToText_Baseline)->Unit(benchmark::kMillisecond);

// To stay within 2 times of the text save, with a memory growth under 4 times its text.
void BM_WriteXmlToString(benchmark::State& state)
{
    MeasureSave(state,
                []
                {
                    NBigString text;
                    (void)WriteXmlToString(Table(), AllOf(kColumns), AllRecords(),
                                           BenchDescription(), NStr("Table"), text);
                    return text.GetLength();
                });
}
BENCHMARK(BM_WriteXmlToString)->Unit(benchmark::kMillisecond);

// The same bytes through a document of every row and cell: the figure to beat.
void BM_WriteXmlToString_Document(benchmark::State& state)
{
    MeasureSave(state,
                []
                {
                    NBigString text;
                    NOutputXML writer(NTagName(NStr("Report")));
                    (void)BuildXmlTable(Table(), AllOf(kColumns), AllRecords(), BenchDescription(),
                                        NStr("Table"), writer);
                    (void)writer.WriteToString(text);
                    return text.GetLength();
                });
}
BENCHMARK(BM_WriteXmlToString_Document)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
