#include "annotation/SheetBookmarks.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationUndo.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "command/NCmd.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "msrun/GelAnnotationText.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/QCommander.h"
#include "ui/QDelayedCallbackManager.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "GelWorld.h"
#include "MSImageReference.h"
#include "MessageRecorder.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Sheet bookmarks: named views of a sheet's MS-Runs kept as "Bookmark" annotations of each
// MS-Run, offered in every sheet showing one of them, undone with the annotations, loaded with
// one move-and-zoom record per pane.
namespace
{
std::string S(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

std::vector<std::string> Texts(const NStringArray& texts)
{
    std::vector<std::string> out;
    for (int i = 0; i < texts.GetCount(); ++i)
        out.push_back(S(*texts[i]));
    return out;
}

std::string Rect(const QRect& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

/// The sheets' half of the command host: the undo lists of a sheet's panes and MS-Runs.
class SheetHost : public SheetsCommandHost
{
public:
    SheetHost() : m_previous(Install(this)) {}
    SheetHost(const SheetHost&) = delete;
    SheetHost& operator=(const SheetHost&) = delete;
    ~SheetHost() override { (void)Install(m_previous); }
    int GetApplicationMode() override { return 0; }

private:
    CommandHost* m_previous;
};

/// Where the centre of image point stands in the pane's clipping view, from its zoom and
/// offset.
QPoint ViewPointOf(const GelPane& pane, const QPoint& point)
{
    const ZoomScale& zoom = pane.GetPaneZoom();
    return QPoint(int(pane.GetOffset().x + (point.x + 0.5) * zoom.x),
                  int(pane.GetOffset().y + (point.y + 0.5) * zoom.y));
}

/// The same, from the centre of the clipping view.
QPoint FromCentre(const GelPane& pane, const QPoint& point)
{
    const QPoint at = ViewPointOf(pane, point);
    const QPoint centre = pane.GetParentView()->GetLocalBounds().GetCenter();
    return QPoint(at.x - centre.x, at.y - centre.y);
}

/// A command of the given kind for the undo records.
class BookmarkCmd : public NCmd
{
public:
    BookmarkCmd(const char* name, int kind) : NCmd(NStr(name), kind, 32, 14, -1, -1, false) {}
    int GetId() const override { return -1; }
    bool Execute(CommandContext&) override { return true; }
};

/// Answers the bookmark dialogs from queues and keeps what each offered; an empty queue
/// cancels.
class ScriptedDialogs : public BookmarkDialogs
{
public:
    ScriptedDialogs() : m_previous(Install(this)) {}
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
    ~ScriptedDialogs() override { (void)Install(m_previous); }

    bool AskName(const NBaseString& title, const NBaseString& message, const NStringArray& names,
                 const NBaseString& proposed, NString& out) override
    {
        asked.push_back(S(title) + " | " + S(message) + " | " + S(proposed));
        offered = Texts(names);
        if (typed.empty())
            return false;
        out = NStr(typed.front().c_str());
        typed.pop_front();
        return true;
    }
    bool ChooseSeveral(const NBaseString& title, const NBaseString& message,
                       const NStringArray& texts, std::vector<int>& out) override
    {
        asked.push_back(S(title) + " | " + S(message));
        offered = Texts(texts);
        if (rows.empty())
            return false;
        out = rows.front();
        rows.pop_front();
        return true;
    }
    bool ChooseOne(const NBaseString& title, const NBaseString& message, const NStringArray& texts,
                   int& out) override
    {
        asked.push_back(S(title) + " | " + S(message));
        offered = Texts(texts);
        if (rows.empty())
            return false;
        out = rows.front().front();
        rows.pop_front();
        return true;
    }

    std::deque<std::string> typed;
    std::deque<std::vector<int>> rows;
    std::vector<std::string> asked;
    std::vector<std::string> offered;

private:
    BookmarkDialogs* m_previous;
};

/// The annotation model over the built-in categories, a visible sheets manager and three
/// 40 x 30 MS-Runs "a", "b" and "c"; sheets are made by the tests.
class SheetBookmarks : public ::testing::Test
{
protected:
    SheetBookmarks()
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        GelPane::InstallFactory();
        manager->SetSize(QPoint(800, 600));
        manager->ChangeState(NVisualObject::kVisibleNotSelected);
        RunDelayedCallbacks();
        for (const char* name : {"a", "b", "c"})
        {
            WriteIms(folder / (std::string(name) + ".ims"), 40, 30);
            // Opened through the file registry, where the undo records find their MS-Run.
            Ptr<Gel> made = OpenRun(folder / (std::string(name) + ".ims"));
            EXPECT_TRUE(made->Save(Gel::kDefaultParts));
            const GelID id = made->GetId();
            made.Release();
            EXPECT_TRUE(OpenGel(id, runs[name])) << name;
        }
    }
    ~SheetBookmarks() override
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        RunDelayedCallbacks();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
        for (auto& [name, run] : runs)
            run.Release();
        DestroyCategoryRegistry();
    }

    /// A raw-data sheet of the named runs in one stack, laid out and shown.
    Sheet* AddSheet(const char* title, const std::vector<const char*>& names)
    {
        Sheet* sheet = manager->CreateSheet(NStr(title), Sheet::kRawDataSheet);
        for (const char* name : names)
            EXPECT_NE(sheet->AddPane(*runs[name], NStr("S"), 0), nullptr);
        sheet->SetGridSize(1, 1);
        EXPECT_TRUE(manager->SetCurrentSheet(sheet));
        Settle(*sheet);
        return sheet;
    }

    /// Layouts done and every pane's frame installed.
    void Settle(Sheet& sheet)
    {
        RunDelayedCallbacks();
        NDynamicArray<GelPane*> panes;
        sheet.GetAllPanes(panes);
        std::vector<GelPaneMS*> loading(panes.begin(), panes.end());
        pump.WaitForWorker(loading);
        pump.Pump();
    }

    GelPane& PaneOf(Sheet& sheet, const char* name)
    {
        GelPane* pane = sheet.FindPaneOfGel(*runs[name]);
        EXPECT_NE(pane, nullptr) << name;
        return *pane;
    }

    /// Shows rect of the pane's image, the view settled.
    void Show(Sheet& sheet, const char* name, const QRect& rect)
    {
        PaneOf(sheet, name).FitRect(rect, false);
        Settle(sheet);
    }

    std::string Bookmark(const char* run, const char* name)
    {
        QRect rect;
        return GetBookmarkRect(*runs[run], NStr(name), rect) ? Rect(rect) : "none";
    }

    /// Runs body as a command of its own batch.
    void Run(void (*body)(NCmd&, Sheet&), NCmd& command, Sheet& sheet)
    {
        NUndoList::OpenBatch();
        body(command, sheet);
        Settle(sheet);
    }

    SheetHost commands;
    FakeRootPanePeerFactory peers;
    IdlePump pump;
    MessageRecorder boxes;
    ScriptedDialogs dialogs;
    TempFolder folder;
    std::unique_ptr<SheetsManager> manager = std::make_unique<SheetsManager>();
    std::map<std::string, Ptr<Gel>> runs;
    BookmarkCmd create{"Create Bookmark", 16};
    BookmarkCmd remove{"Delete Bookmark", 16};
    BookmarkCmd load{"Load Bookmark", 4};
};
} // namespace

