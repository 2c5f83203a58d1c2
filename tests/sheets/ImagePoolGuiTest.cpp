/*
 * The image pool runs here in a real window: its sheet is restored from saved stacks, and the
 * tests act on it through panes, tree items, dialogs and simulated input. The fixture creates the
 * window, the sheets manager, the workspace and three runs on disk; a test calls Restore first,
 * since the pane lookups need the pool sheet. Work that redraws panes is followed by Settle, which
 * drives the event loop until the frames are in. Outcomes are then read as short texts naming
 * containers and shown panes, as pixels, or as recorded messages.
 */
#include "sheets/ImagePool.h"

#include "base/NTaskDialogPresenter.h"
#include "display/GelPane.h"
#include "display/RefreshMSImageManager.h"
#include "display/SelectionBox.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "native/XRootPane.h"
#include "project/ImportFileManager.h"
#include "project/NWorkspace.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePoolItems.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"
#include "ui/QTreeCtrl.h"
#include "ui/QWindow.h"
#include "view/DisplayPalettes.h"

#include "DialogSteps.h"
#include "FakeTreePeer.h"
#include "GelWorld.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "MessageRecorder.h"
#include "PoolFixtures.h"
#include "RunXmllint.h"
#include "TestOutput.h"
#include "WindowShot.h"
#include "WorkspaceFixture.h"

#include "FakePopUpMenu.h"

#include <gtest/gtest.h>
#include <wx/treectrl.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// The image pool in a window under Xvfb: the pool sheet restored from saved stacks ("Files" and
// a group) and laid out by the window, the crop of its panes' selection boxes into the pool, and
// the rename and match-set name dialogs.
namespace
{
using pool_test::kHeight;
using pool_test::kWidth;
using pool_test::PixelsOf;

using pool_test::Shown;

/// A workspace whose pool holds "single" in "Files" and "g1", "g2" in "Group", each a saved
/// MS-Run in the imported-files folder; a window holding the sheets manager.
class ImagePoolGuiTest : public ::testing::Test
{
protected:
    ImagePoolGuiTest()
    {
        // The program's palettes and colours, as the application sets them at start.
        BuildPalettes();
        BuildColourTable();
        GelPane::InstallFactory();
        window = new QWindow(QWindowResource(10037), QApplication::Get(), nullptr, false);
        window->SetSize(QPoint(660, 420));
        manager = new SheetsManager(*window, QPoint(0, 0), QPoint(640, 400)); // the window's
        window->Show();
        EXPECT_TRUE(w.workspace.CreateNew(PathOf(WorkspaceFile()), NStr("W")));
        // The folder has to exist before PoolRuns is given it for the runs' files.
        std::filesystem::create_directories(Imported());
        runs = std::make_unique<pool_test::PoolRuns>(Imported());
    }
    ~ImagePoolGuiTest() override
    {
        // Callbacks that are already queued run while the window and its panes still exist. After
        // the delete, the loop turns briefly so that pending native events are handled, and a
        // second pass runs what the teardown queued.
        RunDelayedCallbacks();
        delete window; // with the sheets manager
        RunLoopFor(50ms);
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
        ReleasePalettesAndColours();
    }

    [[nodiscard]] std::string WorkspaceFile() const { return w.ProjectsFolder() + "/W.mws"; }
    [[nodiscard]] std::string Imported() const { return w.temp / "Imported"; }
    [[nodiscard]] std::string File(const std::string& name) const
    {
        return Imported() + "/" + name + ".ims";
    }
    [[nodiscard]] ImportFileManager& List() { return w.workspace.GetImportFileManager(); }

