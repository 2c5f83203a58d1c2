// The built program with a match set of one MS-Run with one peak, opened from the workspace
// tree: in the "Selection" mode a double click on empty image asks for a category and a
// label and makes a labelled annotation there; one on the peak makes an annotation linked to the
// peak; one on the peak away from that annotation's point adds a label of a new category to it,
// which Undo takes back and Redo gives again; the exit saves the annotations with the run.
#include "GuiLoop.h"
#include "LabWorkspace.h"
#include "ProgramRun.h"
#include "ProgramRuns.h"
#include "ProgramSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "sheets/MatchSetSheet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;
using namespace lab_workspace;

constexpr const char* kRunFile = "clicks.ims";
/// The name the hook gives the match set's copy of the run.
constexpr const char* kPaneFile = "clicks";
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kSelectionModeCommand = 20003;
constexpr int kUndoCommand = 40257;
constexpr int kRedoCommand = 40259;
const QPoint kPeak(40, 24);
const QRect kPeakBox(26, 18, 54, 30);

/// Project "Lab" with match set "M" of one MS-Run, kRunFile, whose one peak is added in the
/// shell and saved with the match set.
void BuildClicksWorkspace(const TempFolder& home)
{
    ASSERT_TRUE(lab_workspace::BuildLabProject(
        home,
        [](NPopulation& node, const std::string& raw)
        {
            const Ptr<Gel> gel = MakeRunOf(
                raw + "/" + kRunFile, kWidth, kHeight,
                [](int x, int y) { return std::int32_t(100 + 40 * x + 20 * y); }, 400.0, 1.0, 0.0,
                1.0);
            if (!gel.IsValid() || !gel->Save(Gel::kDefaultParts))
                return false;
            NPopulationLeaf* leaf =
                NPopulation::AddMSRun(&node, gel->GetId(), Tree<NPopulation>::kLast, false);
            if (leaf == nullptr)
                return false;
            node.SetReference(leaf);
            return true;
        }));
    {
        FirstButton answers;
        ShellWindow shell(home.Path());
        NPopulation* root = FindRoot("M");
        ASSERT_NE(root, nullptr);
        MatchSetSheet* matchSet = OpenMatchSetSheet(root);
        ASSERT_NE(matchSet, nullptr) << ::testing::PrintToString(answers.boxes);
        RunLoopFor(300ms);
        NDynamicArray<GelPane*> panes;
        matchSet->GetAllPanes(panes);
        ASSERT_EQ(panes.GetCount(), 1);
        auto* peak = new Isotope();
        peak->SetPositionAndBox(kPeak, kPeakBox);
        NDynamicArray<BaseSpot*> peaks;
        (void)peaks.Add(peak);
        ASSERT_TRUE(panes[0]->GetGel().AddSpots(nullptr, peaks, true, false));
        panes[0]->GetSpotOverlays().SyncOverlays();
        RunLoopFor(300ms);
        ASSERT_TRUE(root->Save());
        ASSERT_TRUE(matchSet->Close());
        RunLoopFor(300ms);
        ASSERT_TRUE(shell.shell->Close());
    }
    // The test's own frame goes at idle time.
    RunLoopFor(300ms);
}

/// One annotation of the "annotations" answer: its rectangle, selection and labels (category:
/// value and the label's place on the screen, empty when not shown).
struct Shown
{
    QRect rect;
    bool selected = false;
    std::map<std::string, std::pair<std::string, ScreenRect>> labels;
};

std::map<int, Shown> Annotations(ProgramRun& program)
{
    std::map<int, Shown> out;
    const auto answer = program.Request({"annotations"}, 10s);
    if (!answer.has_value())
        return out;
    for (const std::string& line : *answer)
    {
        std::istringstream words(line);
        std::string kind, file, word;
        int id = -1;
        words >> kind >> file >> id;
        if (kind == "annotation")
        {
            Shown& shown = out[id];
            int selected = 0;
            words >> shown.rect.left >> shown.rect.top >> shown.rect.right >> shown.rect.bottom >>
                word >> selected;
            shown.selected = selected != 0;
        }
        else if (kind == "label")
        {
            std::string category;
            words >> category;
            const std::size_t tab = line.find('\t');
            const std::string place = line.substr(0, tab);
            const std::size_t at = place.find(" " + category + " ");
            out[id].labels[category] = {
                line.substr(tab + 1),
                ScreenRect::After(place.substr(at + category.size() + 2), "")};
        }
    }
    return out;
}

/// Asks "annotations" until ready says yes; the last answer read.
std::map<int, Shown>
WaitForAnnotations(ProgramRun& program,
                   const std::function<bool(const std::map<int, Shown>&)>& ready)
{
    const auto end = std::chrono::steady_clock::now() + 60s;
    std::map<int, Shown> shown;
    do
    {
        shown = Annotations(program);
        if (ready(shown))
            break;
        std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < end);
    return shown;
}

