/*
 * Checks histogram reports on three levels: grids fed with plain numbers, a plots pane without a
 * window, and whole report windows over a match-set sheet with fake native windows. The grid tests
 * turn rows of numbers into class data, put a cell on each row and read the axes back. The report
 * tests work through commands, the list of displayed values and recorded actions, and pump pending
 * work before they read a rebuilt report. The sorted and adaptive choices are static defaults
 * shared by the reports, so the fixture resets them around each test.
 */
#include "reports/GroupHistoGrid.h"
#include "reports/GroupHistogramsPane.h"
#include "reports/HistogramsReport.h"
#include "reports/NGroupReport.h"
#include "reports/ReportSettings.h"

#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "command/CommandIcons.h"
#include "command/NAction.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "sheets/SheetsManager.h"
#include "statistics/ClassData.h"
#include "statistics/ClassDatas.h"
#include "statistics/DisplayedValueParam.h"
#include "statistics/GroupData.h"
#include "ui/QFont.h"
#include "ui/QMessage.h"
#include "ui/QTableControl.h"
#include "view/NMouseEvent.h"
#include "view/NPlotterAxe.h"

#include "AnalysisSheetWorld.h"
#include "HistogramWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The histogram reports: the lettered bars, one value scale per plot or one for all, the
// report over a match-set sheet with its label table, its display choices as they are recorded
// and replayed, and the empty report.
namespace
{
using namespace analysis_world;
using RowValues = std::vector<float>;

/// MS-Runs made for one test.
class Runs
{
public:
    // Names the MS-Runs run0, run1 and so on, in the order in which the values of a row are later
    // assigned to them.
    explicit Runs(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_runs.push_back(MakeGel("run" + std::to_string(i)));
            gels.Add(&*m_runs.back());
        }
    }

    // Bare pointers to the MS-Runs that m_runs keeps alive. The tests declare their Runs before
    // the grid or data built on it, so it is destroyed after them.
    NDynamicArray<Gel*> gels;

private:
    std::vector<Ptr<Gel>> m_runs;
};

/// One class of all runs; row r holds rows[r].
std::unique_ptr<ClassDatas> OneClass(const Runs& runs, const std::vector<RowValues>& rows)
{
    std::vector<ClassDatas::ClassInput> classes(1);
    classes[0].name = NString("all");
    classes[0].gels = runs.gels;
    // Indexed by row, then class, then MS-Run. The rows {1, 2, 3} and {10, 40, 20} become two
    // entries, each with a single class of three values, so a row needs one value per MS-Run.
    std::vector<std::vector<RowValues>> perClass;
    for (const RowValues& row : rows)
        perClass.push_back({row});
    auto data = std::make_unique<ClassDatas>();
    data->BuildFromValues(classes, perClass, StatisticSettings(), false);
    return data;
}

/// A grid without window over rows, one cell per row.
std::unique_ptr<GroupHistoGrid> GridOver(const Runs& runs, const std::vector<RowValues>& rows)
{
    auto grid = std::make_unique<GroupHistoGrid>(nullptr, nullptr, true);
    grid->TakeData(OneClass(runs, rows));
    // The data goes in first because each cell keeps the address of a row inside the grid's own
    // data, not of a row in a temporary.
    for (int r = 0; r < grid->GetData()->GetRowCount(); ++r)
        grid->AddCell(new GroupHistoCell(r, &grid->GetData()->GetRow(r)));
    // Comes last, when the data and the cells of all rows are in place.
    grid->ApplyValueKind();
    return grid;
}

// Returns the lowest value first. An axis that starts with 40 at the top and ends with 0 at the
// bottom gives {0, 40}.
std::pair<double, double> ValueRange(const GroupHistoPlotter& plotter)
{
    // The axis runs from the top.
    return {plotter.GetValueAxis()->GetRangeEnd(), plotter.GetValueAxis()->GetRangeStart()};
}
} // namespace