    /// The pool sheet restored from the saved stacks "Files" (single) and "Group" (g1, g2),
    /// with every pane's frame installed.
    Sheet* Restore()
    {
        Sheet::StackData files(NStr("Files"), GlobalID());
        files.AddGel(runs->ids["single"], GlobalID(), GlobalID());
        Sheet::StackData group(NStr("Group"), GlobalID());
        group.AddGel(runs->ids["g1"], GlobalID(), GlobalID());
        group.AddGel(runs->ids["g2"], GlobalID(), GlobalID());
        // The array holds the addresses of two objects local to this function, so the stack data
        // is valid just until Restore returns.
        NDynamicArray<Sheet::StackData*> stacks;
        (void)stacks.Add(&files);
        (void)stacks.Add(&group);
        Sheet* sheet = RestoreImagePool(stacks);
        EXPECT_NE(sheet, nullptr);
        EXPECT_TRUE(Settle());
        return sheet;
    }

    /// Until every pool pane shows its frame.
    bool Settle()
    {
        // Each turn runs the queued callbacks and installs finished frames itself, then looks at
        // every pane. A pane counts as settled when it has an image, no frame pending and an idle
        // state. Without a pool sheet the wait goes on until it gives up, and the result tells the
        // caller which way it ended.
        return RunLoopUntil(
            [&]
            {
                RunDelayedCallbacks();
                RefreshMSImageManager::Get().InstallFinishedFrames();
                Sheet* sheet = GetImagePoolSheet();
                if (sheet == nullptr)
                    return false;
                NDynamicArray<GelPane*> panes;
                sheet->GetAllPanes(panes);
                for (GelPane* pane : panes)
                    if (pane->GetDisplayImage() == nullptr || pane->HasPendingFrame() ||
                        pane->GetState() != GelPaneMS::kIdle)
                        return false;
                return true;
            });
    }

    std::string Containers() { return pool_test::Containers(List()); }

    /// The pool pane of the file name.
    GelPane* Pane(const std::string& name)
    {
        // Looked up by file path on every call, so a pane that was replaced after a crop is found
        // again. The pool sheet must exist; callers that doubt the pane check for null.
        return GetImagePoolSheet()->FindPaneOfFile(PathOf(File(name)));
    }

    /// The panes of the files named, in that order.
    NDynamicArray<GelPane*> Panes(const std::vector<std::string>& names)
    {
        NDynamicArray<GelPane*> panes;
        for (const std::string& name : names)
            (void)panes.Add(Pane(name));
        return panes;
    }

    // The pixels the root pane has drawn, in the manager's coordinates. The cast relies on the
    // manager's peer being an XRootPane, as it is in this windowed fixture.
    [[nodiscard]] const XPixelBuffer& Buffer() const
    {
        return static_cast<XRootPane*>(manager->GetPeer())->GetBuffer();
    }

    // Declared first, so the application exists before the other members and before the window
    // made in the constructor's body, and is destroyed after them.
    ShownApplication shown;
    TestCommandHost commands;
    WorkspaceFixture w;
    MessageRecorder messages;
    QWindow* window;
    // Not deleted by the fixture: it goes with the window.
    SheetsManager* manager;
    std::unique_ptr<pool_test::PoolRuns> runs;
};
} // namespace

TEST_F(ImagePoolGuiTest, TheRestoredPoolSheetShowsEachStacksRuns)
{
    Restore();
    // The group comes before "Files" although Restore hands over "Files" first, so the shown order
    // is not the saved order.
    EXPECT_EQ(Shown(), "Group/g1 Group/g2 Files/single");
    EXPECT_EQ(manager->GetCurrentSheet(), GetImagePoolSheet());
    RunLoopFor(200ms);
    // Forces the outstanding paint now, so that the screenshot holds the finished sheet.
    static_cast<XRootPane*>(manager->GetPeer())->GetWindow()->Update();
    EXPECT_TRUE(SaveClientShot(*window, OutputFolder() / "image-pool-sheet.png"));

    // Each pane shows its random run: many greys inside its rectangle in the window.
    for (const char* name : {"single", "g1", "g2"})
    {
        GelPane* pane = Pane(name);
        ASSERT_NE(pane, nullptr) << name;
        EXPECT_EQ(pane->GetExtractionRect(), QRect(0, 0, kWidth - 1, kHeight - 1))
            << name << ": the whole run fits its cell";
        // Clipped to the manager's bounds so that the reads from the buffer below stay inside it.
        const QRect shown = pane->GetRectIn(manager).Intersected(manager->GetLocalBounds());
        ASSERT_FALSE(shown.IsEmpty()) << name;
        std::set<std::uint32_t> colours;
        for (int y = shown.top; y <= shown.bottom; ++y)
            for (int x = shown.left; x <= shown.right; ++x)
                colours.insert(Buffer().Get(x, y));
        // A cell showing just a background and a frame would have a handful of colours; random
        // pixels give many more.
        EXPECT_GE(colours.size(), 20u) << name;
    }
}

