#include "GelWorld.h"
#include "GuiLoop.h"
#include "LabMatches.h"
#include "LabWorkspace.h"
#include "ShellWindow.h"
#include "TestOutput.h"

#include "app/Application.h"
#include "base/NModificationNotifier.h"
#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/SpotsManager.h"
#include "native/XPrinting.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "reports/GroupHistoGrid.h"
#include "reports/GroupHistogramsPane.h"
#include "reports/HistogramsReport.h"
#include "reports/PagesCtrlContainer.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QMessage.h"
#include "ui/QTableControl.h"
#include "ui/QWindowContainer.h"
#include "view/NGridPane.h"

#include <gtest/gtest.h>
#include <wx/cmndata.h>
#include <wx/generic/prntdlgg.h>
#include <wx/modalhook.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// The analysis histograms in the program's main window: "MS-Run Analysis Histograms" chosen
// from the menu on the match-set sheet of three MS-Runs with 25 matches, its label table, the
// sorted default of the next report, and the class histograms of a sheet without a match set.
namespace
{
using namespace lab_workspace;

std::vector<std::vector<std::string>> Labels(const QTableControl& table)
{
    std::vector<std::vector<std::string>> out;
    QTableRowModel& rows = table.GetRows();
    for (int r = 0; r < rows.GetRecordCount(); ++r)
    {
        std::vector<std::string>& line = out.emplace_back();
        const QTableRecord* record = rows.GetRecord(r);
        for (int c = 0; record != nullptr && c < record->GetCellCount(); ++c)
            line.emplace_back(record->GetCell(c)->GetText().GetText());
    }
    return out;
}

/// Answers the print dialog with OK and the pages first to last, without showing it.
class PrintPagesAnswer : public wxModalDialogHook
{
public:
    PrintPagesAnswer(int first, int last) : m_first(first), m_last(last) { Register(); }
    ~PrintPagesAnswer() override { Unregister(); }
    PrintPagesAnswer(const PrintPagesAnswer&) = delete;
    PrintPagesAnswer& operator=(const PrintPagesAnswer&) = delete;
    int Enter(wxDialog* dialog) override
    {
        ++shown;
        if (auto* print = dynamic_cast<wxGenericPrintDialog*>(dialog))
        {
            print->GetPrintDialogData().SetAllPages(false);
            print->GetPrintDialogData().SetFromPage(m_first);
            print->GetPrintDialogData().SetToPage(m_last);
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

    int shown = 0;

private:
    int m_first;
    int m_last;
};

std::string RunOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char chunk[4096];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            text.append(chunk, n);
        pclose(pipe);
    }
    return text;
}

/// The report's pages first to last printed into pdf through the print command.
void PrintInto(HistogramsReport& report, const std::string& pdf, int first, int last)
{
    const wxPrintData saved = GetChosenPrintData();
    GetChosenPrintData().SetPrintMode(wxPRINT_MODE_FILE);
    GetChosenPrintData().SetFilename(pdf);
    PrintPagesAnswer answer(first, last);
    QMessage print(39004);
    EXPECT_TRUE(report.DoCommand(print));
    GetChosenPrintData() = saved;
    EXPECT_EQ(answer.shown, 1) << "the print dialog";
}

/// The checksums of the pictures of pdf, page by page.
std::vector<std::string> PictureSums(const std::string& pdf, const std::string& folder)
{
    std::filesystem::create_directories(folder);
    EXPECT_EQ(std::system(("pdfimages -png '" + pdf + "' '" + folder + "/p'").c_str()), 0);
    std::vector<std::string> sums;
    std::string line;
    for (const char c : RunOutput("cd '" + folder + "' && md5sum p-*.png | sort -k2"))
        if (c != '\n')
            line += c;
        else
        {
            sums.push_back(line.substr(0, line.find(' ')));
            line.clear();
        }
    return sums;
}

std::string PageText(const HistogramsReport& report)
{
    NString text;
    if (PagesCtrlContainer* browser = report.GetPageBrowser())
        browser->GetTextCtrl()->GetText(text);
    return text.GetText();
}
} // namespace

