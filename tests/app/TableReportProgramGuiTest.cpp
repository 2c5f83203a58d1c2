#include "CutHeaders.h"
#include "GelWorld.h"
#include "GuiLoop.h"
#include "ManualClock.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "ShellSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "base/NBigString.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/MSImageFile.h"
#include "native/XDockingManager.h"
#include "native/XTableControl.h"
#include "native/XWindowPeer.h"
#include "platform/NShellOpener.h"
#include "prefs/ApplicationPreferences.h"
#include "reports/NTableReport.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "tables/TableExport.h"
#include "tables/TableFileReader.h"
#include "ui/NTable.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QDockingManager.h"
#include "ui/QFileDialog.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A table report of 10,000 rows docked in a sheet of the program's main window: row clicks
// reach the sheet, the report follows its sheet, repaints on focus changes, saves, prints and
// copies.
using namespace std::chrono_literals;

namespace
{
namespace fs = std::filesystem;

constexpr int kRows = 10000;
constexpr int kPeaks = 10;

std::string Std(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

/// Row r: its name, a real and an integer; its object is peak r % 10 of the MS-Run.
class ManyRows : public NTable
{
public:
    ManyRows(Gel& gel, std::vector<BaseSpot*> peaks) : m_gel(gel), m_peaks(std::move(peaks))
    {
        m_columns.emplace_back(3, true, NStr("Name"));
        m_columns.emplace_back(36, true, NStr("Vol"));
        m_columns.emplace_back(5, true, NStr("Count"));
    }
    NString GetName() const override { return NString("Many Rows"); }
    void GetObjects(const std::vector<int>& records, GelObjects& out) override
    {
        GelObjects::GelObject& entry = out.FindOrAddGel(m_gel, -1);
        for (const int record : records)
            (void)entry.AddObject(*m_peaks[std::size_t(record % kPeaks)], record);
    }
    int GetRowCount() const override { return kRows; }
    void GetItemValue(int row, int column, ItemValue& out) override
    {
        switch (column)
        {
        case 0:
            out.SetText(NStr(("row " + std::to_string(row)).c_str()));
            break;
        case 1:
            out.SetNumber(0.25 * row, ItemValue::kReal);
            break;
        default:
            out.SetInt(row);
            break;
        }
    }

private:
    Gel& m_gel;
    std::vector<BaseSpot*> m_peaks;
};

/// The report as a table type makes it, counting its rebuilds.
class ManyRowsReport : public NTableReport
{
public:
    ManyRowsReport(Sheet* sheet, std::unique_ptr<NTable> table)
        : NTableReport(sheet, NStr("Many Rows"), std::move(table))
    {
        AddSynchronizationCommands();
    }
    void Rebuild() override
    {
        ++rebuilds;
        NTableReport::Rebuild();
    }
    int rebuilds = 0;
};

/// Answers the save dialog with a path and a filter entry.
class SaveAnswers : public QFileDialog::Presenter
{
public:
    SaveAnswers() : m_previous(QFileDialog::Install(this)) {}
    ~SaveAnswers() override { (void)QFileDialog::Install(m_previous); }
    bool RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        types.assign(request.types.begin(), request.types.end());
        path = NFilePath(NFilePath::Empty(), NStr(answer.c_str()));
        typeIndex = answerIndex;
        return true;
    }
    bool RunLoadFileDialog(const QFileDialog::Request&, NFilePathArray&, int&) override
    {
        return false;
    }
    std::string answer;
    int answerIndex = 0;
    std::vector<NFileType::Type> types;

private:
    QFileDialog::Presenter* m_previous;
};

/// Records the documents opened instead of opening them.
class OpenedDocuments : public NShellOpener
{
public:
    OpenedDocuments() : m_previous(Install(this)) {}
    ~OpenedDocuments() override { (void)Install(m_previous); }
    Result Open(const NBaseString& target) override
    {
        targets.push_back(Std(target));
        return Result::Opened;
    }
    std::vector<std::string> targets;

private:
    NShellOpener* m_previous;
};

using Rows = std::vector<std::vector<std::string>>;

/// The labels and cells of a table file, as the program reads them.
Rows ReadTableFile(const std::string& path, std::vector<std::string>& labels)
{
    TableFileReader reader;
    EXPECT_TRUE(reader.ReadFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), false));
    labels.clear();
    for (int i = 0; i < reader.GetLabels().GetCount(); ++i)
        labels.push_back(Std(*reader.GetLabels()[i]));
    Rows rows;
    std::vector<const NString*> cells;
    for (int r = 0; r < reader.GetRowCount(); ++r)
    {
        reader.GetRow(r, cells);
        rows.emplace_back();
        for (const NString* cell : cells)
            rows.back().push_back(Std(*cell));
    }
    return rows;
}

