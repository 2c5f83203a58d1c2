#include "ConvertListing.h"
#include "GuiLoop.h"
#include "LabWorkspace.h"
#include "MSImageReference.h"
#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "app/Application.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "sheets/GelStackPane.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// Match-set and analysis-set sheets through the program: kept in the workspace at exit, shown
// again by the next start with the same stacks, reference and class colours, and a crop of a
// selected pane from the menu adding a numbered run to the match set.
namespace
{
using msimage_test::PathOf;
using namespace lab_workspace;

std::string BaseName(const GelPane& pane)
{
    NString name;
    pane.GetGel().GetId().GetPath().GetBaseNameAndExtension(name);
    return name.GetText();
}

/// Per stack "[name run run ...]" and its colour "#<six hex digits>" when it has one, " ref " and
/// the reference's file: what the program's hook tells of the sheet, without the views.
std::string Shape(const Sheet& sheet)
{
    std::string out;
    NDynamicArray<GelStackPane*> stacks;
    sheet.GetStacks(stacks);
    for (GelStackPane* stack : stacks)
    {
        out += std::string(out.empty() ? "" : " ") + "[" + stack->GetTitle().GetText();
        NDynamicArray<GelPane*> panes;
        stack->GetPanes(panes);
        for (GelPane* pane : panes)
            out += " " + BaseName(*pane);
        out += "]";
        if (const std::uint32_t colour = stack->GetColour(); colour != 0)
        {
            char hex[16];
            std::snprintf(hex, sizeof hex, "#%06x", unsigned(colour & 0xFFFFFFu));
            out += hex;
        }
    }
    if (GelPane* reference = sheet.GetReference())
        out += " ref " + BaseName(*reference);
    return out;
}

/// The hook line's sheet segment ("<title> <kind> <current>" and the stacks, each pane a file
/// and four numbers, the stack's "]" and colour on its last number) as Shape gives it.
std::string ShapeOfHook(const std::string& segment)
{
    std::istringstream in(segment);
    std::vector<std::string> w;
    for (std::string word; in >> word;)
        w.push_back(word);
    std::string out;
    std::size_t i = 3;
    while (i < w.size())
    {
        if (w[i] == "ref" && i + 1 < w.size())
        {
            out += " ref " + w[i + 1];
            i += 2;
            continue;
        }
        out += " " + w[i];
        const bool open = w[i].find(']') == std::string::npos;
        ++i;
        while (open && i + 4 < w.size())
        {
            out += " " + w[i];
            const std::string& last = w[i + 4];
            i += 5;
            if (const std::size_t close = last.find(']'); close != std::string::npos)
            {
                out += last.substr(close);
                break;
            }
        }
    }
    return out.empty() ? out : out.substr(1);
}

/// The sheet segments of a "sheets" hook line, by title.
std::map<std::string, std::string> SheetsOfHook(const std::string& line)
{
    std::map<std::string, std::string> out;
    std::size_t at = line.find(" | ");
    while (at != std::string::npos)
    {
        const std::size_t next = line.find(" | ", at + 3);
        const std::string segment =
            line.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3);
        out[segment.substr(0, segment.find(' '))] = segment;
        at = next;
    }
    return out;
}

/// The default workspace of a fresh home: project "Lab" with the root match set "M" of three
/// MS-Runs "r1", "r2", "r3" (r1 its reference) and the classes "C1" (r1, r2) and "C2" (r3).
} // namespace