TEST(HistogramsProgram, TheMenuOpensTheMSRunHistogramsOfTheMatchSetSheet)
{
    HistogramsReport::SortedDefault() = false;
    TempFolder home;
    ASSERT_TRUE(BuildWorkspace(home));
    FirstButton answers;
    ShellWindow shell(home.Path());
    NPopulation* root = FindRoot("M");
    ASSERT_NE(root, nullptr);
    MatchSetSheet* matchSet = OpenMatchSetSheet(root);
    ASSERT_NE(matchSet, nullptr) << ::testing::PrintToString(answers.boxes);
    ASSERT_TRUE(RunLoopUntil([&] { return GetCurrentSheet() == matchSet; }));
    AddMatches(*matchSet);
    ASSERT_EQ(MatchSetTables::Of(matchSet->GetMatchSet())->GetTable().GetPairCount(), kMatches);

    ASSERT_TRUE(RunLoopUntil([&] { return shell.App().HandleMenuCommand(5955); }));
    (void)RunLoopUntil(
        [&]
        {
            HistogramsReport* shown = FindReport<HistogramsReport>(*matchSet);
            return shown != nullptr && !shown->IsRefreshQueued() &&
                   shown->GetItemCount() == kMatches;
        });
    HistogramsReport* report = FindReport<HistogramsReport>(*matchSet);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetItemCount(), kMatches)
        << report->IsRefreshQueued() << report->IsDirty() << (GetCurrentSheet() == matchSet);
    const GroupHistoGrid& grid = report->GetHistogramsPane().GetHistoGrid();
    EXPECT_EQ(PageText(*report), "page 1/" + std::to_string(grid.GetPageCount()));

    // The labels under the plots: 80 % of the height over 20 %.
    QMessage labels(HistogramsReport::kShowLabelsCommand);
    ASSERT_TRUE(report->DoCommand(labels));
    (void)RunLoopUntil(
        [&]
        {
            return report->GetLabelTable()->IsVisible() &&
                   report->GetLabelTable()->GetRows().GetRecordCount() == 3 &&
                   report->GetLabelTable()->GetRect().top ==
                       report->GetHistogramsPane().GetPaneRect().bottom + 1;
        });
    const QRect plots = report->GetHistogramsPane().GetPaneRect();
    const QRect table = report->GetLabelTable()->GetRect();
    EXPECT_TRUE(report->GetLabelTable()->IsVisible());
    EXPECT_EQ(table.top, plots.bottom + 1);
    EXPECT_EQ(table.left, plots.left);
    EXPECT_EQ(table.right, plots.right);
    const int total = table.bottom - plots.top + 1;
    EXPECT_NEAR(plots.bottom - plots.top + 1, total * 80 / 100, 1);
    EXPECT_EQ(report->GetLabelTable()->GetRows().GetRecordCount(), 3);
    const std::filesystem::path shot = OutputFolder() / "histograms-program.png";
    std::filesystem::remove(shot);
    RunLoopFor(500ms);
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);

    // "Sorted Values" in this report: the next one starts sorted.
    QMessage sorted(HistogramsReport::kSortedCommand);
    ASSERT_TRUE(report->DoCommand(sorted));
    report->CloseWindow();
    (void)RunLoopUntil([&] { return FindReport<HistogramsReport>(*matchSet) == nullptr; });
    ASSERT_EQ(FindReport<HistogramsReport>(*matchSet), nullptr);
    ASSERT_TRUE(RunLoopUntil([&] { return shell.App().HandleMenuCommand(5955); }));
    (void)RunLoopUntil(
        [&]
        {
            HistogramsReport* shown = FindReport<HistogramsReport>(*matchSet);
            return shown != nullptr && !shown->IsRefreshQueued() &&
                   shown->GetItemCount() == kMatches;
        });
    HistogramsReport* next = FindReport<HistogramsReport>(*matchSet);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->GetHistogramsPane().GetHistoGrid().IsSorted());
    EXPECT_EQ(next->GetItemCount(), kMatches);

    // The class histograms of a sheet that holds no match set draw nothing and say so.
    Sheet* plain = GetSheetsManager()->CreateSheet(NStr("Plain"), Sheet::kRawDataSheet);
    ASSERT_NE(plain, nullptr);
    RunLoopFor(300ms);
    HistogramsReport* classes = HistogramsReport::Open(false);
    (void)RunLoopUntil([&] { return classes == nullptr || !classes->IsRefreshQueued(); });
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes->GetItemCount(), 0);
    EXPECT_EQ(std::string(classes->GetHistogramsPane().GetEmptyText().GetText()),
              "Nothing to draw.");
    EXPECT_TRUE(answers.boxes.empty()) << answers.boxes.front();
    HistogramsReport::SortedDefault() = false;
    ASSERT_TRUE(shell.shell->Close());
}