std::string ClipboardText()
{
    if (!wxTheClipboard->Open())
        return std::string();
    wxTextDataObject data;
    const bool read = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return read ? data.GetText().utf8_string() : std::string();
}

void Shoot(const std::string& name)
{
    const fs::path shot = OutputFolder() / name;
    fs::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
}

/// The program's window with two sheets: "Runs" shows an MS-Run of ten peaks and holds the
/// report docked as the program docks a table report; "Other" is empty.
class TableReportProgramGuiTest : public ::testing::Test
{
protected:
    TableReportProgramGuiTest() : window(home.Path())
    {
        sheets = window.App().GetSheetsManager();
        WriteRun(home / "run.ims");
        NFilePath file(NFilePath::Empty(), NStr((home / "run.ims").c_str()));
        CreateGelForNewFile(file, gel);
        EXPECT_TRUE(gel->EnsureImage());
        NDynamicArray<BaseSpot*> spots;
        for (int k = 0; k < kPeaks; ++k)
        {
            BaseSpot* peak = MakeIsotope(10 + 20 * k, 15 + 10 * k, 2);
            (void)spots.Add(peak);
            peaks.push_back(peak);
        }
        EXPECT_TRUE(gel->AddSpots(nullptr, spots, true, false));
        other = sheets->CreateSheet(NStr("Other"), SheetsManager::kRawDataSheet);
        sheet = sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
        pane = sheet->AddPane(*gel, NStr("A"), 0);
        pane->GetSpotOverlays().SyncOverlays();
        EXPECT_TRUE(RunLoopUntil(
            [&] { return sheets->GetCurrentSheet() == sheet && pane->GetSize().x > 0; }));

        report = new ManyRowsReport(sheet, std::make_unique<ManyRows>(*gel, peaks));
        QDockingManager::GetDockingManager().DockWindow(*report, true, false);
        report->Show();
        EXPECT_TRUE(RunLoopUntil(
            [&] {
                return !report->IsRefreshQueued() &&
                       report->GetTableCtrl().GetRows().GetRowCount() == kRows;
            }));
        // The docked window settles before the tests look at it.
        RunLoopFor(300ms);
        peer = static_cast<XTableControl*>(report->GetTableCtrl().GetTablePeer());
    }

    static void WriteRun(const fs::path& path)
    {
        NFilePath file(NFilePath::Empty(), NStr(path.c_str()));
        MSImageFile::Writer writer;
        EXPECT_TRUE(writer.Open(file, QPoint(240, 160), 100.0, 0.5, 0.0, 1.0));
        std::vector<std::int32_t> row(240, 0);
        for (int y = 0; y < 160; ++y)
        {
            for (int x = 0; x < 240; ++x)
                row[std::size_t(x)] = 100 + (x * 5 + y * 3) % 700;
            (void)writer.AddRow(row);
        }
        EXPECT_TRUE(writer.Close());
    }

    /// The peaks selected in the pane, as indexes into peaks.
    std::vector<int> SelectedPeaks()
    {
        NDynamicArray<BaseSpot*> selected;
        pane->GetSpotOverlays().GetSelectedPeaks(selected);
        std::vector<int> out;
        for (int k = 0; k < kPeaks; ++k)
            for (BaseSpot* peak : selected)
                if (peak == peaks[std::size_t(k)])
                    out.push_back(k);
        return out;
    }

    /// The screen point of a cell of the grid (model row, grid column).
    wxPoint CellPoint(int row, int column)
    {
        wxGrid* grid = peer->GetGrid();
        const wxRect cell = grid->CellToRect(row, column);
        int x = 0;
        int y = 0;
        grid->CalcScrolledPosition(cell.x + cell.width / 2, cell.y + cell.height / 2, &x, &y);
        return grid->GetGridWindow()->ClientToScreen(wxPoint(x, y));
    }

    TempFolder home;
    FirstButton answers;
    ShellWindow window;
    SheetsManager* sheets = nullptr;
    Ptr<Gel> gel;
    std::vector<BaseSpot*> peaks;
    Sheet* sheet = nullptr;
    Sheet* other = nullptr;
    GelPane* pane = nullptr;
    ManyRowsReport* report = nullptr;
    XTableControl* peer = nullptr;
};
} // namespace