// The letters a to z and A to Z cover 52 bars, so bars 52 to 59 begin again with a and end with h.
TEST(HistogramGrid, ASixtyBarRowIsLetteredTwiceThroughTheAlphabetsThenAgain)
{
    Runs runs(60);
    RowValues values;
    for (int i = 0; i < 60; ++i)
        values.push_back(float(i + 1));
    const std::unique_ptr<GroupHistoGrid> grid = GridOver(runs, {values});
    GroupHistoPlotter* plotter = grid->GetPlotter(0);
    ASSERT_NE(plotter, nullptr);
    NPlotterAxe& letters = *plotter->GetLetterAxis();
    ASSERT_EQ(letters.GetTickCount(), 60);
    std::string labels;
    for (int i = 0; i < letters.GetTickCount(); ++i)
        labels += letters.GetLabel(i).GetText();
    EXPECT_EQ(labels, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh");
    // Sorted bars are lettered by the MS-Run they stand for: values descending reverse them.
    RowValues falling(values.rbegin(), values.rend());
    const std::unique_ptr<GroupHistoGrid> reversed = GridOver(runs, {falling});
    // The arguments are the value kind, sorted and adaptive, in that order.
    reversed->SetDisplayMode(0, true, true);
    // The falling row gives the last MS-Run, index 59, the smallest value, so sorting puts it in
    // front. It keeps the letter of its own index: 59 - 52 = 7, which is h.
    EXPECT_EQ(std::string(reversed->GetPlotter(0)->GetLetterAxis()->GetLabel(0).GetText()), "h");
}

// The counts cover a single bar, where first and last coincide, a few bars, and enough of them to
// crowd the cell.
TEST(HistogramGrid, TheFirstAndLastBarsAndTheirLettersLieInsideTheCell)
{
    for (const int count : {1, 3, 12})
    {
        SCOPED_TRACE(count);
        Runs runs(count);
        RowValues values;
        for (int i = 0; i < count; ++i)
            values.push_back(float(i + 1));
        const std::unique_ptr<GroupHistoGrid> grid = GridOver(runs, {values});
        GroupHistoPlotter& plotter = *grid->GetPlotter(0);
        NPlotterAxe& letters = *plotter.GetLetterAxis();
        const QRect area = plotter.GetPlotArea();
        // Bars are 7 pixels wide around their pixel.
        for (const int bar : {0, count - 1})
        {
            // The pixel is the middle of the bar: at x = 100 the bar covers 97 to 103, and both
            // ends have to lie in the plot area.
            const int x = letters.ValueToPixel(bar);
            EXPECT_GE(x - 3, area.left) << bar;
            EXPECT_LE(x + 3, area.right) << bar;
        }
        int width = 0;
        int height = 0;
        NPlotterAxe::GetLabelFont().GetTextSize(width, height, letters.GetLabel(count - 1));
        // The letter is centred under its bar, so half its width extends to the right. One pixel
        // past the area is tolerated.
        EXPECT_LE(letters.ValueToPixel(count - 1) + width / 2, area.right + 1);
    }
}

// With one bar the first and last index are equal, so a scale computed from their distance alone
// would divide by zero. The pixels per unit must stay finite on both axes.
TEST(HistogramGrid, ARowOfOneMSRunHasOneLetteredBarAndFiniteScales)
{
    Runs runs(1);
    const std::unique_ptr<GroupHistoGrid> grid = GridOver(runs, {{5}});
    GroupHistoPlotter& plotter = *grid->GetPlotter(0);
    EXPECT_EQ(std::string(plotter.GetLetterAxis()->GetLabel(0).GetText()), "a");
    EXPECT_TRUE(std::isfinite(plotter.GetLetterAxis()->GetPixelsPerUnit()));
    EXPECT_TRUE(std::isfinite(plotter.GetValueAxis()->GetPixelsPerUnit()));
    NString label;
    // The only valid index is 0. An index on either side of it has to give an empty label instead
    // of reading outside the bars.
    plotter.GetItemLabel(1, label);
    EXPECT_EQ(label.GetLength(), 0) << "beyond the last bar";
    plotter.GetItemLabel(-1, label);
    EXPECT_EQ(label.GetLength(), 0);
}

TEST(HistogramGrid, CommonGradationsSpanAllCellsAndAdaptiveOnesEachCellWithoutRebuilding)
{
    Runs runs(3);
    const std::unique_ptr<GroupHistoGrid> grid =
        GridOver(runs, {{1, 2, 3}, {10, 40, 20}, {5, 6, 7}});
    // The row's address and a copy of its displayed values are kept to show at the end that
    // changing the gradations touched only the axes, not the data.
    ClassData* firstRow = &grid->GetData()->GetRow(0);
    const std::vector<float> shown = firstRow->GetClass(0).GetDisplayedValues();

    // The first argument chooses adaptive gradations; false gives all plots one scale, here up to
    // the 40 in the second row.
    grid->AdjustGradations(false, false);
    EXPECT_FALSE(grid->IsAdaptive());
    // "Value" bars start at 0: the common range is 0 to the largest value.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ValueRange(*grid->GetPlotter(i)), std::make_pair(0.0, 40.0)) << i;

    grid->AdjustGradations(true, false);
    // Each plot now ends at the largest value of its own row, 3, 40 or 7, and still starts at 0.
    const std::vector<std::pair<double, double>> own = {{0, 3}, {0, 40}, {0, 7}};
    for (int i = 0; i < 3; ++i)
    {
        float low = 0;
        float high = 0;
        // The row's own range has to agree with the axis, so that the scale is known to come from
        // the data shown.
        grid->GetPlotter(i)->GetData()->GetRange(low, high);
        EXPECT_EQ(ValueRange(*grid->GetPlotter(i)), own[std::size_t(i)]) << i;
        EXPECT_EQ(std::make_pair(double(low), double(high)), own[std::size_t(i)]) << i;
    }
    EXPECT_EQ(&grid->GetData()->GetRow(0), firstRow);
    EXPECT_EQ(firstRow->GetClass(0).GetDisplayedValues(), shown);
}

TEST(HistogramGrid, TheValueKindReachesEveryRowAndTheRangesFollow)
{
    Runs runs(3);
    const std::unique_ptr<GroupHistoGrid> grid = GridOver(runs, {{2, 4, 6}, {1, 1, 4}});
    grid->SetDisplayMode(1, false, true); // "Relative"
    EXPECT_EQ(grid->GetValueKind(), 1);
    // Relative values are distances from the mean: 2, 4 and 6 have the mean 4, which leaves -2, 0
    // and 2.
    EXPECT_EQ(grid->GetData()->GetRow(0).GetClass(0).GetDisplayedValues(), (RowValues{-2, 0, 2}));
    EXPECT_EQ(grid->GetData()->GetRow(1).GetClass(0).GetValueType(), 1);
    // The axis must follow the new values: with -2 among them, a range that still began at 0 would
    // cut off the bars below the mean.
    const std::pair<double, double> range = ValueRange(*grid->GetPlotter(0));
    EXPECT_LT(range.first, 0);
    EXPECT_GT(range.second, 0);
}

TEST(HistogramGrid, TheTablesPaneShowsTheRowItIsGivenAtItsPreferredSize)
{
    Runs runs(5);
    // Declared before the pane, because the pane's plotter points straight at a row of this data
    // and must be gone before it.
    auto data = OneClass(runs, {{1, 2, 3, 4, 5}});
    OneCellGroupHistogramsPane pane;
    EXPECT_FALSE(pane.GetHistoGrid().ShowsNumbers());
    EXPECT_FALSE(pane.GetCell().IsFramed());
    // A null row is allowed and yields the size of an empty cell, the baseline that the five bars
    // have to exceed in width.
    const QPoint empty = pane.SetValues(nullptr, QColor(1, 2, 3));
    const QPoint size = pane.SetValues(&data->GetRow(0), QColor(1, 2, 3));
    EXPECT_GT(size.x, empty.x);
    EXPECT_EQ(pane.GetCell().GetPlotter()->GetBackgroundColor(), QColor(1, 2, 3));
    EXPECT_EQ(pane.GetCell().GetPlotter()->GetData(), &data->GetRow(0));
    // Drawn without a window, as a table draws it: the plot is visible all the same.
    EXPECT_TRUE(pane.GetCell().GetPlotter()->IsVisible());
}

namespace
{
/// A pane's native window that notes the title tips it shows.
class TipPeer : public FakeRootPanePeer
{
public:
    using FakeRootPanePeer::FakeRootPanePeer;
    // Keeps the text of each tip, but only the latest position and offset; rectangles and colours
    // are ignored.
    void ShowTitleTip(const QPoint& position, const QPoint& textOffset, const NBaseString& text,
                      const QRect&, const QColor*, const QColor*) override
    {
        tips.emplace_back(text.GetText());
        at = position;
        offset = textOffset;
    }
    void HideTitleTip() override { ++hidden; }

    std::vector<std::string> tips;
    QPoint at;
    QPoint offset;
    int hidden = 0;
};

// Installs itself as the factory for native panes while it lives and puts the previous one back
// afterwards. It has to exist before a report is opened, or that report's panes get peers that
// record no tips.
class TipPeers : public QRootPane::PeerFactory
{
public:
    TipPeers() : m_previous(QRootPane::InstallPeerFactory(this)) {}
    // A copy would put the previous factory back a second time when destroyed, hence no copying.
    TipPeers(const TipPeers&) = delete;
    TipPeers& operator=(const TipPeers&) = delete;
    ~TipPeers() override { QRootPane::InstallPeerFactory(m_previous); }
    std::unique_ptr<QRootPane::Peer> Create(QRootPane&, QBaseWindow*, bool, bool,
                                            const QPoint& position, const QPoint& size) override
    {
        auto peer = std::make_unique<TipPeer>(size);
        // The right and bottom edges are inclusive: a pane 400 wide at x = 10 ends at 409.
        peer->rectInParent =
            QRect(position.x, position.y, position.x + size.x - 1, position.y + size.y - 1);
        // Only a bare pointer to the newest peer, whose ownership passes to the caller. It must
        // not be used once that pane is gone.
        last = peer.get();
        return peer;
    }

    TipPeer* last = nullptr;

private:
    QRootPane::PeerFactory* m_previous;
};

// Adds to the sheet's world the fake windows with placeholders for plots and label table, and the
// two commands under which display choices are recorded.
class HistogramReports : public ::testing::Test, public AnalysisSheet
{
protected:
    HistogramReports()
    {
        // These defaults outlive a report and a test. Resetting them here and in the destructor
        // makes the tests independent of their order.
        HistogramsReport::SortedDefault() = false;
        HistogramsReport::AdaptiveDefault() = true;
    }
    ~HistogramReports() override
    {
        HistogramsReport::SortedDefault() = false;
        HistogramsReport::AdaptiveDefault() = true;
    }

    HistogramsReport* OpenHistograms(bool msRunKind)
    {
        HistogramsReport* report = HistogramsReport::Create(sheet, msRunKind);
        report->Show();
        // Show alone leaves the filling pending; after this the report has its rows, labels and
        // title. The caller closes the window.
        Pump();
        return report;
    }

    /// The last recorded action, replayed as a script.
    void Replay(const NAction& action)
    {
        NOutputXML out(NTagName(NStr("Script")));
        action.WriteXML(out);
        NBigString script;
        ASSERT_TRUE(out.WriteToString(script));
        NCommandManager::Instance().RunScript(NStr("Replay"), script);
        Pump();
    }

    static std::vector<std::vector<std::string>> Labels(const QTableControl& table)
    {
        std::vector<std::vector<std::string>> out;
        QTableRowModel& rows = table.GetRows();
        for (int r = 0; r < rows.GetRecordCount(); ++r)
        {
            // A line is added even for a missing record, which then stays empty, so line numbers
            // match row numbers.
            std::vector<std::string>& line = out.emplace_back();
            const QTableRecord* record = rows.GetRecord(r);
            for (int c = 0; record != nullptr && c < record->GetCellCount(); ++c)
                line.emplace_back(record->GetCell(c)->GetText().GetText());
        }
        return out;
    }

    histogram_world::PlaceholderBarFactory placeholders;
    // This command has no script function, as the tests only look at what is recorded under it.
    // The display mode command names the function that a replay calls.
    TestCommand displayedValue{"Set Displayed value", kSetDisplayedValueCommand, nullptr};
    TestCommand displayMode{"Set Histogram Display mode", kSetHistogramDisplayModeCommand,
                            &SetHistogramDisplayModeFromScript};
};
} // namespace

TEST_F(HistogramReports, TheMSRunHistogramsShowOneCellPerMatchAndNameTheirLetters)
{
    ASSERT_NE(sheet, nullptr);
    HistogramsReport* report = OpenHistograms(true);
    EXPECT_EQ(Title(*report), "MS-Run Analysis Histograms [Mean(100%) and M.S.D]");
    EXPECT_EQ(report->GetDockingKind(), 2);
    EXPECT_EQ(report->GetItemCount(), 3);
    EXPECT_EQ(report->GetAnalysisKind(), 0);
    // Taken from the most recently made tool bar, so it has to be fetched after the report was
    // opened.
    ChoiceToolPeer::Choice& choice = DisplayedValueChoice(*ChoiceBarPeer::last);
    EXPECT_EQ(choice.items, (std::vector<std::string>{"Value", "Relative", "Ratio", "Normalized"}));

    ASSERT_NE(report->GetLabelTable(), nullptr);
    // The label table is already filled while it is hidden; the command below only makes it
    // appear.
    EXPECT_EQ(Labels(*report->GetLabelTable()),
              (std::vector<std::vector<std::string>>{{"a", "r1"}, {"b", "r2"}, {"c", "r3"}}));
    EXPECT_FALSE(report->AreLabelsShown());
    QMessage labels(HistogramsReport::kShowLabelsCommand);
    EXPECT_TRUE(report->DoCommand(labels));
    EXPECT_TRUE(report->AreLabelsShown());

    // "Relative" from the list: every cell shows it, recorded once as "Set Displayed value".
    choice.selection = 1;
    QMessage relative(HistogramsReport::kDisplayedValueCommand);
    EXPECT_TRUE(report->DoCommand(relative));
    EXPECT_EQ(report->GetHistogramsPane().GetHistoGrid().GetValueKind(), 1);
    const NAction* last = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetCommand(), &displayedValue);

    // A refresh empties the report at once and says so until it is rebuilt, in that kind.
    report->RequestRefresh();
    EXPECT_EQ(report->GetItemCount(), 0);
    EXPECT_TRUE(report->GetHistogramsPane().IsUpdating());
    Pump();
    EXPECT_FALSE(report->GetHistogramsPane().IsUpdating());
    EXPECT_EQ(report->GetItemCount(), 3);
    // The rebuild creates new data, and the kind chosen earlier has to be applied to it again.
    EXPECT_EQ(
        report->GetHistogramsPane().GetHistoGrid().GetData()->GetRow(0).GetClass(0).GetValueType(),
        1);
    report->CloseWindow();
    Pump();
}

