/*
 * Runs the annotation table and its report over a sheet and an MS-Run opened from a small file,
 * with fake peers in place of native windows. The fixture makes three categories, one of each
 * type, and the tests place annotations on the run and build a table from them. Edits go from a
 * table cell to a label of the annotation and are recorded in the sheet's undo list, which the
 * tests then play back. The report gets its rows through delayed callbacks, so a test has to fire
 * these before it reads them.
 */
#include "reports/NAnnotationTable.h"

#include "prefs/ReportColumnDefaults.h"
#include "reports/AnnotationMatchReports.h"
#include "reports/NAnnotationReport.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "base/NModificationNotifier.h"
#include "base/NStr.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/ImageAxes.h"
#include "msrun/MSImageAxes.h"
#include "msrun/SpotsManager.h"
#include "prefs/CategoryData.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/Sheet.h"
#include "sheets/SheetObjectsHost.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "FakeTablePeer.h"
#include "FakeWindowPeer.h"
#include "GelWorld.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The annotation table over a real sheet: the fixed columns, the category cells and their edits
// with undo.
namespace
{
// Built with the length, so the whole text is compared even if it contains a null character.
std::string Text(const NTable::ItemValue& value)
{
    NString text;
    value.ToString(text);
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

/// The sheets' half of the command host (the undo lists of a sheet), over the program's sheets
/// manager; the fixture's MS-Run is the one every MS-Run record applies to.
class SheetHost : public SheetsCommandHost
{
public:
    // Install returns the host that was active before. It is kept so that the destructor can put
    // it back, and copying is disabled because a second object would restore it twice.
    SheetHost() : m_previous(Install(this)) {}
    SheetHost(const SheetHost&) = delete;
    SheetHost& operator=(const SheetHost&) = delete;
    ~SheetHost() override { (void)Install(m_previous); }
    int GetApplicationMode() override { return 0; }
    Gel* GetOpenGel(const NAction::GelIdentity& identity) override
    {
        // The normal lookup comes first. Only when it finds no open run does the fixture's run
        // step in, so that undo records can be applied to it.
        Gel* gel = SheetsCommandHost::GetOpenGel(identity);
        return gel != nullptr ? gel : onlyGel;
    }

    // Not owned. Until the fixture sets it, the fallback gives null like the normal lookup.
    Gel* onlyGel = nullptr;

private:
    CommandHost* m_previous;
};

// The host and the fakes are declared first, so they exist before the constructor body opens
// anything and are destroyed after all the other members.
class AnnotationTables : public ::testing::Test
{
protected:
    AnnotationTables()
    {
        // The registry has to exist before MakeCategory is called, and the run has to be open
        // before its axes, its pane and its annotation manager can be set up.
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        GelPane::InstallFactory();
        SheetObjectsHost::Ensure();
        RunDelayedCallbacks();
        WriteIms(m_folder / "a.ims", 40, 30);
        gel = OpenRun(m_folder / "a.ims");
        auto axes = std::make_unique<MSImageAxes>();
        // Adjacent pixels differ by 0.01 on the X axis and by 0.5 on the Y axis, and the lengths
        // match the 40 by 30 image. The expected widths and heights of the tests follow from these
        // steps.
        axes->SetXAxis(std::make_unique<LinearAxis>(400.0, 0.01, 40));
        axes->SetYAxis(std::make_unique<LinearAxis>(10.0, 0.5, 30));
        gel->SetAxes(std::move(axes));
        manager = std::make_unique<SheetsManager>();
        sheet = new RawDataSheet(manager.get(), NStr("First"));
        manager->AddSheet(sheet);
        (void)sheet->AddPane(*gel, NStr("A"), 0);
        EXPECT_TRUE(manager->SetCurrentSheet(sheet));
        // Belongs to the run, so it may be used only until gel is released.
        annotations = gel->GetAnnotationManager();
        m_host.onlyGel = gel.Get();
        MakeCategory("Found", CategoryDataBase::kSet);
        MakeCategory("Mass", CategoryDataBase::kNumber);
        MakeCategory("Note", CategoryDataBase::kText);
    }
    // Takes things down from user to used: the sheet before its manager, the annotations before
    // the run that holds them, and the category registry last. Callbacks still waiting are run or
    // dropped before the run goes, so that none fires into a deleted object.
    ~AnnotationTables() override
    {
        delete sheet;
        RunDelayedCallbacks();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        annotations->GetContainer().DeleteAll();
        gel.Release();
        DestroyCategoryRegistry();
    }

    void MakeCategory(const char* name, int type)
    {
        // The name is set to itself; the call is there to give the category its type.
        CategoryData& definition = SharedCategoryData::FindOrCreate(NStr(name));
        definition.SetNameAndType(definition.GetName(), type);
        // Kept when no label uses it, so that an emptied column keeps its category's type.
        definition.SetPersistent(true);
        (void)annotations->FindOrCreateCategory(NStr(name));
    }

    // The rectangle is given by its corners, and both belong to it, so equal corners mean a single
    // pixel.
    Annotation* At(const QRect& rect, BaseSpot* peak = nullptr)
    {
        return Annotation::CreateAt(*annotations, rect, peak);
    }

    /// The table over the annotations of the MS-Run, in stored order.
    std::unique_ptr<NAnnotationTable> Table()
    {
        // The rows are a snapshot. An annotation added later does not appear in a table already
        // made.
        std::vector<Annotation*> rows;
        for (int i = 0; i < annotations->GetContainer().GetCount(); ++i)
            rows.push_back(annotations->GetContainer()[i]);
        auto table = std::make_unique<NAnnotationTable>();
        table->SetAnnotations(rows);
        return table;
    }

    static std::string Cell(NTable& table, int row, int column)
    {
        NTable::ItemValue value;
        table.GetItemValue(row, column, value);
        return Text(value);
    }

    // A missing column is reported but does not stop the test, and the negative index is returned
    // as it is.
    static int Column(const NTable& table, const char* caption)
    {
        const int column = table.FindColumn(NStr(caption));
        EXPECT_GE(column, 0) << caption;
        return column;
    }

    // Gives one coordinate of a pixel in axis units, with axis 0 for X and 1 for Y. Both start as
    // kNoValue, so one that is not filled in cannot pass for a real position.
    double Axis(int x, int y, int axis) const
    {
        double values[2] = {kNoValue, kNoValue};
        gel->PixelToValue(QPoint(x, y), values);
        return values[axis];
    }

    SheetHost m_host;
    FakeRootPanePeerFactory m_rootPeers;
    FakePeerFactory m_windowPeers;
    FakeTableFactory m_tables;
    IdlePump m_pump;
    // Declared before gel, so the folder with the data file is removed only after the run is gone.
    TempFolder m_folder;
    Ptr<Gel> gel;
    std::unique_ptr<SheetsManager> manager;
    Sheet* sheet = nullptr;
    AnnotationManager* annotations = nullptr;
};
} // namespace

TEST_F(AnnotationTables, FixedColumnsDescribePositionShapeAndExtent)
{
    BaseSpot* peak = MakeIsotope(20, 12);
    NDynamicArray<BaseSpot*> peaks;
    (void)peaks.Add(peak);
    ASSERT_TRUE(gel->AddSpots(nullptr, peaks, true, false));
    // The shape follows from the corners: one pixel, one row, one column, a rectangle, no position
    // at all, and a pixel linked to a peak. The order matters, because the row numbers below are
    // the order of creation.
    At(QRect(5, 6, 5, 6));
    At(QRect(2, 3, 8, 3));
    At(QRect(4, 1, 4, 9));
    At(QRect(1, 2, 3, 5));
    Annotation::Create(*annotations, -1)
        ->SetPosition(QPoint(Annotation::kNoPosition, Annotation::kNoPosition));
    At(QRect(20, 12, 20, 12), peak);

    std::unique_ptr<NAnnotationTable> table = Table();
    ASSERT_EQ(table->GetRowCount(), 6);
    const NColumnArray& columns = table->GetColumns();
    ASSERT_GE(columns.size(), std::size_t(NAnnotationTable::kFixedColumnCount));
    const char* captions[] = {"FileName", "PeakID", "Pixel X",    "Pixel Y",    "Real X",
                              "Real Y",   "Type",   "Real width", "Real height"};
    for (int i = 0; i < NAnnotationTable::kFixedColumnCount; ++i)
    {
        EXPECT_EQ(std::string(columns[std::size_t(i)].caption.GetText()), captions[i]);
        EXPECT_TRUE(columns[std::size_t(i)].visible);
    }

    // Formats an expected number through the same value type as the cells, so both sides are
    // rounded alike.
    auto real = [](double value)
    {
        NTable::ItemValue item;
        item.SetNumber(value, NTable::ItemValue::kReal);
        return Text(item);
    };
    // The extent is the distance between the corner pixels, not their count: columns 2 to 8 are
    // six steps of 0.01, which is 0.06, although seven pixels are covered. Rows 1 to 9 give eight
    // steps of 0.5, which is 4.
    const std::string width = real(Axis(8, 3, 0) - Axis(2, 3, 0));
    const std::string height = real(Axis(4, 9, 1) - Axis(4, 1, 1));
    const std::string rectWidth = real(Axis(3, 5, 0) - Axis(1, 2, 0));
    const std::string rectHeight = real(Axis(3, 5, 1) - Axis(1, 2, 1));
    const std::string id = std::to_string(peak->GetId());
    // PeakID, Pixel X, Pixel Y, Type, Real width, Real height.
    const std::vector<std::vector<std::string>> expected = {
        {"-", "5", "6", "Pixel", "-", "-"},     {"-", "2", "3", "Row", width, "-"},
        {"-", "4", "1", "Column", "-", height}, {"-", "1", "2", "Rect", rectWidth, rectHeight},
        {"-", "-", "-", "Pixel", "-", "-"},     {id, "20", "12", "Pixel", "-", "-"},
    };
    for (int row = 0; row < 6; ++row)
    {
        SCOPED_TRACE(row);
        // The file name is shown without its folder and extension, for a.ims as "a".
        EXPECT_EQ(Cell(*table, row, 0), "a");
        const std::vector<std::string> cells = {Cell(*table, row, 1), Cell(*table, row, 2),
                                                Cell(*table, row, 3), Cell(*table, row, 6),
                                                Cell(*table, row, 7), Cell(*table, row, 8)};
        EXPECT_EQ(cells, expected[std::size_t(row)]);
    }
    // Pins the two results as literals, since the expected texts above come from the same axis
    // conversion as the cells.
    EXPECT_EQ(width, "0.06");
    EXPECT_EQ(height, "4");
    EXPECT_EQ(Cell(*table, 0, 4), real(Axis(5, 6, 0)));
    EXPECT_EQ(Cell(*table, 0, 5), real(Axis(5, 6, 1)));

    // A row's objects: its annotation and its linked peak, tagged with the row.
    GelObjects objects;
    // Rows 0 and 5 belong to one run, so they share one entry. Row 0 has no peak, so the only peak
    // carries the tag 5.
    table->GetObjects({0, 5}, objects);
    ASSERT_EQ(objects.GetCount(), 1);
    EXPECT_EQ(objects.GetEntry(0).GetAnnotationTags(), (std::vector<int>{0, 5}));
    NDynamicArray<BaseSpot*> linked;
    NDynamicArray<int> tags;
    objects.GetEntry(0).GetPeaks(linked, &tags);
    ASSERT_EQ(linked.GetCount(), 1);
    EXPECT_EQ(linked[0], peak);
    EXPECT_EQ(tags[0], 5);
}

TEST_F(AnnotationTables, CategoryCellsShowTheLabelOrTheEmptyValueOfTheType)
{
    Annotation* labelled = At(QRect(1, 1, 1, 1));
    (void)labelled->SetLabel(NStr("Found"), NStr("Found"));
    (void)labelled->SetLabel(NStr("Mass"), NStr("3.5"));
    (void)labelled->SetLabel(NStr("Note"), NStr("near the edge"));
    At(QRect(2, 2, 2, 2))->SetLabel(NStr("Note"), NStr("other"));

    std::unique_ptr<NAnnotationTable> table = Table();
    // Each category of the run adds one column after the fixed ones.
    ASSERT_EQ(table->GetColumns().size(), std::size_t(NAnnotationTable::kFixedColumnCount + 3));
    const int found = Column(*table, "Found");
    const int mass = Column(*table, "Mass");
    const int note = Column(*table, "Note");
    for (const int column : {found, mass, note})
        EXPECT_EQ(table->GetColumns()[std::size_t(column)].propertyId,
                  NAnnotationTable::kCategoryProperty);

    NTable::ItemValue value;
    // One value object serves all the reads, so each call also has to clear what the previous cell
    // left, such as the numeric type before a text.
    table->GetItemValue(0, found, value);
    EXPECT_TRUE(value.GetBool());
    EXPECT_EQ(Text(value), "Found");
    table->GetItemValue(0, mass, value);
    EXPECT_TRUE(value.IsNumeric());
    EXPECT_DOUBLE_EQ(value.GetValue(), 3.5);
    table->GetItemValue(0, note, value);
    EXPECT_FALSE(value.IsNumeric());
    EXPECT_EQ(Text(value), "near the edge");

    // Without a label: "0" for a yes/no category, no number for a number, no text otherwise.
    table->GetItemValue(1, found, value);
    EXPECT_FALSE(value.GetBool());
    // A live annotation without the label shows "0" here. The "-" is kept for a row whose
    // annotation is gone.
    EXPECT_EQ(Text(value), "0");
    table->GetItemValue(1, mass, value);
    EXPECT_TRUE(value.IsUndefined());
    table->GetItemValue(1, note, value);
    EXPECT_EQ(Text(value), "other");
}

TEST_F(AnnotationTables, EditingACategoryCellChangesTheLabelAsOneUndoStep)
{
    Annotation* first = At(QRect(3, 3, 3, 3));
    (void)first->SetLabel(NStr("Note"), NStr("old"));
    std::unique_ptr<NAnnotationTable> table = Table();
    const int note = Column(*table, "Note");
    const int found = Column(*table, "Found");

    // A fixed column is not a category: nothing changes.
    EXPECT_FALSE(table->SetItemText(0, 2, NStr("3"), NStr("7")));
    EXPECT_EQ(first->GetRect().left, 3);

    // Takes the old text and then the new one. The tick below goes through SetItemValue instead,
    // and both ways have to record an undo step.
    EXPECT_TRUE(table->SetItemText(0, note, NStr("old"), NStr("new")));
    EXPECT_EQ(Cell(*table, 0, note), "new");
    EXPECT_TRUE(table->SetItemValue(0, found, NTable::ItemValue::Boolean(true)));
    EXPECT_EQ(Cell(*table, 0, found), "Found");

    // Each edit is its own undo step.
    (void)UndoRedo(sheet, true, -1);
    EXPECT_EQ(Cell(*table, 0, found), "0");
    EXPECT_EQ(Cell(*table, 0, note), "new");
    (void)UndoRedo(sheet, true, -1);
    EXPECT_EQ(Cell(*table, 0, note), "old");
}

TEST_F(AnnotationTables, ClearingTheLastLabelDeletesTheAnnotationAndUndoBringsItBack)
{
    // "Found" is its only label, so unticking it leaves the annotation with none.
    Annotation* ticked = At(QRect(6, 7, 6, 7));
    (void)ticked->SetLabel(NStr("Found"), NStr("Found"));
    // Remembered now, because ticked must not be used once the annotation has been deleted.
    const int id = ticked->GetId();
    std::unique_ptr<NAnnotationTable> table = Table();
    const int found = Column(*table, "Found");

    EXPECT_TRUE(table->SetItemValue(0, found, NTable::ItemValue::Boolean(false)));
    EXPECT_EQ(annotations->GetContainer().GetCount(), 0);
    // The row no longer reaches the deleted annotation.
    EXPECT_EQ(table->GetAnnotation(0), nullptr);
    // The dead row stays in the table, shows "-" and refuses edits. It is not removed, so the
    // other row numbers do not shift.
    EXPECT_EQ(Cell(*table, 0, found), "-");
    EXPECT_FALSE(table->SetItemText(0, found, NStr(""), NStr("Found")));

    (void)UndoRedo(sheet, true, -1);
    ASSERT_EQ(annotations->GetContainer().GetCount(), 1);
    // Fetched again from the container, since undo may create a new object. The id, the rectangle
    // and the label have to be those of the old one.
    Annotation* back = annotations->GetContainer()[0];
    EXPECT_EQ(back->GetId(), id);
    EXPECT_EQ(back->GetRect(), QRect(6, 7, 6, 7));
    ASSERT_NE(back->FindLabel(NStr("Found")), nullptr);
}

TEST_F(AnnotationTables, TheReportListsTheLastMSRunsAnnotationsFirstAndFollowsChanges)
{
    WriteIms(m_folder / "b.ims", 20, 20);
    // A second run on the same sheet, added after the fixture's own, so its annotations are
    // expected first.
    Ptr<Gel> other = OpenRun(m_folder / "b.ims");
    (void)sheet->AddPane(*other, NStr("B"), 0);
    At(QRect(1, 1, 1, 1))->SetLabel(NStr("Note"), NStr("first of a"));
    At(QRect(2, 2, 2, 2))->SetLabel(NStr("Note"), NStr("second of a"));
    Annotation::CreateAt(*other->GetAnnotationManager(), QRect(3, 3, 3, 3), nullptr)
        ->SetLabel(NStr("Note"), NStr("of b"));

    NAnnotationReport* report = CreateAnnotationTable(sheet);
    report->Show();
    // Showing the report only schedules its filling. The rows exist once the delayed callbacks
    // have been run and the due ones fired.
    RunDelayedCallbacks();
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(report->GetReportGuid().GetText(),
              std::string("2f4df976-9eb7-11d4-86c6-000102097038"));
    EXPECT_EQ(report->GetReportType(), 3);
    EXPECT_EQ(report->GetDockingKind(), 1);
    // Belongs to the report. The refresh refills this same table, so the pointer stays usable
    // until the report is deleted.
    auto* table = static_cast<NAnnotationTable*>(report->GetTable());
    ASSERT_EQ(table->GetRowCount(), 3);
    const int note = Column(*table, "Note");
    EXPECT_EQ(Cell(*table, 0, note), "of b");
    EXPECT_EQ(Cell(*table, 1, note), "first of a");
    EXPECT_EQ(Cell(*table, 2, note), "second of a");
    // The peaks and the annotations of both MS-Runs.
    EXPECT_EQ(report->GetListenerCount(), 4);

    // A new annotation asks for a refresh, which lists it.
    EXPECT_FALSE(report->IsRefreshQueued());
    At(QRect(4, 4, 4, 4))->SetLabel(NStr("Note"), NStr("late"));
    // The change reaches the report in two steps: delivering the notification only queues a
    // refresh, and firing the callbacks carries it out.
    NModificationNotifier::DeliverPending();
    EXPECT_TRUE(report->IsRefreshQueued());
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(table->GetRowCount(), 4);
    delete report;
    // The fixture empties only its own run, so the annotation of this second run is removed here.
    other->GetAnnotationManager()->GetContainer().DeleteAll();
}

TEST_F(AnnotationTables, TheDefaultColumnsOfTheAnnotationTableJoinTheInstalledOnes)
{
    /// Answers one column for every type.
    class OtherTypes : public ReportColumnDefaults
    {
    public:
        void GetDefaultColumns(int type, const NBaseString&, NColumnArray& out) override
        {
            // The type is coded into the property id, so type 0 gives 100 and the test can see who
            // answered.
            out.assign(1, NColumn(100 + type, true));
        }
    };
    static OtherTypes others; // outlives the chain that refers to it
    ReportColumnDefaults* previous = ReportColumnDefaults::Install(&others);
    InstallAnnotationColumnDefaults();
    ReportColumnDefaults* installed = ReportColumnDefaults::Get();
    NColumnArray columns;
    // Type 3 is answered with the fixed columns of the annotation table. Other types are passed on
    // to the defaults installed before, as type 0 shows.
    installed->GetDefaultColumns(3, NStr("Default"), columns);
    EXPECT_EQ(columns, NAnnotationTable::GetFixedColumns());
    installed->GetDefaultColumns(0, NStr("Default"), columns);
    ASSERT_EQ(columns.size(), std::size_t(1));
    EXPECT_EQ(columns[0].propertyId, 100);
    // Once per run.
    InstallAnnotationColumnDefaults();
    // A second installation must not wrap the first one again, so the installed object stays the
    // same.
    EXPECT_EQ(ReportColumnDefaults::Get(), installed);
    (void)ReportColumnDefaults::Install(previous);

    // The order is part of the contract: the annotation report comes first, then the match report.
    ASSERT_EQ(GetAnnotationAndMatchReportMakers().size(), std::size_t(2));
    EXPECT_EQ(std::string(GetAnnotationAndMatchReportMakers()[0].className), "NAnnotationReport");
    EXPECT_EQ(std::string(GetAnnotationAndMatchReportMakers()[1].className), "NMatchReport");
}