TEST_F(ImagePoolGuiTest, CropsWhatTheGroupsAllowIntoThePool)
{
    Restore();
    // Both corners are included: x 4 to 15 and y 3 to 10 make 12 x 8 pixels. The other box is 8 x
    // 8.
    const QRect box(4, 3, 15, 10);
    const QRect other(2, 2, 9, 9);
    const auto setBox = [&](const std::string& name, const QRect& rect)
    {
        Pane(name)->SetSelectionBox(rect, kUnsetPoint);
        // A failed ASSERT inside the lambda leaves the lambda alone; the test itself carries on.
        ASSERT_TRUE(Pane(name)->HasSelectionBox()) << name << ": the laid-out pane keeps it";
        EXPECT_EQ(Pane(name)->GetSelectionBox().GetRect(), rect);
    };
    auto* pool = static_cast<ImagePoolSheet*>(GetImagePoolSheet());
    const pool_test::CountingSave saves;
    const std::string before = "Files[single] Group[g1 g2]";
    ASSERT_EQ(Containers(), before);
    setBox("single", box);
    setBox("g1", box);
    setBox("g2", other);

    // Closing the question is no answer: nothing is cropped, in place least of all.
    messages.Answer(NTaskDialogPresenter::kClosed);
    pool->CropMSRuns(Panes({"single"}));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Crop MS-Runs");
    EXPECT_EQ(messages.Messages()[0].text, "Do you want to create new images ?");
    EXPECT_EQ(Containers(), before);
    // The file is compared with the pixels kept in memory when the runs were made, so a crop in
    // place would show here.
    EXPECT_EQ(PixelsOf(File("single")), runs->sources["single"]);
    EXPECT_TRUE(Pane("single")->HasSelectionBox());

    // A group with two boxes is refused; listing both of its panes asks once.
    messages.Answer(NTaskDialogPresenter::kFirstButton); // new images
    pool->CropMSRuns(Panes({"g1", "g2"}));
    // The recorder keeps adding up: one question from before, then this question and one refusal.
    // A refusal for each listed pane would make four.
    ASSERT_EQ(messages.Messages().size(), 3u);
    EXPECT_EQ(messages.Messages()[2].title, "Crop MS-Runs");
    EXPECT_EQ(messages.Messages()[2].text,
              "Various crop boxes are defined on 'Group' images. Crop can not be performed.");
    EXPECT_EQ(messages.Messages()[2].detail, "");
    EXPECT_EQ(Containers(), before);
    EXPECT_EQ(pool_test::CountingSave::Saves(), 0) << "nothing was cropped";

    // One box over the group: new images in a container named after it, the sources stay.
    setBox("g2", box);
    messages.Answer(NTaskDialogPresenter::kFirstButton);
    pool->CropMSRuns(Panes({"g2", "g1", "single"}));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(messages.Messages().size(), 4u) << messages.Messages().back().text;
    const std::string cropped = Containers();
    // The panes were listed as g2, g1, single, yet the new container holds g1 before g2. A run
    // from a group goes to a new container with "_1" added to the name, whereas the copy of a run
    // in "Files" joins "Files" itself.
    EXPECT_EQ(cropped, "Files[single single(1)] Group[g1 g2] Group_1[g1(1) g2(1)]");
    for (const char* name : {"single", "g1", "g2"})
    {
        const pool_test::Image& source = runs->sources[name];
        EXPECT_EQ(PixelsOf(File(name)), source) << name << " stays as it was";
        // The "(1)" file must equal the box cut out of the source held in memory.
        EXPECT_EQ(PixelsOf(Imported() + "/" + name + "(1).ims"),
                  msimage_test::Crop(source, box.left, box.top, box.right, box.bottom))
            << name;
    }
    EXPECT_EQ(Shown(), "Group/g1 Group/g2 Files/single Files/single(1) Group_1/g1(1) "
                       "Group_1/g2(1)");
    EXPECT_EQ(pool_test::CountingSave::Saves(), 1) << "the new runs are saved in the workspace at once";

    // "No" crops in place: the file itself becomes its box, shown again in its stack.
    setBox("single", other);
    // The button after the first one is "No".
    messages.Answer(NTaskDialogPresenter::kFirstButton + 1);
    pool->CropMSRuns(Panes({"single"}));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Containers(), cropped);
    // The box covers 2 to 9 on both axes, so the file shrinks to 8 x 8. The expected pixels come
    // from the copy in memory, because the file no longer holds the whole run.
    EXPECT_EQ(PixelsOf(File("single")), msimage_test::Crop(runs->sources["single"], other.left,
                                                             other.top, other.right,
                                                             other.bottom));
    // The pane is fetched again after the crop: the path is unchanged, but the box that described
    // the old image must be gone.
    ASSERT_NE(Pane("single"), nullptr);
    EXPECT_FALSE(Pane("single")->HasSelectionBox());
    EXPECT_EQ(pool_test::CountingSave::Saves(), 1) << "an in-place crop lists nothing new";

    // The saved workspace lists the new container and its files as new entries.
    const std::string path = WorkspaceFile();
    ASSERT_TRUE(w.workspace.Save());
    EXPECT_EQ(RunXmllintXPath(path, "count(//Imported_Files/File[@Name='Group_1']/Path)"), "2");
    // XPath counts from 1, so Path[1] is the first file of the container.
    EXPECT_EQ(RunXmllintXPath(path, "string(//Imported_Files/File[@Name='Group_1']/Path[1])"),
              Imported() + "/g1(1).ims");
    EXPECT_EQ(RunXmllintXPath(
                  path, "count(//Imported_Files/File[@Name='Group_1']/Path[@Status='8'])"),
              "2");
}