TEST_F(TableReportProgramGuiTest, DockedInItsSheetTheReportFollowsTheSheetBothWays)
{
    ASSERT_NE(peer, nullptr);
    auto* docked = dynamic_cast<XDockingManager_Window*>(QDockingManager::PaneOf(*report));
    ASSERT_NE(docked, nullptr);
    EXPECT_EQ(QDockingManager::GetPaneDirection(*report), QDockingManager::kBottom);
    EXPECT_TRUE(docked->GetPage()->IsShownOnScreen());
    EXPECT_EQ(peer->GetGrid()->GetNumberRows(), kRows);
    Shoot("table-report-docked.png");

    // Three clicks 0.2 s apart by the program's clock, which the test moves: one selection
    // reaches the sheet's panes, 0.3 s after the last click and never after an earlier one.
    for (const int row : {1, 2, 3})
        ASSERT_TRUE(peer->GetGrid()->IsVisible(row, 1, true)) << row;
    ASSERT_TRUE(SelectedPeaks().empty());
    ManualClock clock;
    EventWitness seen;
    std::vector<PointerStep> steps{DoubleClickPause()};
    for (const int row : {3, 1, 2})
    {
        if (row != 3)
            steps.push_back({[&clock] { clock.Advance(0.2); }});
        steps.push_back(MoveStep(seen, CellPoint(row, 1)));
        steps.push_back(DownStep(seen));
        steps.push_back(UpStep(seen));
    }
    std::vector<int> selectedRows;
    ASSERT_TRUE(RunSteps(steps,
                         [&]
                         {
                             selectedRows.clear();
                             report->GetTableCtrl().GetSelectedRecords(selectedRows, true);
                             return selectedRows == std::vector<int>{2};
                         }))
        << "the clicks were not all taken";
    // The first click's delay has passed, the last one's has not: nothing reached the panes.
    EXPECT_TRUE(SelectedPeaks().empty());
    clock.Advance(0.29);
    // A deliberate pause: a change, which must not come yet, would come within it.
    RunLoopFor(300ms);
    EXPECT_TRUE(SelectedPeaks().empty()) << "before the delay after the last click";
    clock.Advance(0.02);
    EXPECT_TRUE(RunLoopUntil([&] { return !SelectedPeaks().empty(); }));
    EXPECT_EQ(SelectedPeaks(), std::vector<int>{2});
    clock.Advance(1.0);
    // A deliberate pause: a second change, which must not come, would come within it.
    RunLoopFor(300ms);
    EXPECT_EQ(SelectedPeaks(), std::vector<int>{2}) << "one change";

    // The other sheet in front hides the report; a change meanwhile only makes it dirty.
    ASSERT_TRUE(sheets->SetCurrentSheet(other));
    ASSERT_TRUE(RunLoopUntil([&] { return !report->IsVisible(); }));
    EXPECT_FALSE(docked->GetPage()->IsShownOnScreen());
    report->rebuilds = 0;
    report->RequestRefresh();
    report->RequestRefresh();
    // A deliberate pause: a rebuild, which must not come, would come within it.
    RunLoopFor(300ms);
    EXPECT_EQ(report->rebuilds, 0);
    EXPECT_TRUE(report->IsDirty());
    // Back in front: shown and rebuilt once.
    ASSERT_TRUE(sheets->SetCurrentSheet(sheet));
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            return report->IsVisible() && !report->IsRefreshQueued() && report->rebuilds > 0 &&
                   docked->GetPage()->IsShownOnScreen();
        }));
    // A deliberate pause: a second rebuild, which must not come, would come within it.
    RunLoopFor(300ms);
    EXPECT_TRUE(docked->GetPage()->IsShownOnScreen());
    EXPECT_EQ(report->rebuilds, 1);
    EXPECT_FALSE(report->IsDirty());
    // Back without a change: no rebuild.
    ASSERT_TRUE(sheets->SetCurrentSheet(other));
    ASSERT_TRUE(RunLoopUntil([&] { return !report->IsVisible(); }));
    ASSERT_TRUE(sheets->SetCurrentSheet(sheet));
    ASSERT_TRUE(RunLoopUntil([&] { return report->IsVisible(); }));
    // A deliberate pause: a rebuild, which must not come, would come within it.
    RunLoopFor(300ms);
    EXPECT_EQ(report->rebuilds, 1);

    // A peak display change of the sheet's pane redraws its tables at the next idle time.
    QDelayedCallbackManager& delayed = QDelayedCallbackManager::Get();
    pane->GetSpotOverlays().SetShapeMode(SpotOverlayManager::kModeCrossed);
    EXPECT_TRUE(delayed.IsScheduled(&NTableReport::RedrawTableReportsCB, &sheet->GetWindows()));
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            return !delayed.IsScheduled(&NTableReport::RedrawTableReportsCB, &sheet->GetWindows());
        }));
    EXPECT_EQ(report->rebuilds, 1) << "a redraw, no rebuild";
}