TEST_F(HistogramReports, EveryRefillReplacesTheLabelTablesColumns)
{
    ASSERT_NE(sheet, nullptr);
    HistogramsReport* report = OpenHistograms(false);
    ASSERT_NE(report->GetLabelTable(), nullptr);
    // Reads the column titles from left to right, so that leftover columns and a wrong order both
    // show up.
    const auto titles = [report]
    {
        std::vector<std::string> out;
        const QTableRowModel& rows = report->GetLabelTable()->GetRows();
        for (int c = 0; c < rows.GetColumnCount(); ++c)
            out.emplace_back(rows.GetColumn(c)->title.GetText());
        return out;
    };
    const std::vector<std::string> runs{"Caption", "Name"};
    const std::vector<std::string> classes{"Caption", "Class"};
    EXPECT_EQ(titles(), runs);
    // Several rounds, because columns that were added without removing the old ones would grow
    // with each refill, to four after the first.
    for (int refill = 0; refill < 3; ++refill)
    {
        SCOPED_TRACE(refill);
        report->RequestRefresh();
        Pump();
        EXPECT_EQ(titles(), runs);
    }
    // The class kind's bars stand for classes from the second displayed value on.
    ChoiceToolPeer::Choice& choice = DisplayedValueChoice(*ChoiceBarPeer::last);
    // Switching to 1, back to 0 and to 1 again covers the change of columns in both directions and
    // ends on the class columns.
    for (const int kind : {1, 0, 1})
    {
        SCOPED_TRACE(kind);
        choice.selection = kind;
        QMessage value(HistogramsReport::kDisplayedValueCommand);
        EXPECT_TRUE(report->DoCommand(value));
        Pump();
        EXPECT_EQ(titles(), kind == 0 ? runs : classes);
    }
    // The last round left kind 1 in place: the sheet's one class, A, has the only bar and the
    // letter a.
    EXPECT_EQ(Labels(*report->GetLabelTable()), (std::vector<std::vector<std::string>>{{"a", "A"}}));
    report->CloseWindow();
    Pump();
}

