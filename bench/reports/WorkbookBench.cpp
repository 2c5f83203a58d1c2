/*
 * Times three ways of saving one large generated table: as text, as a workbook through
 * ExcelExporter, and as a workbook through direct library calls. The first two read the cells from
 * the shared Table while they are timed; the third takes cells that Cells has already converted,
 * so it shows the cost of the library alone. Target puts the output files in one temporary folder.
 * The exporter benchmark also runs the text save once itself, to report its own time as a multiple
 * of it.
 */
#include "reports/ExcelExporter.h"

#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "tables/TableExport.h"
#include "ui/NTable.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <charconv>
#include <cmath>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// A table of 100,000 rows and 15 columns saved as a workbook, beside the text save of the same
// rows (the goal: within 3 times of it).
namespace
{
constexpr int kRows = 100000;
constexpr int kColumns = 15;

/// Texts, reals, integers, booleans and dates, fixed seed.
class WideTable : public NTable
{
public:
    WideTable()
    {
        const int properties[kColumns] = {2,  29, 36, 37, 38, 39, 40, 41,
                                          30, 31, 32, 95, 75, 28, 22};
        for (const int property : properties)
            m_columns.emplace_back(property, true);
        // Overrides the kind of the column made with property 95; GetItemValue chooses the form of
        // a cell by this kind.
        m_columns[11].SetKind(kKindBoolean);
        std::mt19937 random(2026);
        // One flat block, row after row: the cell at row 2, column 3 is element 2 * 15 + 3 = 33.
        m_values.resize(std::size_t(kRows) * kColumns);
        // Gives values from 0 to about 1003.01, most with a long fraction. The texts below draw
        // from the same generator, so changing the number of draws here changes them too.
        for (double& value : m_values)
            value = double(random() % 1000000) / 997.0;
        char buffer[32];
        // One text per row, shared by the row's text columns. With at most 5000 different texts,
        // each appears about 20 times.
        for (int r = 0; r < kRows; ++r)
        {
            (void)std::snprintf(buffer, sizeof buffer, "run %u", unsigned(random() % 5000));
            m_texts.emplace_back(buffer);
        }
    }
    NString GetName() const override { return NString("Wide"); }
    void GetObjects(const std::vector<int>&, GelObjects&) override {}
    int GetRowCount() const override { return kRows; }
    void GetItemValue(int row, int column, ItemValue& out) override
    {
        const double value = m_values[std::size_t(row) * kColumns + std::size_t(column)];
        switch (m_columns[std::size_t(column)].kind)
        {
        case kKindFloat:
            out.SetNumber(value, ItemValue::kReal);
            break;
        case kKindInt:
            out.SetInt(value);
            break;
        case kKindBoolean:
            // Drops the fraction and keeps the parity: 3.9 becomes 3, then 1.
            out.SetByte(int(value) % 2);
            break;
        case kKindDate:
            // The offset is made whole before the sum, because a double cannot hold numbers of
            // this size to the last unit. A value of 2.5 adds 25,000,000.
            out.SetDate(130000000000000000ull + std::uint64_t(value * 1e7));
            break;
        default:
            // The text is kept in m_texts, which does not change after construction, so the
            // pointer stays valid as long as the table.
            out.SetText(NStr(m_texts[std::size_t(row)].c_str()));
            break;
        }
    }

private:
    std::vector<double> m_values;
    std::vector<std::string> m_texts;
};

WideTable& Table()
{
    // Built on the first call, which is why the benchmarks call Table before their timed loops.
    static WideTable table;
    return table;
}

std::vector<int> Indexes(int count)
{
    std::vector<int> indexes(static_cast<std::size_t>(count));
    std::iota(indexes.begin(), indexes.end(), 0);
    return indexes;
}

/// A fresh folder under $TMPDIR, removed with its files at exit.
struct BenchFolder
{
    BenchFolder()
    {
        const char* root = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X in place, so
        // path holds the real folder name afterwards.
        path = std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/spx-bench-XXXXXX";
        if (mkdtemp(path.data()) == nullptr)
            std::abort();
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

NFilePath Target(const char* name)
{
    // Static, so that every call shares one folder, made on the first call.
    static const BenchFolder folder;
    return NFilePath(NFilePath::Empty(), NStr((folder.path + "/" + name).c_str()));
}

/// The text save of the table reports: the text, then the file layer's whole-file write.
bool SaveText(const NFilePath& path)
{
    NBigString text;
    // The write is skipped when the text could not be made.
    return TableToText(Table(), Indexes(kColumns), Indexes(kRows), text) &&
           NFile::WriteAll(path, text, NString(), NString());
}

void BM_TableExport_TextSave(benchmark::State& state)
{
    (void)Table();
    const NFilePath path = Target("rows.txt");
    for (auto _ : state)
        if (!SaveText(path))
            state.SkipWithError("the text save failed");
    // Each pass writes to the same path, so this is the size of one save, not a sum.
    state.counters["file_MB"] = double(NFile::GetSize(path)) / 1e6;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TableExport_TextSave)->Unit(benchmark::kMillisecond);

void BM_ExcelExporter_WriteWorkbook(benchmark::State& state)
{
    (void)Table(); // built outside the measure
    const NFilePath text = Target("baseline.txt");
    // The baseline once, outside the measure, so that the ratio prints beside the time.
    const auto start = std::chrono::steady_clock::now();
    (void)SaveText(text);
    const double textSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const NFilePath path = Target("rows.xlsx");
    const ExcelExporter::Heading heading{NString("Wide"), NString("Wide table"),
                                         NString("100,000 rows of 15 columns")};
    // Summed with a separate clock, because the ratio below needs the total in seconds.
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto begin = std::chrono::steady_clock::now();
        NString why;
        if (!ExcelExporter::WriteWorkbook(Table(), Indexes(kColumns), Indexes(kRows), heading, path,
                                          why))
            state.SkipWithError(why.GetText());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    state.counters["file_MB"] = double(NFile::GetSize(path)) / 1e6;
    // Mean time of one workbook save over the time of the single text save: 12 s in 4 passes
    // against 1.5 s gives 12 / 4 / 1.5 = 2. A zero text time reports 0 instead of dividing.
    state.counters["x_text_save"] =
        textSeconds > 0.0 ? seconds / double(state.iterations()) / textSeconds : 0.0;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ExcelExporter_WriteWorkbook)->Unit(benchmark::kMillisecond);

/// The cells of the table as the workbook writes them: numbers, or strings.
struct Cell
{
    double number = 0.0;
    std::string text;
    bool isNumber = false;
};

const std::vector<Cell>& Cells()
{
    static const std::vector<Cell> cells = []
    {
        std::vector<Cell> out;
        out.reserve(std::size_t(kRows) * kColumns);
        NTable::ItemValue value;
        NString text;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
            {
                Table().GetItemValue(r, c, value);
                // The number is read back from the formatted text, so a cell carries the precision
                // of its text form, not of the raw value.
                value.ToString(text);
                Cell cell;
                cell.text.assign(text.GetText(), std::size_t(text.GetLength()));
                const char* last = cell.text.data() + cell.text.size();
                const auto [end, error] =
                    std::from_chars(cell.text.data(), last, cell.number, std::chars_format::general);
                // A cell is a number only if its value is numeric and the parse used the whole
                // text: "12 x" would stop after 12 and stay a string. from_chars also accepts
                // "inf" and "nan", which isfinite turns away.
                cell.isNumber = value.IsNumeric() && !cell.text.empty() && error == std::errc() &&
                                end == last && std::isfinite(cell.number);
                // Moved only after the checks, since last and end point into cell.text.
                out.push_back(std::move(cell));
            }
        return out;
    }();
    return cells;
}

/// The least any workbook of these cells costs through the library: the same cells, already
/// typed, with the exporter's options and formats, written and closed. The share of the close
/// (the zip packing at the library's fixed compression level) is printed.
void BM_Workbook_LibraryFloor(benchmark::State& state)
{
    const std::vector<Cell>& cells = Cells(); // made outside the measure
    const NFilePath path = Target("floor.xlsx");
    double cellSeconds = 0.0;
    double closeSeconds = 0.0;
    for (auto _ : state)
    {
        const auto begin = std::chrono::steady_clock::now();
        lxw_workbook_options options{};
        // In this mode the library keeps one row in memory and writes it out when a later row
        // begins, so cells must come in row order. The row loop therefore has to stay the outer
        // one.
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.GetText(), &options);
        lxw_format* cellFormat = workbook_add_format(book);
        format_set_border(cellFormat, LXW_BORDER_THIN);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Wide");
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
            {
                // Cells are stored row by row, as in the table. The first one lands at zero-based
                // row 4, column 1, which is B5 in the sheet.
                const Cell& cell = cells[std::size_t(r) * kColumns + std::size_t(c)];
                if (cell.isNumber)
                    (void)worksheet_write_number(sheet, lxw_row_t(r + 4), lxw_col_t(c + 1),
                                                 cell.number, cellFormat);
                else
                    (void)worksheet_write_string(sheet, lxw_row_t(r + 4), lxw_col_t(c + 1),
                                                 cell.text.c_str(), cellFormat);
            }
        const auto written = std::chrono::steady_clock::now();
        // Closing writes the file and frees the book with its sheet and format, so none of them
        // may be used after this.
        if (workbook_close(book) != LXW_NO_ERROR)
            state.SkipWithError("the workbook was not written");
        const auto closed = std::chrono::steady_clock::now();
        cellSeconds += std::chrono::duration<double>(written - begin).count();
        closeSeconds += std::chrono::duration<double>(closed - written).count();
    }
    const double n = double(state.iterations());
    state.counters["cells_ms"] = cellSeconds / n * 1e3;
    state.counters["close_ms"] = closeSeconds / n * 1e3;
    state.counters["file_MB"] = double(NFile::GetSize(path)) / 1e6;
}
BENCHMARK(BM_Workbook_LibraryFloor)->Unit(benchmark::kMillisecond);
} // namespace