// Each pane's view becomes the bookmark of its MS-Run, cut to the image; the next name proposed
// counts the names there are, and the command is undone with the annotations.
TEST_F(SheetBookmarks, CreatingKeepsEachPanesViewCutToItsImage)
{
    Sheet* sheet = AddSheet("One", {"a", "b"});
    Show(*sheet, "a", QRect(5, 4, 24, 18));
    // Larger than the image on every side.
    Show(*sheet, "b", QRect(-10, -8, 49, 37));
    dialogs.typed = {"Start"};
    Run(CreateBookmark, create, *sheet);
    EXPECT_EQ(dialogs.asked,
              std::vector<std::string>{"Create Bookmark | Enter the Bookmark name. | Bookmark 1"});
    EXPECT_TRUE(dialogs.offered.empty());
    EXPECT_EQ(Bookmark("a", "start"), "(5,4,24,18)");
    EXPECT_EQ(Bookmark("b", "Start"), "(0,0,39,29)");
    EXPECT_EQ(Bookmark("c", "Start"), "none");

    dialogs.typed = {"Second"};
    Run(CreateBookmark, create, *sheet);
    dialogs.typed = {};
    dialogs.asked.clear();
    Run(CreateBookmark, create, *sheet);
    EXPECT_EQ(dialogs.asked,
              std::vector<std::string>{"Create Bookmark | Enter the Bookmark name. | Bookmark 3"});
    EXPECT_EQ(dialogs.offered, (std::vector<std::string>{"Start", "Second"}));
    EXPECT_TRUE(boxes.Messages().empty());

    // One undo takes the second bookmark off both runs.
    (void)UndoRedo(sheet, true, -1);
    NStringArray names;
    CollectBookmarkNames([&] {
        NDynamicArray<Gel*> gels;
        sheet->GetAllGels(gels);
        return gels;
    }(), names);
    EXPECT_EQ(Texts(names), std::vector<std::string>{"Start"});
    (void)UndoRedo(sheet, false, -1);
    EXPECT_EQ(Bookmark("b", "second"), "(0,0,39,29)");
}