/// The screen rectangle of an image rectangle in the run's pane.
ScreenRect OnScreen(ProgramRun& program, const QRect& rect)
{
    return ScreenRect::After(
        ProgramRun::Find(program.Request({"imagerect", kPaneFile, std::to_string(rect.left),
                                          std::to_string(rect.top), std::to_string(rect.right),
                                          std::to_string(rect.bottom)},
                                         10s),
                         "rect "),
        "");
}

/// Waits until a hook line after the first `from` is line.
bool WaitForNewLine(const ProgramRun& program, std::size_t from, const std::string& line)
{
    const auto end = std::chrono::steady_clock::now() + 60s;
    do
    {
        const std::vector<std::string> lines = program.HookLines();
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i] == line)
                return true;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

/// "Undo" or "Redo" from the menu: its list of steps opens with the last one chosen, and OK
/// takes it.
void UndoOrRedo(ProgramRun& program, int command, const std::string& list)
{
    const std::size_t before = program.HookLines().size();
    ASSERT_TRUE(program.Request({"menulater", std::to_string(command)}, 10s));
    ASSERT_TRUE(WaitForNewLine(program, before, "modal " + list));
    EXPECT_EQ(ProgramRun::Find(program.Request({"modal", "1"}, 10s), ""), "modal pressed");
}

/// What the program told, without request answers: for failure messages.
std::string Told(const ProgramRun& program)
{
    std::string told;
    for (const std::string& line : program.HookLines())
        if (line.rfind("r", 0) != 0 && line.rfind("done ", 0) != 0)
            told += line + "\n";
    return told;
}
} // namespace