TEST(HistogramsProgram, TheClassHistogramsNameTheClassesOfTheirSheet)
{
    TempFolder home;
    ASSERT_TRUE(BuildWorkspace(home));
    FirstButton answers;
    ShellWindow shell(home.Path());
    NPopulation* root = FindRoot("M");
    ASSERT_NE(root, nullptr);
    AnalysisSetSheet* analysis = OpenAnalysisSetSheet(NStr("Classes"), ClassesOf(*root));
    ASSERT_NE(analysis, nullptr) << ::testing::PrintToString(answers.boxes);
    // The sheet's commands come with its first idle passes, late on a busy machine.
    ASSERT_TRUE(RunLoopUntil([&] { return shell.App().HandleMenuCommand(40136); }));
    (void)RunLoopUntil([&] { return FindReport<ClassHistogramsReport>(*analysis) != nullptr; });
    auto* report = FindReport<ClassHistogramsReport>(*analysis);
    ASSERT_NE(report, nullptr);
    // The report names the classes once it has read the sheet, later on a busy machine.
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            RunDelayedCallbacks();
            return std::string(report->GetHistogramsPane().GetEmptyText().GetText())
                       .starts_with("Nothing to draw between");
        },
        60s));
    // No match yet: the classes and their MS-Runs are named instead.
    EXPECT_EQ(report->GetItemCount(), 0);
    EXPECT_EQ(std::string(report->GetHistogramsPane().GetEmptyText().GetText()),
              "Nothing to draw between these classes:\n\n  'C1'\n    'r1'\n    'r2'"
              "\n\n  'C2'\n    'r3'");
    // Every value: one letter per MS-Run with its class; per class: one letter per class.
    EXPECT_EQ(Labels(*report->GetLabelTable()),
              (std::vector<std::vector<std::string>>{
                  {"a", "r1", "C1"}, {"b", "r2", "C1"}, {"c", "r3", "C2"}}));
    report->SetValueKind(1);
    report->FillLabelTable();
    EXPECT_EQ(Labels(*report->GetLabelTable()),
              (std::vector<std::vector<std::string>>{{"a", "C1"}, {"b", "C2"}}));
    EXPECT_TRUE(answers.boxes.empty()) << answers.boxes.front();
    ASSERT_TRUE(shell.shell->Close());
}

// Pages 2 and 3 printed into a PDF form one job of two pages. The window has no message line, so
// no page carries a header: each carries the print label, with the window's title, alone.
TEST(HistogramsProgram, PagesTwoAndThreePrintIntoOnePdf)
{
    HistogramsReport::SortedDefault() = false;
    TempFolder home;
    ASSERT_TRUE(BuildWorkspace(home));
    FirstButton answers;
    ShellWindow shell(home.Path());
    NPopulation* root = FindRoot("M");
    ASSERT_NE(root, nullptr);
    MatchSetSheet* matchSet = OpenMatchSetSheet(root);
    ASSERT_NE(matchSet, nullptr) << ::testing::PrintToString(answers.boxes);
    ASSERT_TRUE(RunLoopUntil([&] { return GetCurrentSheet() == matchSet; }));
    AddMatches(*matchSet);
    ASSERT_TRUE(RunLoopUntil([&] { return shell.App().HandleMenuCommand(5955); }));
    (void)RunLoopUntil(
        [&]
        {
            HistogramsReport* shown = FindReport<HistogramsReport>(*matchSet);
            return shown != nullptr && !shown->IsRefreshQueued() &&
                   shown->GetItemCount() == kMatches;
        });
    HistogramsReport* report = FindReport<HistogramsReport>(*matchSet);
    ASSERT_NE(report, nullptr);
    // Four cells a page, as the grid settings give them.
    NGridPane* grid = report->GetHistogramsPane().GetGrid();
    ASSERT_NE(grid, nullptr);
    grid->SetGridSize(2, 2);
    grid->Layout();
    (void)RunLoopUntil([&] { return grid->GetPageCount() == 7; });
    ASSERT_EQ(grid->GetPageCount(), 7);
    NString title;
    report->GetTitle(title);

    const std::filesystem::path folder = OutputFolder() / "histograms-print";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string some = folder / "pages-2-3.pdf";
    const std::string all = folder / "pages-1-3.pdf";
    PrintInto(*report, some, 2, 3);
    PrintInto(*report, all, 1, 3);
    EXPECT_EQ(grid->GetPageOf(grid->GetFirstShown()), 0) << "back on the page shown before";

    const std::string info = RunOutput("pdfinfo '" + some + "'");
    const std::size_t count = info.find("Pages:");
    ASSERT_NE(count, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(count + 6)), 2) << info;
    const std::string text = RunOutput("pdftotext -layout '" + some + "' -");
    std::vector<std::string> pages(1);
    for (const char c : text)
        if (c == '\f')
            pages.emplace_back();
        else
            pages.back() += c;
    ASSERT_EQ(pages.size(), 3u) << text; // two pages, then what follows the last form feed
    const std::string label = std::string("Spexia: ") + title.GetText();
    for (int p = 0; p < 2; ++p)
    {
        SCOPED_TRACE(p + 2);
        const std::string& page = pages[std::size_t(p)];
        EXPECT_NE(page.find(label), std::string::npos) << page;
        // The label is the page's only text line: no header line under it.
        EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 1) << page;
    }
    // Pages 2 and 3 are the plots of the second and third grid pages.
    const std::vector<std::string> printed = PictureSums(some, folder / "some");
    const std::vector<std::string> every = PictureSums(all, folder / "all");
    ASSERT_EQ(printed.size(), 2u);
    ASSERT_EQ(every.size(), 3u);
    EXPECT_EQ(printed[0], every[1]);
    EXPECT_EQ(printed[1], every[2]);
    EXPECT_NE(every[0], every[1]);
    EXPECT_TRUE(answers.boxes.empty()) << answers.boxes.front();
    ASSERT_TRUE(shell.shell->Close());
}