// An existing name (in any case) is replaced only after "Yes"; "No" changes nothing. A run
// holds one bookmark of a name.
TEST_F(SheetBookmarks, AnExistingNameIsReplacedOnlyAfterTheQuestion)
{
    Sheet* sheet = AddSheet("One", {"a"});
    Show(*sheet, "a", QRect(2, 2, 11, 11));
    dialogs.typed = {"View"};
    Run(CreateBookmark, create, *sheet);
    Show(*sheet, "a", QRect(20, 10, 29, 19));

    // Typed names are trimmed before they are compared.
    const struct
    {
        const char* name;
        int answer;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"No", NTaskDialogPresenter::kFirstButton + 1, "VIEW", "(2,2,11,11)"},
        {"Yes", NTaskDialogPresenter::kFirstButton, "  VIEW ", "(20,10,29,19)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::size_t before = boxes.Messages().size();
        boxes.Answer(c.answer);
        dialogs.typed = {c.typed};
        Run(CreateBookmark, create, *sheet);
        ASSERT_EQ(boxes.Messages().size(), before + 1);
        const MessageRecorder::Message& question = boxes.Messages().back();
        EXPECT_EQ(question.title, "Create Bookmark");
        EXPECT_EQ(question.text, "Do you want to replace the existing bookmark?");
        EXPECT_EQ(question.detail, "A bookmark with the same name already exists.");
        EXPECT_EQ(question.buttons, (std::vector<std::string>{"Yes", "No"}));
        EXPECT_EQ(Bookmark("a", "view"), c.kept);
    }
    // One annotation carries the name.
    NStringArray names;
    ListBookmarks(*runs["a"], names);
    EXPECT_EQ(Texts(names), std::vector<std::string>{"VIEW"});
    EXPECT_EQ(runs["a"]->GetAnnotationManager()->GetContainer().GetCount(), 1);
}

