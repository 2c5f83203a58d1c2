#include "GuiLoop.h"
#include "LabMatches.h"
#include "LabWorkspace.h"
#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "display/GelPane.h"
#include "match/BasePairTable.h"
#include "msrun/SpotsManager.h"
#include "match/MatchSetTables.h"
#include "msrun/Gel.h"
#include "sheets/MatchSetSheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// The analysis histograms in the built program, started as a process of its own on a project
// whose match set holds three MS-Runs and 25 matches: the match set opened from the workspace
// tree, the histograms chosen from the menu bar, the window's settings and print worked with the
// pointer.
namespace
{
using namespace lab_workspace;

/// One "histograms" answer line of the program.
struct Histograms
{
    int kind = -1;
    int items = -1;
    int cells = -1;
    int pages = -1;
    int sorted = -1;
    int labels = -1;
    ScreenRect plots;
    ScreenRect table;
    int tableShown = -1;
    ScreenRect save;
    ScreenRect settings;
    std::string title;
    std::string page;
    std::string empty;
};

Histograms ParseHistograms(const std::string& line)
{
    Histograms out;
    std::vector<std::string> parts;
    std::istringstream fields(line);
    for (std::string part; std::getline(fields, part, '\t');)
        parts.push_back(part);
    if (parts.size() < 4)
        return out;
    std::istringstream words(parts[0]);
    std::string word;
    const auto rect = [&words](ScreenRect& r) { words >> r.x >> r.y >> r.w >> r.h; };
    words >> out.kind >> word >> out.items >> word >> out.cells >> word >> out.pages >> word >>
        out.sorted >> word >> out.labels >> word;
    rect(out.plots);
    words >> word;
    rect(out.table);
    words >> out.tableShown >> word;
    rect(out.save);
    words >> word;
    rect(out.settings);
    out.title = parts[1];
    out.page = parts[2];
    out.empty = parts[3];
    return out;
}

/// The first histograms window of the current sheet; kind -1 when there is none.
Histograms FirstHistograms(ProgramRun& program)
{
    return ParseHistograms(ProgramRun::Find(program.Request({"histograms"}, 10s), "histograms "));
}

/// The current sheet's first histograms window once check takes it, or the last one described
/// when the time is up.
Histograms WaitForHistograms(ProgramRun& program,
                             const std::function<bool(const Histograms&)>& check)
{
    Histograms shown;
    (void)WaitUntil(
        [&]
        {
            shown = FirstHistograms(program);
            return check(shown);
        },
        60s);
    return shown;
}

/// Waits until the current sheet's first histograms window has done its refresh.
Histograms SettledHistograms(ProgramRun& program)
{
    return WaitForHistograms(program,
                             [](const Histograms& shown)
                             {
                                 return shown.kind >= 0 &&
                                        shown.title.find("Updating") == std::string::npos &&
                                        shown.page.rfind("page ", 0) == 0;
                             });
}

/// The pointer goes to (x, y), then clicks there; the caller waits for what the clicks do.
void ClickAt(int x, int y, int clicks = 1)
{
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)));
    ASSERT_TRUE(Xdotool("click --repeat " + std::to_string(clicks) + " --delay 80 1"));
}

/// The keys joined by spaces, one by one.
std::vector<std::string> Keys(const std::string& keys)
{
    std::vector<std::string> each;
    std::istringstream words(keys);
    for (std::string key; words >> key;)
        each.push_back(key);
    return each;
}

/// Opens the drop-down menu of a split button by its arrow, then presses keys in it.
void ChooseFromDropDown(const ScreenRect& tool, const std::string& keys)
{
    ASSERT_FALSE(tool.IsEmpty());
    ASSERT_TRUE(ChooseInMenu("", 1, tool.x + tool.w - 4, tool.CenterY(), Keys(keys)));
}

/// Opens the menu bar's title at x of the program's main window with a click, then presses keys
/// in it. Without a window manager the bar takes no Alt or F10 key.
void ChooseFromMenuBar(pid_t pid, int x, const std::string& keys)
{
    const std::string frame = WaitForWindow("Spexia", 30s, pid);
    ASSERT_FALSE(frame.empty()) << "no main window";
    ASSERT_TRUE(ChooseInMenu(frame, 1, x, 11, Keys(keys)));
}

/// Whether the file ends as a complete PDF file does.
bool IsCompletePdf(const std::string& path)
{
    const std::string text = ReadFile(path);
    return text.size() > 6 && text.find("%%EOF", text.size() - 8) != std::string::npos;
}