TEST_F(HistogramReports, SortedRowValuesBecomesTheDefaultOfTheNextReportAndIsRecorded)
{
    ASSERT_NE(sheet, nullptr);
    HistogramsReport* first = OpenHistograms(true);
    EXPECT_FALSE(first->GetHistogramsPane().GetHistoGrid().IsSorted());
    QMessage sorted(HistogramsReport::kSortedCommand);
    // Sorting was off, so the command turns it on. The change is recorded under the same command
    // as the other display modes.
    EXPECT_TRUE(first->DoCommand(sorted));
    EXPECT_TRUE(first->GetHistogramsPane().GetHistoGrid().IsSorted());
    const NAction* last = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetCommand(), &displayMode);
    first->CloseWindow();
    Pump();

    // Opened as the other kind on purpose: the new default applies to class histograms as well as
    // to MS-Run histograms.
    HistogramsReport* next = OpenHistograms(false);
    EXPECT_TRUE(next->GetHistogramsPane().GetHistoGrid().IsSorted());
    // Sorting must not carry the other default along: adaptive keeps the value true that the
    // fixture set.
    EXPECT_TRUE(next->GetHistogramsPane().GetHistoGrid().IsAdaptive());
    next->CloseWindow();
    Pump();
}

TEST_F(HistogramReports, ARecordedDisplayModeReplaysOnTheNamedReportOnly)
{
    ASSERT_NE(sheet, nullptr);
    HistogramsReport* report = OpenHistograms(true);
    // Chosen by the user: sorted, common gradations, "Ratio".
    report->SetDisplayMode(2, true, false);
    // The list owns this action, so it is written out as a script before the next change of
    // display mode adds to the list.
    const NAction* recorded = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(recorded, nullptr);
    ASSERT_EQ(recorded->GetCommand(), &displayMode);
    NOutputXML out(NTagName(NStr("Script")));
    recorded->WriteXML(out);
    NBigString script;
    ASSERT_TRUE(out.WriteToString(script));

    // The opposite of the recorded mode in all three settings, so the replay has to change each of
    // them to pass.
    report->SetDisplayMode(0, false, true);
    NCommandManager::Instance().RunScript(NStr("Replay"), script);
    Pump();
    const GroupHistoGrid& grid = report->GetHistogramsPane().GetHistoGrid();
    EXPECT_EQ(grid.GetValueKind(), 2);
    EXPECT_TRUE(grid.IsSorted());
    EXPECT_FALSE(grid.IsAdaptive());
    // The report keeps its own choice beside the grid's value kind, and a replay has to update
    // both.
    EXPECT_EQ(report->GetChosenValueKind(), 2);

    // Outside a script the command does nothing.
    EXPECT_FALSE(SetHistogramDisplayModeFromScript());
    for (const MessageRecorder::Message& message : boxes.Messages())
        EXPECT_NE(message.kind, NMessageKind::Error) << message.text << " " << message.detail;
    report->CloseWindow();
    Pump();
}