TEST(MatchSetSheetsProgram, BothSheetsComeBackAndACropFromTheMenuJoinsTheMatchSet)
{
    TempFolder home;
    ASSERT_TRUE(BuildWorkspace(home));

    // The user opens the match set and its two classes; the exit keeps both sheets.
    std::map<std::string, std::string> shapes;
    {
        FirstButton answers;
        ShellWindow shell(home.Path());
        NPopulation* root = FindRoot("M");
        ASSERT_NE(root, nullptr);
        MatchSetSheet* matchSet = OpenMatchSetSheet(root);
        ASSERT_NE(matchSet, nullptr) << ::testing::PrintToString(answers.boxes);
        const NDynamicArray<NClass*> classes = ClassesOf(*root);
        ASSERT_EQ(classes.GetCount(), 2);
        AnalysisSetSheet* analysis = OpenAnalysisSetSheet(NStr("Classes"), classes);
        ASSERT_NE(analysis, nullptr) << ::testing::PrintToString(answers.boxes);
        (void)RunLoopUntil(
            [&]
            {
                return Shape(*matchSet) == "[M r1 r2 r3] ref r1" &&
                       Shape(*analysis).find(" [C2 r3]#") != std::string::npos;
            });
        shapes["M"] = Shape(*matchSet);
        shapes["Classes"] = Shape(*analysis);
        EXPECT_EQ(shapes["M"], "[M r1 r2 r3] ref r1");
        ASSERT_EQ(shapes["Classes"].rfind("[C1 r1 r2]#", 0), 0u) << shapes["Classes"];
        EXPECT_NE(shapes["Classes"].find(" [C2 r3]#"), std::string::npos);
        ASSERT_TRUE(shell.shell->Close());
    }

    // The program started with that home shows both.
    {
        ProgramRun program(SPX_PROGRAM, home.Path());
        const pid_t pid = program.Start({}, 1);
        ASSERT_GT(pid, 0);
        ASSERT_NE(program.WaitForLine("ready ", 120s), "") << ReadFile(program.ErrorPath(1));
        const std::string line = program.WaitForLine("sheets", 60s);
        const std::map<std::string, std::string> shown = SheetsOfHook(line);
        ASSERT_EQ(shown.size(), 2u) << line;
        for (const auto& [title, kind] :
             std::vector<std::pair<std::string, std::string>>{{"M", "1"}, {"Classes", "2"}})
        {
            SCOPED_TRACE(title);
            ASSERT_EQ(shown.count(title), 1u) << line;
            const std::string& segment = shown.at(title);
            EXPECT_EQ(segment.substr(title.size() + 1, 1), kind) << segment;
            EXPECT_EQ(ShapeOfHook(segment), shapes[title]) << segment;
        }
        EXPECT_TRUE(WaitForPanesRead(program, 60s));
        EXPECT_TRUE(ShootSettledScreen("match-set-sheets-program.png"));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_EQ(ProgramRun::WaitForExit(pid, 120s), 0) << ReadFile(program.ErrorPath(1));
    }

    // "Crop" on the selected pane of r2 with a box makes "r2(1).ims", a new run at the end of
    // the match set, and the saved match set lists it after the exit.
    const std::string raw = home / "Spexia/Projects/Lab/Raw Images";
    {
        FirstButton answers;
        ShellWindow shell(home.Path());
        Sheet* sheet = FindSheet("M");
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(GetSheetsManager()->SetCurrentSheet(sheet));
        NDynamicArray<GelPane*> panes;
        sheet->GetAllPanes(panes);
        ASSERT_EQ(panes.GetCount(), 3);
        GelPane* r2 = panes[1];
        ASSERT_EQ(BaseName(*r2), "r2");
        sheet->SelectAllPanes(false);
        r2->ChangeState(NVisualObject::kSetBoth);
        r2->SetSelectionBox(QRect(4, 3, 15, 11), QPoint(4, 3));
        ASSERT_TRUE(shell.App().HandleMenuCommand(6709));
        (void)RunLoopUntil(
            [&]
            {
                sheet->GetAllPanes(panes);
                return panes.GetCount() == 4;
            });
        EXPECT_TRUE(answers.boxes.empty()) << answers.boxes.front();
        EXPECT_TRUE(std::filesystem::exists(raw + "/r2(1).ims"));
        sheet->GetAllPanes(panes);
        ASSERT_EQ(panes.GetCount(), 4);
        EXPECT_EQ(BaseName(*panes[3]), "r2(1)");
        std::vector<NPopulationLeaf*> leaves;
        FindRoot("M")->CollectAllLeaves(leaves, true);
        ASSERT_EQ(leaves.size(), 4u);
        EXPECT_EQ(std::string(leaves.back()->GetImageID().GetPath().GetText()), raw + "/r2(1).ims");
        ASSERT_TRUE(shell.shell->Close());
    }
    const std::string mda = home / "Spexia/Projects/Lab/MatchSet/M/M.mda";
    ASSERT_TRUE(std::filesystem::exists(mda));
    const std::string script = home / "check.py";
    std::ofstream(script)
        << "import sys, xml.etree.ElementTree as E\n"
           "root = E.parse(sys.argv[1]).getroot()\n"
           "paths = [m.find('Gel/Image/Path').text for m in root.findall('Match_Set')]\n"
           "assert len(paths) == 4 and paths[-1].endswith('/r2(1).ims'), paths\n";
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + mda + "'").c_str()), 0)
        << ReadFile(mda);
}