TEST_F(ImagePoolGuiTest, ADigeGroupTakesOnlyAFreeNameAndItsStackFollows)
{
    Restore();
    // Declared before the tree, which works with it, and still alive when the tree is deleted at
    // the end of the test.
    QControlsSupervisor supervisor;
    auto* tree = new QTreeCtrl(new FakeTreePeer, &supervisor, 1600);
    auto* root = new QImagePoolRootItem(tree, nullptr);
    FileContainer* group = List().FindContainer(NStr("Group"));
    ASSERT_NE(group, nullptr);
    auto* item = new QDigePoolItem(root, group);

    NString caption;
    // Builds one dialog step: it reads the prompt into caption, types the text and presses button
    // 1. The step keeps a reference to caption, which therefore has to outlive the steps that use
    // it.
    const auto answer = [&](const char* text)
    {
        return [&caption, text](QDialog& dialog)
        {
            dialog.GetStaticText(1200)->GetText(caption);
            TextOf(dialog, 1300)->SetValue(text);
            dialog.GetPushText(1)->Click();
        };
    };
    {
        // Its own name in another case, then another group's, then a free one.
        DialogSteps steps({answer("GROUP"), answer("files"), answer("Pairs")});
        // A single call goes through three dialogs. The first two names are refused with a message
        // each and the question is asked again; "Pairs" ends it.
        EXPECT_TRUE(item->Rename());
        EXPECT_FALSE(steps.HadToCancel());
    }
    EXPECT_EQ(Text(caption), "DIGE Name:");
    // Two refusals: "GROUP" collides with the group's own name and "files" with "Files", so names
    // are compared without regard to case, and the group itself is not exempt.
    ASSERT_EQ(messages.Messages().size(), 2u);
    for (const auto& told : messages.Messages())
    {
        EXPECT_EQ(told.title, "Rename DIGE");
        EXPECT_EQ(told.text, "Error while renaming DIGE. This name is already used.");
    }
    NString label;
    item->GetText(label);
    EXPECT_EQ(Text(label), "Pairs");
    EXPECT_EQ(Containers(), "Files[single] Pairs[g1 g2]");
    // The stack on the sheet took the new name along with the container, and its panes stayed
    // open.
    EXPECT_EQ(Shown(), "Pairs/g1 Pairs/g2 Files/single");

    // Cancelling keeps the name.
    {
        // Button 2 cancels, and Rename reports that nothing was renamed.
        DialogSteps steps({[](QDialog& dialog) { dialog.GetPushText(2)->Click(); }});
        EXPECT_FALSE(item->Rename());
    }
    EXPECT_EQ(Containers(), "Files[single] Pairs[g1 g2]");
    delete tree;
}