TEST_F(TableReportProgramGuiTest, TheDockedReportRepaintsWhenTheFocusComesAndGoes)
{
    ASSERT_NE(peer, nullptr);
    report->SetShowsCurrentObjects(true);
    // The count outlives the test's body: the panel may paint while the fixture goes.
    auto paints = std::make_shared<int>(0);
    wxPanel* body = static_cast<XWindowPeer*>(report->GetPeer())->GetClientPanel();
    body->Bind(wxEVT_PAINT,
               [paints](wxPaintEvent& event)
               {
                   ++*paints;
                   event.Skip();
               });
    RunLoopFor(300ms);
    // Into the table: the cell window takes the focus.
    wxWindow* cells = peer->GetGrid()->GetGridWindow();
    int before = *paints;
    cells->SetFocus();
    EXPECT_TRUE(RunLoopUntil([&] { return *paints > before; }));
    // Out to the image area: the toolkit tells the cell window (Xvfb has no window manager to
    // move the keyboard focus between the frame's windows, so the event comes from the test).
    RunLoopFor(200ms);
    before = *paints;
    wxFocusEvent lost(wxEVT_KILL_FOCUS, cells->GetId());
    lost.SetEventObject(cells);
    lost.SetWindow(&window.frame->GetImageArea());
    (void)cells->ProcessWindowEvent(lost);
    EXPECT_TRUE(RunLoopUntil([&] { return *paints > before; }));
}

TEST_F(TableReportProgramGuiTest, HeadersStayWholeAtFirstShowAndForColumnsAddedLater)
{
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(CutHeaders(report->GetTableCtrl()), std::vector<std::string>{});
    // A column whose title is far wider than its numbers, added to the shown table.
    NTable& table = *report->GetTable();
    table.GetColumns().emplace_back(5, true, NStr("Normalization of the peak count"));
    report->GetTableCtrl().SetTable(table);
    EXPECT_EQ(CutHeaders(report->GetTableCtrl()), std::vector<std::string>{});
    // Shown in another order, each column keeps its own width, not the one of its place.
    NColumnArray reversed(table.GetColumns().rbegin(), table.GetColumns().rend());
    report->SetColumns(reversed);
    report->GetTableCtrl().GetTablePeer()->Redraw();
    EXPECT_EQ(CutHeaders(report->GetTableCtrl()), std::vector<std::string>{});
    EXPECT_EQ(peer->GetGridTable().GetShownColumn(1)->title.GetText(),
              std::string("Normalization of the peak count"));
}

TEST_F(TableReportProgramGuiTest, AFreshHomePrintsThroughTheTemplateInstalledWithTheProgram)
{
    // The program's folder, as the built program has it; the home has no templates yet.
    window.App().GetApplicationPreferences().SetProgramFolder(
        NFilePath(NFilePath::Empty(), NStr(fs::path(SPX_PROGRAM).parent_path().c_str())));
    NFolder data;
    window.App().GetApplicationPreferences().GetDataFolder(data);
    const fs::path templates = fs::path(Std(data.GetString())) / "Template" / "Report";
    ASSERT_FALSE(fs::exists(templates));
    report->GetTableCtrl().SelectRecords({4711}, false);
    OpenedDocuments opened;
    EXPECT_TRUE(report->Print());
    EXPECT_EQ(answers.boxes, std::vector<std::string>{});
    ASSERT_EQ(opened.targets.size(), 1u);
    const fs::path page = opened.targets[0];
    ASSERT_EQ(page.extension(), ".html");
    const std::string html = TempFolder::ReadBytes(page.string());
    EXPECT_NE(html.find("<th>Name</th>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>row 4711</td>"), std::string::npos) << html;
    EXPECT_EQ(html.find("row 4712<"), std::string::npos) << "only the selected row";
    // The user now has a copy to change, which later prints use.
    EXPECT_TRUE(fs::exists(templates / "Table.xsl"));
    TempFolder::WriteBytes((templates / "Table.xsl").string(), R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:template match="/Report"><html><body>changed</body></html></xsl:template>
</xsl:stylesheet>
)");
    EXPECT_TRUE(report->Print());
    ASSERT_EQ(opened.targets.size(), 2u);
    EXPECT_NE(TempFolder::ReadBytes(opened.targets[1]).find("changed"), std::string::npos);

    // Without a template anywhere, the box names the folder that lacks one.
    fs::remove(templates / "Table.xsl");
    window.App().GetApplicationPreferences().SetProgramFolder(
        NFilePath(NFilePath::Empty(), NStr((home / "nowhere").c_str())));
    EXPECT_TRUE(report->Print());
    EXPECT_EQ(opened.targets.size(), 2u);
    ASSERT_FALSE(answers.boxes.empty());
    EXPECT_EQ(answers.boxes.front(), "XSL not found");
}