namespace
{
/// The colour of most pixels inside rect on the screen (the fill of a label, which its text
/// does not cover); 0xFFFFFFFF when the screen cannot be read.
std::uint32_t FillColour(const ScreenRect& rect)
{
    const std::string listing =
        CommandOutput("import -window root -crop " + std::to_string(rect.w) + "x" +
                      std::to_string(rect.h) + "+" + std::to_string(rect.x) + "+" +
                      std::to_string(rect.y) + " -depth 8 txt:- 2>/dev/null");
    std::map<std::uint32_t, int> counts;
    for (const auto& [point, colour] : ParseConvertListing(listing))
        ++counts[colour];
    std::uint32_t fill = 0xFFFFFFFFu;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most)
        {
            fill = colour;
            most = count;
        }
    return fill;
}

/// The colour-table entries of a label's fill: selected 35 (0, 255, 0), not selected 38
/// (210, 210, 215); on the sheet's display reference 61 (0, 200, 0) and 62 (170, 170, 175).
constexpr std::uint32_t kSelectedFill = 0x00FF00;
constexpr std::uint32_t kUnselectedFill = 0xD2D2D7;
constexpr std::uint32_t kReferenceSelectedFill = 0x00C800;
constexpr std::uint32_t kReferenceFill = 0xAAAAAF;

/// Builds the workspace in home and leaves it with match set "M" open as a sheet, so that the
/// program's next start shows it.
void LeaveTheMatchSetSheetOpen(const TempFolder& home)
{
    ASSERT_TRUE(BuildWorkspace(home));
    FirstButton answers;
    ShellWindow shell(home.Path());
    NPopulation* root = FindRoot("M");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(OpenMatchSetSheet(root), nullptr) << ::testing::PrintToString(answers.boxes);
    ASSERT_TRUE(shell.shell->Close());
}

std::string Hex(std::uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06x", unsigned(colour));
    return text;
}
} // namespace