TEST_F(ImagePoolGuiTest, AMatchSetNameKeepsTheNameRule)
{
    struct Case
    {
        const char* typed; // null: cancelled
        bool accepted;
        const char* name;
        const char* told;
    };
    // Blanks around an accepted name are trimmed: "  New set " becomes "New set". On a refusal or
    // a cancel the caller's name stays "start".
    const Case cases[] = {
        {"  New set ", true, "New set", nullptr},
        {"a:b", false, "start",
         "The MatchSet name cannot contain any of the following characters:\n\\/:*?\"<>|"},
        {nullptr, false, "start", nullptr},
    };
    for (const Case& c : cases)
    {
        // Messages from earlier cases remain in the recorder, so each case counts from here.
        const std::size_t before = messages.Messages().size();
        NString title;
        DialogSteps steps({[&](QDialog& dialog)
                           {
                               dialog.GetTitle(title);
                               if (c.typed == nullptr)
                               {
                                   dialog.GetPushText(2)->Click();
                                   return;
                               }
                               TextOf(dialog, 1300)->SetValue(c.typed);
                               dialog.GetPushText(1)->Click();
                           }});
        NString name("start");
        EXPECT_EQ(AskMatchSetName(nullptr, NStr("P1"), name), c.accepted) << c.name;
        EXPECT_EQ(Text(name), c.name);
        EXPECT_EQ(Text(title), "Create MatchSet in 'P1'");
        // A refused name ends the call after its message; unlike the group rename, the dialog does
        // not come back.
        EXPECT_EQ(steps.GetDone(), 1u) << "asked once";
        if (c.told == nullptr)
        {
            EXPECT_EQ(messages.Messages().size(), before);
            continue;
        }
        ASSERT_EQ(messages.Messages().size(), before + 1);
        EXPECT_EQ(messages.Messages().back().title, "Create MatchSet in 'P1'");
        EXPECT_EQ(messages.Messages().back().text, c.told);
    }
}