TEST_F(HistogramReports, AReportWithoutAMatchSetDrawsNothingAndSaysSo)
{
    ASSERT_NE(sheet, nullptr);
    HistogramsReport* report = HistogramsReport::Create(nullptr, false);
    report->Show();
    Pump();
    // Without a sheet there are no rows, but the window still opens and shows its text in place of
    // the plots.
    EXPECT_EQ(report->GetItemCount(), 0);
    EXPECT_EQ(std::string(report->GetHistogramsPane().GetEmptyText().GetText()),
              "Nothing to draw.");
    report->CloseWindow();
    Pump();

    // Over an analysis of given MS-Runs without rows the text names them.
    HistogramsReport* named = OpenHistograms(true);
    std::vector<ClassDatas::ClassInput> classes(1);
    classes[0].name = NString("A");
    classes[0].gels.Add(&GelOf("r1"));
    classes[0].gels.Add(&GelOf("r2"));
    // The data knows its classes but has no rows. The names in the text below can therefore come
    // only from the MS-Runs listed in the classes.
    auto empty = std::make_unique<ClassDatas>();
    empty->BuildFromValues(classes, {}, StatisticSettings(), false);
    // The report takes over the data, and the text is read without a pump, so it has to be right
    // as soon as this returns.
    named->SetData(std::move(empty));
    EXPECT_EQ(std::string(named->GetHistogramsPane().GetEmptyText().GetText()),
              "Nothing to draw between these MS-Runs:\n\n  'r1'\n  'r2'");
    named->CloseWindow();
    Pump();
}