// A bookmark made on one sheet is offered in another showing one of its runs, after the other
// sheets; loading it moves the runs that carry it and brings the others to the guide pane's
// centre; one move-and-zoom undo takes the whole load back.
TEST_F(SheetBookmarks, ABookmarkOfOneSheetLoadsInAnotherAndIsUndoneInOneStep)
{
    Sheet* one = AddSheet("One", {"a", "b"});
    Show(*one, "b", QRect(10, 6, 19, 15));
    dialogs.typed = {"Spot"};
    Run(CreateBookmark, create, *one);

    Sheet* two = AddSheet("Two", {"b", "c"});
    GelPane& b = PaneOf(*two, "b");
    GelPane& c = PaneOf(*two, "c");
    const ZoomScale zoomB = b.GetPaneZoom();
    const QPoint offsetB = b.GetOffset();
    const ZoomScale zoomC = c.GetPaneZoom();
    const QPoint offsetC = c.GetOffset();
    dialogs.asked.clear();
    dialogs.rows = {{1}};
    Run(LoadBookmark, load, *two);
    EXPECT_EQ(dialogs.asked,
              std::vector<std::string>{"Load Bookmark | Please select a bookmark to load."});
    EXPECT_EQ(dialogs.offered, (std::vector<std::string>{"Sheet One", "Spot"}));
    EXPECT_EQ(Bookmark("c", "Spot"), "none");
    // b shows the stored region; c, which has no such bookmark, shows b's centre (15, 11)
    // where b shows it.
    const int width = b.GetParentView()->GetLocalBounds().GetSize().x;
    EXPECT_NEAR(b.GetPaneZoom().x, width / 10.0, 0.01);
    EXPECT_NEAR(b.GetOffset().x, -10.0 * width / 10.0, 1.0);
    const QPoint atB = ViewPointOf(b, QPoint(15, 11));
    const QPoint atC = ViewPointOf(c, QPoint(15, 11));
    EXPECT_NEAR(atC.x, atB.x, 1);
    EXPECT_NEAR(atC.y, atB.y, 1);

    (void)UndoRedo(two, true, 4);
    Settle(*two);
    EXPECT_EQ(b.GetPaneZoom(), zoomB);
    EXPECT_EQ(b.GetOffset(), offsetB);
    EXPECT_EQ(c.GetPaneZoom(), zoomC);
    EXPECT_EQ(c.GetOffset(), offsetC);
}

// "Sheet One" gives each pane of a run shown there that pane's zoom and centre; a run the
// other sheet does not show follows the guide pane.
TEST_F(SheetBookmarks, AnotherSheetsViewIsCopiedPaneByPane)
{
    Sheet* one = AddSheet("One", {"a", "b"});
    Show(*one, "a", QRect(4, 3, 13, 12));
    Show(*one, "b", QRect(22, 14, 37, 29));
    GelPane& a1 = PaneOf(*one, "a");
    GelPane& b1 = PaneOf(*one, "b");
    Sheet* two = AddSheet("Two", {"c", "a", "b"});
    dialogs.rows = {{0}};
    Run(LoadBookmark, load, *two);
    EXPECT_EQ(dialogs.offered, std::vector<std::string>{"Sheet One"});
    GelPane& a2 = PaneOf(*two, "a");
    GelPane& b2 = PaneOf(*two, "b");
    GelPane& c2 = PaneOf(*two, "c");
    EXPECT_EQ(a2.GetPaneZoom(), a1.GetPaneZoom());
    EXPECT_EQ(b2.GetPaneZoom(), b1.GetPaneZoom());
    // The centres of the regions shown in "One": (9, 8) and (30, 22).
    const QPoint centreA(9, 8);
    const QPoint centreB(30, 22);
    const auto near = [](const QPoint& p, const QPoint& q)
    { return std::abs(p.x - q.x) <= 1 && std::abs(p.y - q.y) <= 1; };
    EXPECT_TRUE(near(FromCentre(a2, centreA), FromCentre(a1, centreA)));
    EXPECT_TRUE(near(FromCentre(b2, centreB), FromCentre(b1, centreB)));
    // The guide is the first pane placed, going from the last: b.
    EXPECT_TRUE(near(ViewPointOf(c2, centreB), ViewPointOf(b2, centreB)));
}

