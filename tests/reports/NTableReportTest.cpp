/*
 * Checks that a table report and its sheet keep each other's selection, focus and values in step.
 * The fixture opens a small MS-Run in a pane of the current sheet and gives it nine peaks, and
 * PeakRows lists them so that record k stands for peaks[k] on both sides. Open shows the report
 * and settles its first refresh; a test then acts on the table or the pane and reads the outcome
 * on the other side. Much of the work is queued, so most effects show once Pass has moved the
 * manual clock and run the queues.
 */
#include "reports/NTableReport.h"

#include "base/NTaskDialogPresenter.h"
#include "display/GelPane.h"
#include "display/PaneGelHost.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "sheets/Sheet.h"
#include "sheets/SheetObjectsHost.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/NTable.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QTableRowModel.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "FakeTablePeer.h"
#include "FakeWindowPeer.h"
#include "GelWorld.h"
#include "ManualClock.h"
#include "MessageRecorder.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// Table reports over a real sheet: selection both ways as object lists, the focused record kept
// across a refresh, and the selection by value.
namespace
{
/// One row per peak of an MS-Run: its number (column "Id"), a value ("Vol"; NaN leaves the
/// cell undefined) and a group number ("Rows").
class PeakRows : public NTable
{
public:
    // Columns are numbered by the order in which they are added here, and the switch in
    // GetItemValue relies on that order. Values needs one entry per peak, because its size gives
    // the row count while the same index picks the peak.
    PeakRows(Gel& gel, std::vector<BaseSpot*> peaks, std::vector<double> values)
        : m_gel(gel), m_peaks(std::move(peaks)), values(std::move(values))
    {
        m_columns.emplace_back(4, true, NStr("Id"));
        m_columns.emplace_back(36, true, NStr("Vol"));
        m_columns.emplace_back(5, true, NStr("Rows"));
    }
    NString GetName() const override { return NString("Peak Rows"); }
    void GetObjects(const std::vector<int>& records, GelObjects& out) override
    {
        // The peaks all belong to one gel, so a single entry takes them. It is requested before
        // the loop, so an empty record list still asks for the gel's entry but adds no objects to
        // it. Each peak goes in together with its record number.
        GelObjects::GelObject& entry = out.FindOrAddGel(m_gel, -1);
        for (const int record : records)
            (void)entry.AddObject(*m_peaks[std::size_t(record)], record);
    }
    int GetRowCount() const override { return int(values.size()); }
    void GetItemValue(int row, int column, ItemValue& out) override
    {
        switch (column)
        {
        case 0:
            out.SetText(NStr(std::to_string(row).c_str()));
            break;
        case 1:
            // NaN compares unequal even to itself, so the undefined cells have to be found with
            // isnan.
            if (std::isnan(values[std::size_t(row)]))
                out.SetUndefined(ItemValue::kReal);
            else
                out.SetNumber(values[std::size_t(row)], ItemValue::kReal);
            break;
        default:
            // Integer division makes groups of three: rows 0 to 2 give 0, rows 3 to 5 give 1, rows
            // 6 to 8 give 2. The grouping test counts on this.
            out.SetInt(row / 3);
            break;
        }
    }

private:
    Gel& m_gel;
    std::vector<BaseSpot*> m_peaks;

public:
    std::vector<double> values;
};

/// A table report whose rebuild only rebinds its model.
class PeakTableReport : public NTableReport
{
public:
    PeakTableReport(Sheet* sheet, std::unique_ptr<NTable> table)
        : NTableReport(sheet, NStr("Peak Rows"), std::move(table))
    {
        AddSynchronizationCommands();
    }
    void Rebuild() override
    {
        // Counted so that a test can tell a rebuild from a mere redraw of the same rows.
        ++rebuilds;
        NTableReport::Rebuild();
    }
    int rebuilds = 0;
};

/// The sheets' half of the command host, over the program's sheets manager.
class SheetHost : public SheetsCommandHost
{
public:
    // Install hands back the host it replaces, and the destructor puts that one back, so hosts
    // must be destroyed in the reverse order of their creation. Copying is deleted because a dying
    // copy would reinstall the previous host while the original is still in use.
    SheetHost() : m_previous(Install(this)) {}
    SheetHost(const SheetHost&) = delete;
    SheetHost& operator=(const SheetHost&) = delete;
    ~SheetHost() override { (void)Install(m_previous); }
    int GetApplicationMode() override { return 0; }

private:
    CommandHost* m_previous;
};

/// The panes' MS-Run host: peaks select in their panes' peak layers.
class PeakLayersHost : public PaneGelHost
{
public:
    PeakLayersHost() : m_previous(GelHost::Install(this)) {}
    PeakLayersHost(const PeakLayersHost&) = delete;
    PeakLayersHost& operator=(const PeakLayersHost&) = delete;
    ~PeakLayersHost() override { (void)GelHost::Install(m_previous); }

private:
    GelHost* m_previous;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class TableReports : public ::testing::Test
{
protected:
    // The hosts, peer factories and clock are members, so they are in place before this body makes
    // a sheet or pane. Callbacks already queued are run first, before there is a sheet for them to
    // meet. The sheet is made current before the peaks go in, and the overlays are synchronised
    // last, once the gel holds the peaks that the tests select.
    TableReports()
    {
        GelPane::InstallFactory();
        SheetObjectsHost::Ensure();
        RunDelayedCallbacks();
        WriteIms(m_folder / "a.ims", 64, 64);
        m_gel = OpenRun(m_folder / "a.ims");
        manager = std::make_unique<SheetsManager>();
        sheet = new RawDataSheet(manager.get(), NStr("First"));
        manager->AddSheet(sheet);
        pane = sheet->AddPane(*m_gel, NStr("A"), 0);
        EXPECT_TRUE(manager->SetCurrentSheet(sheet));
        NDynamicArray<BaseSpot*> spots;
        for (int k = 0; k < 9; ++k)
        {
            // Both arguments run from 5 for k = 0 to 45 for k = 8, below the 64 given to WriteIms.
            // The order of peaks fixes the record numbers of the table.
            BaseSpot* peak = MakeIsotope(5 + 5 * k, 5 + 5 * k);
            (void)spots.Add(peak);
            peaks.push_back(peak);
        }
        EXPECT_TRUE(m_gel->AddSpots(nullptr, spots, true, false));
        pane->GetSpotOverlays().SyncOverlays();
    }
    ~TableReports() override
    {
        // The sheet goes first, while its manager still exists, and Pass then runs what the
        // deletion left due before the manager goes too. DeleteAll empties the callback manager,
        // which is shared by the whole process, so that nothing queued here fires in the next
        // test. A test that has deleted the sheet itself must have set the pointer to null.
        delete sheet;
        Pass(1);
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
    }

    /// A report over the peaks with these values, shown, its first refresh done.
    PeakTableReport* Open(std::vector<double> values)
    {
        // Pads or cuts to one value per peak, so that each row has a peak behind it: an empty list
        // becomes nine zeros, and five values are followed by four zeros.
        values.resize(peaks.size(), 0.0);
        auto table = std::make_unique<PeakRows>(*m_gel, peaks, std::move(values));
        auto* report = new PeakTableReport(sheet, std::move(table));
        report->Show();
        // The first refresh is settled here. The table peer made for this report is then the last
        // one, so its row model can be kept, and the counter restarts so that tests see the
        // rebuilds they cause themselves.
        Pass(0);
        rows = &m_tables.last->rows;
        report->rebuilds = 0;
        return report;
    }

    // Lets the given time go by and runs what falls due. The delayed callbacks run a second time
    // because those fired by the timer may queue more. Zero seconds is enough for work that waits
    // for the next idle moment rather than for a delay.
    void Pass(double seconds)
    {
        clock.Advance(seconds);
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().FireDue();
        RunDelayedCallbacks();
    }

    /// The indexes (into peaks) of the peaks selected in the pane.
    std::vector<int> SelectedInPane()
    {
        NDynamicArray<BaseSpot*> selected;
        pane->GetSpotOverlays().GetSelectedPeaks(selected);
        std::vector<int> out;
        // Walking the peaks on the outside gives ascending indexes whatever order the overlays
        // report, so tests can compare with a sorted list.
        for (int k = 0; k < int(peaks.size()); ++k)
            for (BaseSpot* peak : selected)
                if (peak == peaks[std::size_t(k)])
                    out.push_back(k);
        return out;
    }

    // The result does not follow the order of selecting: records selected as {5, 3} in unsorted
    // rows are read back as {3, 5}.
    static std::vector<int> Selected(NTableReport& report)
    {
        std::vector<int> out;
        report.GetTableCtrl().GetSelectedRecords(out, true);
        return out;
    }

    // Members are destroyed in reverse order after the destructor's body, so the hosts and
    // factories declared first outlive the manager and the gel that use them. The folder likewise
    // stands before the gel whose file it holds.
    SheetHost m_host;
    PeakLayersHost m_peakLayers;
    FakeRootPanePeerFactory m_rootPeers;
    FakePeerFactory m_windowPeers;
    FakeTableFactory m_tables;
    ManualClock clock;
    IdlePump m_pump;
    TempFolder m_folder;
    Ptr<Gel> m_gel;
    std::unique_ptr<SheetsManager> manager;
    Sheet* sheet = nullptr;
    GelPane* pane = nullptr;
    std::vector<BaseSpot*> peaks;
    QTableRowModel* rows = nullptr;
};
} // namespace

// The row selection is announced by a separate call, as is the focus, and both reach the sheet
// after a delay. The steps build on each other: the suspended report at the end is checked against
// the selection that the first step left in the pane.
TEST_F(TableReports, ARowSelectionReachesThePanesAsObjects)
{
    PeakTableReport* report = Open({});
    report->GetTableCtrl().SelectRecords({4, 1, 7}, false);
    report->GetTableCtrl().NotifySelectionChanged();
    EXPECT_TRUE(SelectedInPane().empty()) << "the selection waits for the user to stop";
    Pass(0.3);
    EXPECT_EQ(SelectedInPane(), (std::vector<int>{1, 4, 7}));

    // Focusing a selected row makes its peak the sheet's current one.
    Pass(Sheet::kSyncDelay); // the sheet settles on a current peak of the selection
    // Had the sheet settled on peak 4 by itself, the check after focusing record 4 would prove
    // nothing.
    ASSERT_NE(sheet->GetCurrentPeak().id, peaks[4]->GetId());
    report->GetTableCtrl().FocusRecord(4);
    report->GetTableCtrl().NotifyFocusChanged();
    Pass(0.3);
    EXPECT_EQ(sheet->GetCurrentPeak().id, peaks[4]->GetId());

    // Suspended, the report keeps its selection to itself.
    report->SetSynchronizationSuspended(true);
    report->GetTableCtrl().SelectRecords({2}, false);
    report->GetTableCtrl().NotifySelectionChanged();
    Pass(0.3);
    EXPECT_EQ(SelectedInPane(), (std::vector<int>{1, 4, 7}));
}

TEST_F(TableReports, ASheetSelectionSelectsTheRowsOfItsObjects)
{
    PeakTableReport* report = Open({});
    for (const int k : {0, 2, 8})
        ASSERT_TRUE(pane->GetSpotOverlays().SelectPeak(peaks[std::size_t(k)]->GetId()));
    sheet->NotifySelectionChanged();
    Pass(Sheet::kSyncDelay);
    EXPECT_EQ(Selected(*report), (std::vector<int>{0, 2, 8}));

    // A selection with none of the table's objects clears the table's.
    GelObjects nothing;
    // Called directly, without the sheet's delay, so the table is cleared by the time the call
    // returns.
    EXPECT_TRUE(report->FollowSheetSelection(nothing));
    EXPECT_TRUE(Selected(*report).empty());
}

// The record, not the row position, is remembered between the request, which empties the model,
// and the rebuild at the next pass. Model column 1 is "Id", one above the table's own numbering
// from 0, so sorting downwards shows 8, 7, 6 and puts record 6 at position 2. Once the focus is
// restored the remembered record goes back to -1.
TEST_F(TableReports, ARefreshKeepsTheFocusedRecordByIndex)
{
    PeakTableReport* report = Open({});
    QTableControl& control = report->GetTableCtrl();
    // Sorted downwards, record 6 sits on the third row.
    rows->SortBy(1, false);
    control.Populate();
    control.FocusRecord(6);
    ASSERT_EQ(control.GetFocusedRecord(), 6);

    report->RequestRefresh();
    EXPECT_EQ(rows->GetRecordCount(), 0) << "emptied at once";
    EXPECT_EQ(report->GetRememberedRecord(), 6);
    Pass(0);
    EXPECT_EQ(report->rebuilds, 1);
    EXPECT_EQ(control.GetFocusedRecord(), 6);
    EXPECT_EQ(rows->GetFocusedPosition(), 2);
    EXPECT_EQ(report->GetRememberedRecord(), -1);
}

// A group row stands for several records and has none of its own, so there is nothing to remember
// by index and the focus ends up on no row. Model column 3 is "Rows", the table's column 2.
TEST_F(TableReports, AFocusedGroupRowGivesNoFocusAfterARefresh)
{
    PeakTableReport* report = Open({});
    QTableControl& control = report->GetTableCtrl();
    rows->AddToGroupOrder(3); // by "Rows": three groups of three
    control.Populate();
    ASSERT_TRUE(rows->IsGroupRow(0));
    rows->SetFocusedPosition(0);

    report->RequestRefresh();
    Pass(0);
    EXPECT_EQ(report->GetRememberedRecord(), -1);
    EXPECT_EQ(rows->GetFocusedPosition(), QTableRowModel::kNoRow);
}

// Each bound in use is widened by 5e-6 of its size, so that a rounded number still catches its own
// row. With high below low, a row passes if it meets either bound instead of both. The undefined
// row 8 is selected just when no bound is in use. The pane is read here without a Pass, so the
// selection must reach it at once.
TEST_F(TableReports, SelectByValueWidensTheBoundsOutwardAndWrapsWhenHighIsBelowLow)
{
    // Rows 2 and 3 lie on either side of the widened 10, which is 9.99995, and rows 5 and 6 on
    // either side of the widened 5, which is 5.000025.
    const std::vector<double> values = {12.0,    10.0,    9.99996, 9.9999, 7.0,
                                        5.00002, 5.00003, -5.0,    kNaN};
    PeakTableReport* report = Open(values);
    const struct
    {
        double low;
        double high;
        bool useLow;
        bool useHigh;
        std::vector<int> rows;
    } cases[] = {
        // At or above 10 (1 - 5e-6) = 9.99995, or at or below 5 (1 + 5e-6) = 5.000025.
        {10.0, 5.0, true, true, {0, 1, 2, 5, 7}},
        {-5.0, 0.0, true, true, {7}}, // -5 widens to -5.000025, not -4.999975
        {-5.0, 0.0, true, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0.0, 9.9999, false, true, {3, 4, 5, 6, 7}},
        {0.0, 0.0, false, false, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, // every row
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.low << " " << c.high << " " << c.useLow << c.useHigh);
        // "vol" finds the column "Vol", so letter case does not matter, but the whole name must
        // match, as "Volume" shows below.
        report->SelectRowsByValue(NStr("vol"), c.low, c.high, c.useLow, c.useHigh);
        EXPECT_EQ(Selected(*report), c.rows);
    }
    // The sheet follows.
    EXPECT_EQ(SelectedInPane(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // An unknown column changes nothing.
    report->SelectRowsByValue(NStr("Volume"), 10.0, 5.0, true, true);
    EXPECT_EQ(Selected(*report).size(), 9u);
}

TEST_F(TableReports, TheColumnRangeSpansTheDefinedNumbers)
{
    // Open adds four zeros to these five values. They lie between -2.25 and 8, so the expected
    // range is unaffected, and the two NaN rows are left out.
    PeakTableReport* report = Open({kNaN, 3.5, -2.25, kNaN, 8.0});
    double minimum = 0.0;
    double maximum = 0.0;
    report->GetColumnRange(NStr("Vol"), minimum, maximum);
    EXPECT_EQ(minimum, -2.25);
    EXPECT_EQ(maximum, 8.0);
    // Texts only: the whole real range.
    report->GetColumnRange(NStr("Id"), minimum, maximum);
    EXPECT_EQ(minimum, -1.7976931348623157e308);
    EXPECT_EQ(maximum, 1.7976931348623157e308);
    // No such column: an empty range.
    report->GetColumnRange(NStr("Volume"), minimum, maximum);
    // Minimum above maximum marks a range that no number can lie in, which differs from the whole
    // range given for a column without numbers.
    EXPECT_EQ(minimum, DBL_MAX);
    EXPECT_EQ(maximum, -DBL_MAX);

    std::vector<QTableReportValues::Column> columns;
    report->GetColumns(columns);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(Std(columns[1].name), "Vol");
    EXPECT_EQ(columns[1].valueKind, 1);
}

// NSelectionTableReport holds the selection for the length of the inner block. The selection is
// cleared and the control updated while it lives, and the block must end before the check, since
// that is where the guard goes and the records are back.
TEST_F(TableReports, TheWindowIsATableOfDockingKindOneAndKeepsItsSelectionAcrossARebuild)
{
    PeakTableReport* report = Open({});
    EXPECT_EQ(report->GetDockingKind(), 1);
    EXPECT_EQ(report->GetItemCount(), 9);
    EXPECT_FALSE(report->IsEmpty());
    report->GetTableCtrl().SelectRecords({5, 3}, false);
    {
        const NSelectionTableReport keep(*report);
        report->GetTableCtrl().SelectRecords({}, false);
        report->UpdateControl();
    }
    EXPECT_EQ(Selected(*report), (std::vector<int>{3, 5}));
}

// With no rows or all rows selected there is nothing to choose, and the call succeeds with every
// record and no question. The lists come back in the order shown: sorted downwards, record 6 is
// above record 2, so selecting {2, 6} yields {6, 2}. The last case repeats an earlier one to prove
// that the question comes again.
TEST_F(TableReports, TheRowQuestionComesOnlyForSomeSelectedRowsAndEveryTime)
{
    PeakTableReport* report = Open({});
    QTableControl& control = report->GetTableCtrl();
    rows->SortBy(1, false); // rows show records 8, 7, ..., 0
    control.Populate();
    constexpr int kFirst = NTaskDialogPresenter::kFirstButton;
    const std::vector<int> all = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    const struct
    {
        std::vector<int> selected;
        int answer; // 0: no question expected
        bool result;
        std::vector<int> records;
    } cases[] = {
        {{}, 0, true, all},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, true, all},
        {{2, 6}, kFirst, true, {6, 2}},  // "Selected rows", in row order
        {{2, 6}, kFirst + 1, true, all}, // "All rows"
        {{2, 6}, kFirst + 2, false, {}}, // cancelled
        {{2, 6}, kFirst, true, {6, 2}},  // asked again: never remembered
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        MessageRecorder boxes;
        if (c.answer != 0)
            boxes.Answer(c.answer);
        control.SelectRecords(c.selected, false);
        std::vector<int> records;
        EXPECT_EQ(report->ChooseRows(NStr("Save Table"), records), c.result);
        if (c.result)
        {
            EXPECT_EQ(records, c.records);
        }
        ASSERT_EQ(boxes.Messages().size(), c.answer != 0 ? 1u : 0u);
        if (c.answer == 0)
            continue;
        const MessageRecorder::Message& box = boxes.Messages()[0];
        EXPECT_EQ(box.title, "Save Table");
        EXPECT_EQ(box.text, "Which rows do you want to use?");
        // Cancel is not among the listed buttons, so the answer for it is the one after the two,
        // kFirst + 2.
        EXPECT_EQ(box.buttons, (std::vector<std::string>{"Selected rows", "All rows"}));
        EXPECT_EQ(box.checkBox, 0) << "nothing to remember";
        EXPECT_TRUE(box.allowCancel);
    }
}

// The callback is called directly with the sheet's windows, and an unchanged populate count shows
// that the rows were not filled again.
TEST_F(TableReports, TheSheetsTableReportsRedrawWithoutARebuild)
{
    PeakTableReport* report = Open({});
    const int redraws = m_tables.last->redraws;
    const int populates = m_tables.last->populates;
    NTableReport::RedrawTableReportsCB(&sheet->GetWindows());
    EXPECT_GT(m_tables.last->redraws, redraws);
    EXPECT_EQ(m_tables.last->populates, populates);
    EXPECT_EQ(report->rebuilds, 0);
}

// The hook queues a redraw instead of drawing within the change, and further changes before the
// next pass join the one already queued, so three changes cost one redraw. The hook is global,
// hence the previous one is put back at the end.
TEST_F(TableReports, APeakDisplayChangeRedrawsTheSheetsTablesOnceAtTheNextIdle)
{
    const GelPane::PeakDisplayHook previous =
        GelPane::InstallPeakDisplayHook(&NTableReport::RedrawTablesOfPaneSheet);
    PeakTableReport* report = Open({});
    const int redraws = m_tables.last->redraws;
    const int populates = m_tables.last->populates;

    // A burst of changes: shape, hidden peaks, shape again.
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    layer.SetShapeMode(SpotOverlayManager::kModeCrossed);
    layer.SetPeaksVisibility(NVisualObject::kClearBoth);
    layer.SetShapeMode(SpotOverlayManager::kModeFilled);
    EXPECT_EQ(m_tables.last->redraws, redraws) << "never inside the change";
    Pass(0);
    EXPECT_EQ(m_tables.last->redraws, redraws + 1);
    EXPECT_EQ(m_tables.last->populates, populates);
    EXPECT_EQ(report->rebuilds, 0);

    // The same shape again is no change.
    layer.SetShapeMode(SpotOverlayManager::kModeFilled);
    Pass(0);
    EXPECT_EQ(m_tables.last->redraws, redraws + 1);

    // A redraw still queued goes with the sheet.
    layer.SetShapeMode(SpotOverlayManager::kModeOutlined);
    // The redraw is queued under this address, which has to be taken while the sheet still exists
    // to be asked for it.
    const QWindowContainer* windows = &sheet->GetWindows();
    QDelayedCallbackManager& delayed = QDelayedCallbackManager::Get();
    EXPECT_TRUE(delayed.IsScheduled(&NTableReport::RedrawTableReportsCB, windows));
    delete sheet;
    // The fixture's destructor deletes this pointer too, and deleting null does nothing.
    sheet = nullptr;
    EXPECT_FALSE(delayed.IsScheduled(&NTableReport::RedrawTableReportsCB, windows));
    (void)GelPane::InstallPeakDisplayHook(previous);
}