TEST_F(TableReportProgramGuiTest, SavePrintAndCopyOfTheDockedReport)
{
    ASSERT_NE(peer, nullptr);
    // Save: text, then XML, all rows.
    SaveAnswers dialogs;
    dialogs.answer = home / "table.txt";
    ASSERT_TRUE(report->SaveTable());
    EXPECT_EQ(dialogs.types, (std::vector<NFileType::Type>{11, 23, 12}));
    std::vector<std::string> labels;
    const Rows text = ReadTableFile(home / "table.txt", labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"Name", "Vol", "Count"}));
    ASSERT_EQ(text.size(), std::size_t(kRows));
    EXPECT_EQ(text[0], (std::vector<std::string>{"row 0", "0", "0"}));
    EXPECT_EQ(text[9999], (std::vector<std::string>{"row 9999", "2499.75", "9999"}));
    // Python's csv module reads the same cells from the text.
    std::string parsed;
    ASSERT_EQ(RunShell("/usr/bin/python3 -c \"import csv,sys\n"
                       "rows=list(csv.reader(open(sys.argv[1],newline=''),delimiter='\\t'))\n"
                       "print(len(rows)); print('|'.join(rows[1])); print('|'.join(rows[-1]))\" '" +
                           (home / "table.txt") + "'",
                       parsed),
              0)
        << parsed;
    EXPECT_EQ(parsed, "10001\nrow 0|0|0\nrow 9999|2499.75|9999\n");

    dialogs.answer = home / "table.xml";
    dialogs.answerIndex = 2;
    ASSERT_TRUE(report->SaveTable());
    EXPECT_EQ(RunXmllint(home / "table.xml"), 0);
    EXPECT_EQ(RunXmllintXPath(home / "table.xml", "count(//RowSet/Row)"), "10000");
    EXPECT_EQ(ReadTableFile(home / "table.xml", labels), text);

    // Print: the page of the report template, as xsltproc makes it, of the selected rows.
    NFolder data;
    ApplicationPreferences().GetDataFolder(data);
    const std::string templates = Std(data.GetString()) + "/Template/Report";
    fs::create_directories(templates);
    TempFolder::WriteBytes(templates + "/table.xsl", R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:template match="/Report"><html><body>
<h1><xsl:value-of select="Description/Properties/Title"/></h1><table>
<tr><xsl:for-each select="ColumnSet/Column"><th><xsl:value-of select="@Label"/></th></xsl:for-each></tr>
<xsl:for-each select="RowSet/Row"><tr><xsl:for-each select="*"><td><xsl:value-of select="."/></td></xsl:for-each></tr></xsl:for-each>
</table></body></html></xsl:template>
</xsl:stylesheet>
)");
    report->GetTableCtrl().SelectRecords({4711, 12}, false);
    OpenedDocuments opened;
    EXPECT_TRUE(report->Print());
    ASSERT_EQ(opened.targets.size(), 1u);
    const fs::path page = opened.targets[0];
    ASSERT_EQ(page.extension(), ".html");
    fs::path document;
    for (const auto& entry : fs::directory_iterator(page.parent_path()))
        if (entry.path().extension() == ".xml" &&
            (document.empty() || entry.last_write_time() > fs::last_write_time(document)))
            document = entry.path();
    ASSERT_FALSE(document.empty());
    std::string expected;
    ASSERT_EQ(RunShell("xsltproc '" + document.string() + "'", expected), 0) << expected;
    const std::string html = TempFolder::ReadBytes(page.string());
    EXPECT_EQ(html, expected);
    EXPECT_NE(html.find("<td>row 4711</td>"), std::string::npos);
    EXPECT_EQ(html.find("row 13<"), std::string::npos) << "only the selected rows";

    // Copy: the selected rows' text on the clipboard, read back through the toolkit.
    ASSERT_TRUE(wxTheClipboard->Open());
    (void)wxTheClipboard->SetData(new wxTextDataObject("before"));
    wxTheClipboard->Close();
    EXPECT_TRUE(report->Copy());
    NBigString copied;
    ASSERT_TRUE(TableToText(*report->GetTable(), {0, 1, 2}, {12, 4711}, copied));
    ASSERT_TRUE(RunLoopUntil([] { return ClipboardText() != "before"; }));
    EXPECT_EQ(ClipboardText(), Std(copied));
    Shoot("table-report-saved.png");
}