// Nothing to choose gives the information boxes; chosen names go from every run of the sheet,
// other labels of their annotations stay, and the command is undone with the annotations.
TEST_F(SheetBookmarks, DeletingTakesTheChosenNamesOffEveryRun)
{
    Sheet* sheet = AddSheet("One", {"a", "b"});
    Run(DeleteBookmarks, remove, *sheet);
    Run(LoadBookmark, load, *sheet);
    ASSERT_EQ(boxes.Messages().size(), 2u);
    const std::pair<const char*, const char*> expected[] = {
        {"Delete Bookmark", "delete"}, {"Load Bookmark", "load"}};
    for (int i = 0; i < 2; ++i)
    {
        const MessageRecorder::Message& box = boxes.Messages()[std::size_t(i)];
        EXPECT_EQ(box.kind, NMessageKind::Information);
        EXPECT_EQ(box.title, expected[i].first);
        EXPECT_EQ(box.text, std::string("Impossible to ") + expected[i].second + " bookmarks");
        EXPECT_EQ(box.detail,
                  std::string("There are no bookmarks to ") + expected[i].second + ".");
    }
    EXPECT_TRUE(dialogs.asked.empty());

    dialogs.typed = {"One", "Two", "Three"};
    for (int i = 0; i < 3; ++i)
        Run(CreateBookmark, create, *sheet);
    // A comment on a's "Two" annotation stays when the name goes.
    AnnotationContainer& container = runs["a"]->GetAnnotationManager()->GetContainer();
    Annotation* two = nullptr;
    for (int i = 0; i < container.GetCount(); ++i)
        if (container[i]->FindLabel(NStr("Bookmark"))->GetValueText().IsEqual(NStr("Two")))
            two = container[i];
    ASSERT_NE(two, nullptr);
    (void)two->SetLabel(NStr("Comment"), NStr("keep"));

    dialogs.rows = {{0, 1}};
    Run(DeleteBookmarks, remove, *sheet);
    EXPECT_EQ(dialogs.asked.back(), "Delete Bookmark | Please select bookmarks to delete");
    EXPECT_EQ(dialogs.offered, (std::vector<std::string>{"One", "Two", "Three"}));
    for (const char* run : {"a", "b"})
    {
        SCOPED_TRACE(run);
        NStringArray names;
        ListBookmarks(*runs[run], names);
        EXPECT_EQ(Texts(names), std::vector<std::string>{"Three"});
    }
    ASSERT_EQ(container.GetCount(), 2);
    EXPECT_EQ(container[0]->GetLabelCount(), 1);
    EXPECT_TRUE(container[0]->FindLabel(NStr("Comment"))->GetValueText().IsEqual(NStr("keep")));

    // The undo brings both names back to both runs, on the annotation that kept its comment
    // too.
    (void)UndoRedo(sheet, true, -1);
    for (const char* run : {"a", "b"})
    {
        SCOPED_TRACE(run);
        NStringArray names;
        ListBookmarks(*runs[run], names);
        EXPECT_EQ(names.GetCount(), 3);
        EXPECT_NE(Bookmark(run, "two"), "none");
    }
    EXPECT_NE(container[0]->FindLabel(NStr("Bookmark")), nullptr);
}

// Bookmarks are annotations of the run: saved with it and there again when it is opened anew.
TEST_F(SheetBookmarks, BookmarksSurviveSavingAndReopeningTheRun)
{
    const NFilePath imported = msimage_test::PathOf(folder.Path());
    GelAnnotationText::SetImportedFilesFolder(&imported);
    const std::string path = folder / "kept.ims";
    WriteIms(path, 40, 30);
    GelID id;
    {
        Ptr<Gel> run = OpenRun(path);
        SetBookmark(*run, QRect(1, 2, 30, 20), NStr("Overview"), nullptr);
        SetBookmark(*run, QRect(8, 9, 12, 14), NStr("Detail"), nullptr);
        SetBookmark(*run, QRect(3, 3, 33, 23), NStr("overview"), nullptr);
        ASSERT_TRUE(run->Save(Gel::kDefaultParts));
        id = run->GetId();
    }
    Ptr<Gel> again;
    ASSERT_TRUE(OpenGel(id, again));
    NStringArray names;
    ListBookmarks(*again, names);
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"Detail", "overview"}));
    QRect rect;
    ASSERT_TRUE(GetBookmarkRect(*again, NStr("OVERVIEW"), rect));
    EXPECT_EQ(Rect(rect), "(3,3,33,23)");
    ASSERT_TRUE(GetBookmarkRect(*again, NStr("detail"), rect));
    EXPECT_EQ(Rect(rect), "(8,9,12,14)");
    again.Release();
    GelAnnotationText::SetImportedFilesFolder(nullptr);
}
