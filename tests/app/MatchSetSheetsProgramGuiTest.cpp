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