TEST(AnnotationClicksProgram, DoubleClicksOnTheImageAndOnAPeakLabelTheRunsAnnotations)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    TempFolder home;
    BuildClicksWorkspace(home);
    ASSERT_FALSE(HasFatalFailure());
    ProgramRun program{SPX_PROGRAM, home.Path()};
    // The root panes judge a double click by when the program takes each press.
    ASSERT_TRUE(program.SetLongDoubleClickTime());
    const pid_t pid = program.Start({}, 1);
    ASSERT_GT(pid, 0);
    // A failed step ends the program with the test.
    struct Ending
    {
        pid_t pid;
        ~Ending()
        {
            if (pid > 0)
                (void)ProgramRun::WaitForExit(pid, 0ms);
        }
    } ending{pid};
    ASSERT_NE(program.WaitForLine("ready ", 120s), "") << ReadFile(program.ErrorPath(1));
    // A double click on "M" in the workspace tree opens its sheet.
    const auto itemShown = [](const std::optional<std::vector<std::string>>& answer)
    { return !ScreenRect::After(ProgramRun::Find(answer, "treeitem "), "").IsEmpty(); };
    const ScreenRect item = ScreenRect::After(
        ProgramRun::Find(program.RequestUntil({"treeitem", "Lab", "M"}, itemShown, 60s),
                         "treeitem "),
        "");
    ASSERT_FALSE(item.IsEmpty()) << ReadFile(program.HookPath());
    ASSERT_TRUE(DoubleClickAt(item.x + 4, item.CenterY()));
    ScreenRect box;
    const auto end = std::chrono::steady_clock::now() + 60s;
    do
    {
        box = OnScreen(program, kPeakBox);
        std::this_thread::sleep_for(200ms);
    } while (box.IsEmpty() && std::chrono::steady_clock::now() < end);
    ASSERT_FALSE(box.IsEmpty()) << "the run's pane did not show\n"
                                << ProgramRun::Find(program.Request({"sheets"}, 10s), "sheets");
    ASSERT_TRUE(WaitForPanesRead(program, 60s)) << ReadFile(program.HookPath());
    ASSERT_TRUE(program.Request({"menu", std::to_string(kSelectionModeCommand)}, 10s));

    // Empty image: the category and the label are asked, and a labelled point annotation is
    // made there, selected and drawn.
    const char* create = "Create Annotation by Click";
    ASSERT_TRUE(program.Request({"answer", create, "Comment"}, 5s));
    ASSERT_TRUE(program.Request({"answer", create, "first"}, 5s));
    const ScreenRect empty = OnScreen(program, QRect(10, 10, 10, 10));
    ASSERT_TRUE(DoubleClickAt(empty.CenterX(), empty.CenterY()));
    auto shown = WaitForAnnotations(program, [](const auto& all) { return all.size() == 1; });
    ASSERT_EQ(shown.size(), 1u) << Told(program);
    const int first = shown.begin()->first;
    EXPECT_EQ(shown[first].rect, QRect(10, 10, 10, 10));
    EXPECT_TRUE(shown[first].selected);
    ASSERT_EQ(shown[first].labels.count("Comment"), 1u);
    EXPECT_EQ(shown[first].labels["Comment"].first, "first");
    EXPECT_FALSE(shown[first].labels["Comment"].second.IsEmpty()) << "the label is not drawn";

    // The peak without annotation: a new annotation linked to it, on its point.
    ASSERT_TRUE(program.Request({"answer", create, "Comment"}, 5s));
    ASSERT_TRUE(program.Request({"answer", create, "on peak"}, 5s));
    const ScreenRect centre = OnScreen(program, QRect(kPeak.x, kPeak.y, kPeak.x, kPeak.y));
    ASSERT_TRUE(DoubleClickAt(centre.CenterX(), centre.CenterY()));
    shown = WaitForAnnotations(program, [](const auto& all) { return all.size() == 2; });
    ASSERT_EQ(shown.size(), 2u) << Told(program);
    const int onPeak = shown.rbegin()->first;
    EXPECT_EQ(shown[onPeak].rect, QRect(kPeak.x, kPeak.y, kPeak.x, kPeak.y));
    EXPECT_EQ(shown[onPeak].labels["Comment"].first, "on peak");
    EXPECT_FALSE(shown[first].selected) << "the new annotation is selected alone";

    // The peak again, at the left of its box, away from the annotation's point and label: its
    // one annotation takes a label of a category defined on the way, and none is made.
    const char* add = "Add Label by Click";
    ASSERT_TRUE(program.Request({"answer", add, "Note"}, 5s));
    ASSERT_TRUE(program.Request({"answer", add, "second"}, 5s));
    const ScreenRect edge =
        OnScreen(program, QRect(kPeakBox.left + 1, kPeak.y, kPeakBox.left + 1, kPeak.y));
    const ScreenRect label = shown[onPeak].labels["Comment"].second;
    ASSERT_TRUE(edge.CenterX() < label.x || edge.CenterY() < label.y ||
                edge.CenterY() >= label.y + label.h)
        << "the label covers the left of the peak";
    ASSERT_GT(centre.CenterX() - edge.CenterX(), 4);
    const std::size_t told = program.HookLines().size();
    ASSERT_TRUE(DoubleClickAt(edge.CenterX(), edge.CenterY()));
    // The new name's "Create Category" dialog, confirmed as it opens.
    ASSERT_TRUE(WaitForNewLine(program, told, "modal Create Category")) << Told(program);
    EXPECT_EQ(ProgramRun::Find(program.Request({"modal", "1"}, 10s), ""), "modal pressed");
    const auto labelled = [onPeak](const std::map<int, Shown>& all)
    { return all.count(onPeak) == 1 && all.at(onPeak).labels.count("Note") == 1; };
    shown = WaitForAnnotations(program, labelled);
    ASSERT_EQ(shown.size(), 2u) << Told(program);
    ASSERT_TRUE(labelled(shown)) << Told(program);
    EXPECT_EQ(shown[onPeak].labels["Note"].first, "second");
    EXPECT_EQ(shown[onPeak].labels["Comment"].first, "on peak");
    ASSERT_TRUE(ShootScreen("annotation-clicks-program.png"));

    // Undo takes the added label back, Redo gives it again.
    UndoOrRedo(program, kUndoCommand, "Undo List");
    ASSERT_FALSE(HasFatalFailure());
    shown = WaitForAnnotations(program, [&](const auto& all) { return !labelled(all); });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[onPeak].labels.count("Note"), 0u);
    EXPECT_EQ(shown[onPeak].labels["Comment"].first, "on peak");
    UndoOrRedo(program, kRedoCommand, "Redo List");
    ASSERT_FALSE(HasFatalFailure());
    shown = WaitForAnnotations(program, labelled);
    EXPECT_TRUE(labelled(shown)) << Told(program);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 120s), 0) << ReadFile(program.ErrorPath(1));
    ending.pid = -1;
    // The match set's file of the run holds both annotations, the second linked to the peak.
    const std::string files = CommandOutput("grep -rl 'Value=\"first\"' '" + home.Path() + "'");
    ASSERT_NE(files, "") << "no file holds the annotations";
    const std::string saved = ReadFile(files.substr(0, files.find('\n')));
    std::smatch part;
    ASSERT_TRUE(
        std::regex_search(saved, part, std::regex("&lt;Annotations&gt;([^]*)&lt;/Annotations&gt;")))
        << saved;
    std::string annotations = std::regex_replace(part[1].str(), std::regex("&gt;\\s*"), ">");
    annotations = std::regex_replace(annotations, std::regex("\\s*&lt;"), "<");
    EXPECT_TRUE(std::regex_match(
        annotations,
        std::regex("<Annotation X=\"10\" Y=\"10\" Left=\"10\" Top=\"10\" Right=\"10\" "
                   "Bottom=\"10\"><Label Category=\"Comment\" Value=\"first\"/></Annotation>"
                   "<Annotation X=\"40\" Y=\"24\" Left=\"40\" Top=\"24\" Right=\"40\" "
                   "Bottom=\"24\" Spot_Id=\"[0-9]+\"><Label Category=\"Comment\" "
                   "Value=\"on peak\"/><Label Category=\"Note\" Value=\"second\"/>"
                   "</Annotation>")))
        << annotations;
}