TEST_F(ImagePoolGuiTest, TheWheelZoomsAGroupTogetherAndAFilesPaneAlone)
{
    Restore();
    wxWindow* panel = static_cast<XRootPane*>(manager->GetPeer())->GetWindow();
    // A wheel turn at a point of the window, as the toolkit sends it.
    const auto wheel = [&](const QPoint& at, int notches)
    {
        // The event is filled in by hand and handed straight to the panel, so its handlers have
        // run when the lambda returns. One notch is a rotation of one full wheel delta, and a
        // negative count turns the other way.
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_x = at.x;
        event.m_y = at.y;
        event.m_wheelRotation = notches * QRootPane::kWheelDelta;
        event.m_wheelDelta = QRootPane::kWheelDelta;
        event.m_linesPerAction = 3;
        event.SetEventObject(panel);
        (void)panel->ProcessWindowEvent(event);
    };
    struct View
    {
        ZoomScale zoom;
        QPoint offset;
        bool operator==(const View& other) const
        {
            return zoom == other.zoom && offset == other.offset;
        }
    };
    const auto view = [&](const char* name)
    { return View{Pane(name)->GetPaneZoom(), Pane(name)->GetOffset()}; };
    // Takes a point of the manager to the pane and on to the image pixel lying under it at the
    // current zoom and offset.
    const auto imageAt = [&](const char* name, const QPoint& at)
    { return Pane(name)->ViewToModelPoint(manager->MapPointTo(at, Pane(name))); };

    const View g1 = view("g1");
    const View single = view("single");
    // The later check that g2 follows g1 compares whole views, so both have to start out equal.
    ASSERT_EQ(view("g2"), g1) << "cells of one size show their runs alike";
    // Away from the centre on purpose: a zoom about the middle of the cell would move the pixel
    // under this point, and the check on the pointer would notice.
    const QPoint at = Pane("g1")->GetParentView()->GetRectIn(manager).GetCenter() + QPoint(37, 9);
    const QPoint image = imageAt("g1", at);
    wheel(at, 1);
    ASSERT_TRUE(Settle());
    const View zoomed = view("g1");
    // One notch forward doubles the zoom on both axes; one notch back halves it, as the pane of
    // "Files" shows below.
    EXPECT_EQ(zoomed.zoom, (ZoomScale{g1.zoom.x * 2, g1.zoom.y * 2}));
    EXPECT_EQ(imageAt("g1", at), image) << "the point under the pointer stays";
    EXPECT_EQ(view("g2"), zoomed) << "the group's other pane follows";
    EXPECT_EQ(view("single"), single);

    // A pane of "Files" zooms alone.
    const QPoint inFiles = Pane("single")->GetParentView()->GetRectIn(manager).GetCenter();
    const QPoint fileImage = imageAt("single", inFiles);
    wheel(inFiles, -1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view("single").zoom, (ZoomScale{single.zoom.x / 2, single.zoom.y / 2}));
    EXPECT_EQ(imageAt("single", inFiles), fileImage);
    // The group must keep the view from its own wheel turn, not return to the first one.
    EXPECT_EQ(view("g1"), zoomed);
    EXPECT_EQ(view("g2"), zoomed);
    EXPECT_TRUE(SaveClientShot(*window, OutputFolder() / "image-pool-sheet-zoomed.png"));
}

namespace
{
/// The native tree item labelled text, searched depth first below item.
wxTreeItemId FindLabel(wxTreeCtrl& tree, const wxTreeItemId& item, const wxString& text)
{
    // Each level of the recursion needs a cookie of its own, or the search below a child would
    // disturb the walk over its siblings.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie))
    {
        if (tree.GetItemText(child) == text)
            return child;
        if (const wxTreeItemId found = FindLabel(tree, child, text); found.IsOk())
            return found;
    }
    // A default item is not Ok, which is how callers learn that the label was not found.
    return {};
}

/// Answers every pop-up menu with a set entry and keeps the texts of the last one tracked.
class AnsweringMenus : public PopUpMenu::Factory
{
public:
    // A menu that writes its entries into the factory's list when it is tracked, then lets the
    // fake give the set answer. It holds a reference to that list, so the factory must outlive it.
    class Native : public FakeNativeMenu
    {
    public:
        Native(int answer, std::vector<std::string>& texts)
            : FakeNativeMenu(answer), m_texts(texts)
        {
        }
        int Track(const QPoint& point, bool bottomAligned) override
        {
            // Cleared first, so the list describes one menu and does not grow over several.
            m_texts.clear();
            for (const Entry& entry : entries)
                m_texts.push_back(entry.text);
            return FakeNativeMenu::Track(point, bottomAligned);
        }

    private:
        std::vector<std::string>& m_texts;
    };

    explicit AnsweringMenus(int answer) : m_answer(answer), m_previous(PopUpMenu::Install(this)) {}
    ~AnsweringMenus() override { PopUpMenu::Install(m_previous); }
    AnsweringMenus(const AnsweringMenus&) = delete;
    AnsweringMenus& operator=(const AnsweringMenus&) = delete;