namespace
{
// Writes one tab-separated line per entry, each followed directly by its nested entries, which
// carry the number of the entry above them as parent. Top-level entries have parent 0.
void WriteEntries(std::ostream& out, const char* report,
                  const std::vector<std::unique_ptr<QToolBar::Entry>>& entries, int parent,
                  std::vector<int>& ids)
{
    for (const std::unique_ptr<QToolBar::Entry>& entry : entries)
    {
        out << "button\t" << report << '\t' << entry->number << '\t' << entry->caption.GetText()
            << '\t' << CommandIcons::Find(entry->number) << '\t' << (entry->beginGroup ? 1 : 0)
            << '\t' << parent << '\n';
        // Only top-level numbers are collected, as the caller checks the order of the buttons on
        // the bar itself; entries inside menus would break up that sequence.
        if (parent == 0)
            ids.push_back(entry->number);
        WriteEntries(out, report, entry->entries, entry->number, ids);
    }
}
} // namespace

TEST_F(HistogramReports, TheToolBarsAreWrittenForComparison)
{
    ASSERT_NE(sheet, nullptr);
    std::ofstream tsv(std::string(SPX_TEST_OUTPUT_DIR) + "/histogram-toolbars.tsv");
    for (const bool msRunKind : {true, false})
    {
        HistogramsReport* report = OpenHistograms(msRunKind);
        const char* name = report->GetRuntimeInfo().GetName().GetText();
        tsv << "report\t" << name << '\t' << Title(*report) << '\t' << report->GetAnalysisKind()
            << '\n';
        const auto* bar = dynamic_cast<const QToolBar*>(report->GetToolBar());
        ASSERT_NE(bar, nullptr);
        std::vector<int> ids;
        WriteEntries(tsv, name, bar->GetEntries(), 0, ids);
        // After the standard and selection buttons: "Statistics...", "Settings" and the list.
        const auto statistics = std::find(ids.begin(), ids.end(), 39009);
        ASSERT_NE(statistics, ids.end());
        // Guards the range built next, which needs three elements from here on.
        ASSERT_GE(ids.end() - statistics, 3);
        EXPECT_EQ(std::vector<int>(statistics, statistics + 3),
                  (std::vector<int>{39009, 39008, 39108}));
        // This also fails if 39011 is absent: the search then gives the end, which lies behind the
        // statistics button.
        EXPECT_LT(std::find(ids.begin(), ids.end(), 39011) - ids.begin(), statistics - ids.begin());
        report->CloseWindow();
        Pump();
    }
    // A file that could not be opened or written leaves the stream in a failed state, which is
    // noticed only here.
    EXPECT_TRUE(tsv.good());
}