/// The sheet segment of a "sheets" line titled title: "<title> <kind> <current> ..."; "" when
/// absent.
std::string SheetSegment(const std::string& line, const std::string& title)
{
    const std::size_t at = line.find(" | " + title + " ");
    return at == std::string::npos ? std::string() : line.substr(at + 3, title.size() + 4);
}

std::vector<std::string> PdfPages(const std::string& pdf)
{
    const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
    std::vector<std::string> pages(1);
    for (const char c : text)
        if (c == '\f')
            pages.emplace_back();
        else
            pages.back() += c;
    pages.pop_back(); // what follows the last form feed
    return pages;
}
} // namespace

TEST(AnalysisHistogramsProgram, TheMSRunHistogramsOfAMatchSetOpenedFromTheWorkspace)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    TempFolder home;
    ASSERT_TRUE(BuildWorkspace(home));
    // The project's match set gets its matches in the program's own window, and its sheet is
    // closed again: the program starts without it.
    {
        FirstButton answers;
        ShellWindow shell(home.Path());
        NPopulation* root = FindRoot("M");
        ASSERT_NE(root, nullptr);
        MatchSetSheet* matchSet = OpenMatchSetSheet(root);
        ASSERT_NE(matchSet, nullptr) << ::testing::PrintToString(answers.boxes);
        RunLoopFor(300ms);
        AddMatches(*matchSet);
        ASSERT_EQ(MatchSetTables::Of(matchSet->GetMatchSet())->GetTable().GetPairCount(),
                  kMatches);
        // The new peaks are saved enabled: "Current Active Peaks" of each MS-Run lists them all.
        ASSERT_TRUE(root->Save());
        ASSERT_TRUE(matchSet->Close());
        RunLoopFor(300ms);
        ASSERT_TRUE(shell.shell->Close());
    }
    // The test's own frame goes at idle time.
    ASSERT_TRUE(RunLoopUntil([] { return wxTopLevelWindows.empty(); }));

    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start({}, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 60s), "") << ReadFile(program.ErrorPath(1));
    // The splash picture would go with the first click and hide a menu's window from the count
    // of windows on the screen.
    ASSERT_TRUE(WaitForSplashGone(program, 30s));
    ASSERT_EQ(SheetSegment(ProgramRun::Find(program.Request({"sheets"}, 10s), "sheets"), "M"),
              "");

    // A double click on "M" in the workspace tree opens its sheet.
    const ScreenRect item = ScreenRect::After(
        ProgramRun::Find(program.Request({"treeitem", "Lab", "M"}, 10s), "treeitem "), "");
    ASSERT_FALSE(item.IsEmpty()) << ReadFile(program.HookPath());
    ClickAt(item.x + 4, item.CenterY(), 2);
    std::string sheets;
    (void)WaitUntil(
        [&]
        {
            sheets = ProgramRun::Find(program.Request({"sheets"}, 10s), "sheets");
            return SheetSegment(sheets, "M") == "M 1 1";
        },
        60s);
    ASSERT_EQ(SheetSegment(sheets, "M"), "M 1 1") << sheets;
    EXPECT_TRUE(WaitForPanesRead(program, 60s));

    // "Reports > Analyse MS-Runs > Histograms...".
    ChooseFromMenuBar(pid, 215, "Down Down Down Down Right Down Return");
    Histograms shown = SettledHistograms(program);
    ASSERT_EQ(shown.kind, 0) << ReadFile(program.HookPath());
    EXPECT_EQ(shown.items, kMatches) << ReadFile(program.HookPath());
    EXPECT_EQ(shown.cells, kMatches);
    ASSERT_GE(shown.pages, 1);
    EXPECT_EQ(shown.page, "page 1/" + std::to_string(shown.pages));
    EXPECT_EQ(shown.sorted, 0);
    // The window docks with the graphical reports, beside the workspace tree, under its title.
    EXPECT_EQ(shown.title.rfind("MS-Run Analysis Histograms", 0), 0u) << shown.title;
    EXPECT_GT(shown.plots.x, item.x + item.w) << ReadFile(program.HookPath());
    shown = FirstHistograms(program);

    // "Show Labels", the last entry of "Settings": the label table takes the lower 20 % of the
    // plots' room.
    ASSERT_EQ(shown.labels, 0);
    ASSERT_EQ(shown.tableShown, 0);
    const ScreenRect room = shown.plots;
    ASSERT_FALSE(shown.settings.IsEmpty()) << ReadFile(program.HookPath());
    ChooseFromDropDown(shown.settings, "Up Return");
    shown = WaitForHistograms(program, [](const Histograms& h) { return h.labels == 1; });
    ASSERT_EQ(shown.labels, 1) << ReadFile(program.HookPath());
    ASSERT_EQ(shown.tableShown, 1);
    EXPECT_EQ(shown.plots.x, room.x);
    EXPECT_EQ(shown.plots.y, room.y);
    EXPECT_EQ(shown.plots.w, room.w);
    // The table's native window sits inside its rectangle's one-pixel border.
    EXPECT_NEAR(shown.table.y, shown.plots.y + shown.plots.h, 1) << "right under the plots";
    EXPECT_NEAR(shown.table.x, shown.plots.x, 1);
    EXPECT_NEAR(shown.table.w, shown.plots.w, 2);
    EXPECT_NEAR(shown.plots.h + shown.table.h, room.h, 2);
    EXPECT_NEAR(shown.plots.h, room.h * 80 / 100, 1);
    EXPECT_TRUE(ShootScreen("analysis-histograms-program.png"));

    // The first page printed into a PDF from "Save > Print...": one page carrying the print
    // label with the window's title and nothing else (the window has no message line, so no
    // page carries a header). The grid shows every cell on one page at this size, and no
    // command of the window changes its cells per page: pages 2 and 3 are printed in process.
    const std::string pdf = home / "page-1.pdf";
    ASSERT_TRUE(program.Request({"printpdf", pdf, "1", "1"}, 10s).has_value());
    ChooseFromDropDown(shown.save, "Down Down Return");
    ASSERT_NE(program.WaitForLine("print dialog", 30s), "") << ReadFile(program.HookPath());
    EXPECT_TRUE(WaitUntil([&pdf] { return IsCompletePdf(pdf); }, 60s));
    const std::vector<std::string> pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u) << CommandOutput("pdfinfo '" + pdf + "'");
    EXPECT_NE(pages[0].find("Spexia: " + shown.title), std::string::npos) << pages[0];
    EXPECT_EQ(std::count(pages[0].begin(), pages[0].end(), '\n'), 1) << pages[0];
    std::filesystem::copy_file(pdf, OutputFolder() / "analysis-histograms-program-page-1.pdf",
                               std::filesystem::copy_options::overwrite_existing);

    // "Sorted Values", the first entry of "Settings": this report sorts its bars, and the next
    // report starts sorted: "Class Analysis Histograms" on the sheet of the match set's classes,
    // opened by a double click on "Class" in the workspace tree.
    ChooseFromDropDown(shown.settings, "Down Return");
    EXPECT_EQ(WaitForHistograms(program, [](const Histograms& h) { return h.sorted == 1; }).sorted,
              1);
    const ScreenRect classItem = ScreenRect::After(
        ProgramRun::Find(program.Request({"treeitem", "Lab", "M", "Class"}, 10s), "treeitem "),
        "");
    ASSERT_FALSE(classItem.IsEmpty()) << ReadFile(program.HookPath());
    ClickAt(classItem.x + 4, classItem.CenterY(), 2);
    // The sheet's segment in the hook's line: "<title> 2 1 [<stack> ...".
    std::string sheetsLine;
    const auto analysisShown = [&sheetsLine]
    {
        return sheetsLine.find(" 2 1 [") != std::string::npos ||
               (sheetsLine.size() >= 4 && sheetsLine.substr(sheetsLine.size() - 4) == " 2 1");
    };
    (void)WaitUntil(
        [&]
        {
            sheetsLine = ProgramRun::Find(program.Request({"sheets"}, 10s), "sheets");
            return analysisShown();
        },
        60s);
    ASSERT_TRUE(analysisShown()) << sheetsLine;
    ChooseFromMenuBar(pid, 215, "Down Down Down Down Down Right Down Return");
    Histograms classes;
    (void)WaitUntil(
        [&]
        {
            const auto answer = program.Request({"histograms"}, 10s);
            for (const std::string& line : answer.value_or(std::vector<std::string>()))
                if (line.rfind("histograms 1 ", 0) == 0)
                    classes = ParseHistograms(line.substr(11));
            return classes.kind == 1 && classes.title.find("Updating") == std::string::npos &&
                   classes.page.rfind("page ", 0) == 0;
        },
        60s);
    ASSERT_EQ(classes.kind, 1) << ReadFile(program.HookPath());
    EXPECT_EQ(classes.items, kMatches);
    EXPECT_EQ(classes.sorted, 1);
    EXPECT_EQ(classes.title.rfind("Class Analysis Histograms", 0), 0u) << classes.title;
    EXPECT_TRUE(ShootScreen("analysis-histograms-program-classes.png"));

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
    // No message box but the exit's question.
    for (const std::string& line : program.HookLines())
        if (line.rfind("box ", 0) == 0)
        {
            EXPECT_EQ(line, "box Do you really want to exit?");
        }
}