    std::unique_ptr<PopUpMenu::Native> Create() override
    {
        // Counted when the native menu is created, which is before Track has filled texts. Whoever
        // waits on this count should let the loop run on before reading them.
        ++tracked;
        return std::make_unique<Native>(m_answer, texts);
    }
    bool LoadMenu(int, Menu&) override { return false; }

    std::vector<std::string> texts;
    int tracked = 0;

private:
    int m_answer;
    PopUpMenu::Factory* m_previous;
};

// Searches the window itself and then its descendants, depth first; null means there is no tree
// control among them.
wxTreeCtrl* NativeTree(wxWindow& window)
{
    if (auto* tree = dynamic_cast<wxTreeCtrl*>(&window))
        return tree;
    for (wxWindow* child : window.GetChildren())
        if (wxTreeCtrl* tree = NativeTree(*child))
            return tree;
    return nullptr;
}
} // namespace

TEST_F(ImagePoolGuiTest, TheBranchsMenuOnARightPressHidesTheSelectedGroupsPanes)
{
    Restore();
    // The workspace window's resource gives the tree; the pool's branch is all it holds here.
    auto* treeWindow = new QWindow(QWindowResource(10139), QApplication::Get(), nullptr, false);
    treeWindow->SetSize(QPoint(260, 220));
    QTreeCtrl* tree = treeWindow->GetTreeCtrl(1072);
    ASSERT_NE(tree, nullptr);
    tree->SetMultipleSelection(true);
    for (int i = 0; i < 50; ++i)
        (void)tree->AddImage(500 + i);
    auto* root = new QImagePoolRootItem(tree, nullptr);
    // The branch and then its children are opened so that the group has a visible row, which the
    // bounding rectangle and the click below depend on.
    root->Expand();
    QTreeItemArray children;
    root->GetChildren(children, 0, 0);
    for (QTreeItem* child : children)
        child->Expand();
    treeWindow->Show();
    RunLoopFor(200ms);
    EXPECT_TRUE(SaveClientShot(*treeWindow, OutputFolder() / "image-pool-branch.png"));

    wxTreeCtrl* native = NativeTree(*PeerOf(*treeWindow).GetTopLevel());
    ASSERT_NE(native, nullptr);
    const wxTreeItemId group = FindLabel(*native, native->GetRootItem(), "Group");
    ASSERT_TRUE(group.IsOk());
    native->SelectItem(group);
    wxRect rect;
    // The last argument asks for the label's rectangle alone. The call fails for an item that is
    // not visible, hence the assertion.
    ASSERT_TRUE(native->GetBoundingRect(group, rect, true));
    // In place before the click, so that the right press meets this factory and no real menu waits
    // for input.
    AnsweringMenus menus(ImagePoolSheetMenu::kHide);
    wxUIActionSimulator input;
    // The simulator works in screen coordinates. The point lies 4 pixels into the label and
    // halfway down its row.
    const wxPoint point = native->ClientToScreen(wxPoint(rect.x + 4, rect.y + rect.height / 2));
    input.MouseMove(point);
    RunLoopFor(100ms);
    input.MouseClick(wxMOUSE_BTN_RIGHT);
    // Simulated input arrives as events of the window system some time after the call, so the test
    // waits for the menu instead of expecting it at once.
    ASSERT_TRUE(RunLoopUntil([&] { return menus.tracked > 0; })) << "no menu opened";
    RunLoopFor(100ms);

    EXPECT_EQ(menus.texts,
              (std::vector<std::string>{"Display selection", "Hide selection", "Remove selection",
                                        "", "Display", "Hide", "Remove", "", "Properties"}));
    // Hiding takes the panes off the sheet; the check after this one shows that the pool's
    // containers are untouched.
    EXPECT_EQ(Shown(), "Files/single") << "the group's panes closed";
    EXPECT_EQ(pool_test::Containers(List()), "Files[single] Group[g1 g2]")
        << "its files stay in the pool";
    delete treeWindow;
}