// A press on a label toggles its pane's selection; the label is filled in the colour of the
// state at once, as the screen shows it.
TEST(MatchSetSheetsProgram, LabelsShowTheSelectionOfTheirPanesAfterEachPress)
{
    TempFolder home;
    ASSERT_NO_FATAL_FAILURE(LeaveTheMatchSetSheetOpen(home));
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start({}, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 120s), "") << ReadFile(program.ErrorPath(1));
    ASSERT_TRUE(WaitForPanesRead(program, 60s));
    ASSERT_TRUE(WaitForSplashGone(program, 30s));
    const auto layout = program.Request({"layout"}, 10s);
    std::map<std::string, ScreenRect> inside;
    for (const char* run : {"r1", "r2"})
    {
        ScreenRect label = ScreenRect::After(ProgramRun::Find(layout, std::string("pane ") + run + " "),
                                             "label");
        ASSERT_FALSE(label.IsEmpty()) << run;
        // Within the label's frame, right of the reference's mark, which takes the label's
        // height from its left edge.
        inside[run] = ScreenRect{label.x + label.w - 5, label.y + 2, 3, label.h - 4};
    }
    const auto selectedOf = [&program](const std::string& run)
    {
        const std::string state =
            ProgramRun::Find(program.Request({"layout"}, 10s), "panestate " + run + " ");
        return state.substr(state.find(" selected ") + 10);
    };
    const auto expectFills = [&inside](std::uint32_t r1, std::uint32_t r2)
    {
        std::uint32_t shown1 = 0;
        std::uint32_t shown2 = 0;
        (void)WaitUntil(
            [&]
            {
                shown1 = FillColour(inside["r1"]);
                shown2 = FillColour(inside["r2"]);
                return shown1 == r1 && shown2 == r2;
            },
            30s);
        EXPECT_EQ(Hex(shown1), Hex(r1)) << "r1, the display reference";
        EXPECT_EQ(Hex(shown2), Hex(r2)) << "r2";
    };
    // The sheet opens with its panes selected; a press on a selected pane's label deselects
    // it, on another's selects that pane alone.
    ASSERT_TRUE(WaitForPanesSelected(program, 30s));
    expectFills(kReferenceSelectedFill, kSelectedFill);
    const struct
    {
        const char* run;
        const char* selected;
        std::uint32_t r1;
        std::uint32_t r2;
    } presses[] = {
        {"r2", "0", kReferenceSelectedFill, kUnselectedFill},
        {"r1", "0", kReferenceFill, kUnselectedFill},
        {"r2", "1", kReferenceFill, kSelectedFill},
        {"r1", "1", kReferenceSelectedFill, kUnselectedFill},
    };
    for (const auto& press : presses)
    {
        SCOPED_TRACE(std::string("press on ") + press.run);
        const ScreenRect& label = inside[press.run];
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(label.CenterX()) + " " +
                            std::to_string(label.CenterY()) + " click 1"));
        ASSERT_TRUE(WaitUntil([&] { return selectedOf(press.run) == press.selected; }, 30s));
        expectFills(press.r1, press.r2);
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 120s), 0) << ReadFile(program.ErrorPath(1));
}

// "Show Vectors" switched on is kept with the sheet at exit and is on again at the next start:
// its tool bar button shows pressed, as it did before the exit.
TEST(MatchSetSheetsProgram, ShowVectorsIsOnAgainAfterARestart)
{
    TempFolder home;
    ASSERT_NO_FATAL_FAILURE(LeaveTheMatchSetSheetOpen(home));
    ProgramRun program(SPX_PROGRAM, home.Path());
    const auto pressed = [](const std::optional<std::vector<std::string>>& answer)
    { return ProgramRun::Find(answer, "tool ").find(" checked 1") != std::string::npos; };
    const auto vectorsTool = [&program, &pressed]
    { return program.RequestUntil({"tool", "Show/Hide Vectors"}, pressed, 30s); };
    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE("start " + std::to_string(run));
        std::filesystem::remove(program.HookPath());
        const pid_t pid = program.Start({}, run);
        ASSERT_GT(pid, 0);
        ASSERT_NE(program.WaitForLine("ready ", 120s), "") << ReadFile(program.ErrorPath(run));
        ASSERT_TRUE(WaitForPanesRead(program, 60s));
        if (run == 1)
        {
            const std::string off =
                ProgramRun::Find(program.Request({"tool", "Show/Hide Vectors"}, 10s), "tool ");
            ASSERT_NE(off.find(" checked 0"), std::string::npos) << off;
            // Switched on as by its key, which opens no menu.
            ASSERT_EQ(ProgramRun::Find(program.Request({"menu", "5901"}, 10s), ""), "");
        }
        const std::string tool = ProgramRun::Find(vectorsTool(), "tool ");
        EXPECT_NE(tool.find(" checked 1"), std::string::npos) << tool;
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        ASSERT_EQ(ProgramRun::WaitForExit(pid, 120s), 0) << ReadFile(program.ErrorPath(run));
        EXPECT_NE(ReadFile(home / "Spexia/Projects/Experiment3.mws")
                      .find("<Display_Pairs_Vectors>1</Display_Pairs_Vectors>"),
                  std::string::npos);
    }
}