TEST_F(HistogramReports, ThePointerOverALetterShowsWhatItsBarStandsFor)
{
    ASSERT_NE(sheet, nullptr);
    // Has to come before the report is opened, since peers are made together with the panes.
    TipPeers tipPeers;
    HistogramsReport* report = OpenHistograms(true);
    ASSERT_NE(tipPeers.last, nullptr);
    GroupHistoPlotter& plotter = *report->GetHistogramsPane().GetHistoGrid().GetPlotter(0);
    auto& letters = static_cast<GroupAxe&>(*plotter.GetLetterAxis());
    // Two pixels below the upper edge of the letter axis, so that the pointer is over the letters
    // and not the bars.
    const int y = letters.GetRectIn(&plotter).top + 2;
    for (const int bar : {0, 1, 2})
    {
        // Anywhere across the bar's slot.
        for (const double across : {-0.4, 0.0, 0.4})
            EXPECT_EQ(letters.BarAtPixel(letters.ValueToPixel(bar + across)), bar) << across;
        // Off the middle but still in the slot: 1.3 belongs to bar 1, just as 0.6 and 1.4 do in
        // the loop above.
        const int x = letters.ValueToPixel(bar + 0.3);
        bool handled = false;
        letters.OnMouseMove(NMouseEvent(plotter.MapPointTo(QPoint(x, y), nullptr), 0, &letters),
                            handled);
    }
    // One tip for each of the three bars entered. The check stops the test before the tips are
    // indexed.
    ASSERT_EQ(tipPeers.last->tips.size(), 3u);
    // A tip starts with the letter and the name of the MS-Run, each followed by two spaces; the
    // rest of the text is left open.
    EXPECT_EQ(tipPeers.last->tips[1].rfind("b  r2  ", 0), 0u) << tipPeers.last->tips[1];
    EXPECT_EQ(tipPeers.last->tips[2].rfind("c  r3  ", 0), 0u) << tipPeers.last->tips[2];
    EXPECT_EQ(tipPeers.last->offset, QPoint(0, 10));
    letters.OnMouseLeave();
    // A count of exactly 1 also shows that moving from bar to bar replaced the tip without hiding
    // it in between.
    EXPECT_EQ(tipPeers.last->hidden, 1);
    report->CloseWindow();
    Pump();
}

TEST_F(HistogramReports, TheSheetsSelectionSelectsTheCellsOfItsMatches)
{
    ASSERT_NE(sheet, nullptr);
    HistogramsReport* report = OpenHistograms(false);
    ASSERT_EQ(report->GetItemCount(), 3);
    NDynamicArray<int> items;
    (void)items.Add(1);
    GelObjects objects;
    // Goes there and back: item 1 is turned into its objects, and selecting by these objects has
    // to lead to item 1 alone.
    report->GetObjectsOfItems(items, objects);
    EXPECT_TRUE(report->FollowSheetSelection(objects));
    NDynamicArray<int> selected;
    report->GetItems(true, selected);
    ASSERT_EQ(selected.GetCount(), 1);
    EXPECT_EQ(selected[0], 1);
    // Nothing of the report's rows: nothing selected.
    GelObjects none;
    // An empty selection is also followed, and it clears the cell selected before instead of
    // leaving it.
    EXPECT_TRUE(report->FollowSheetSelection(none));
    // The same array is used again and must come back empty, so GetItems may not merely append to
    // what it is given.
    report->GetItems(true, selected);
    EXPECT_EQ(selected.GetCount(), 0);
    report->CloseWindow();
    Pump();
}
