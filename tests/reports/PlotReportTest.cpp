/*
 * Builds plot reports on fake peers, drives them by command messages, browser calls and scroll
 * events, and reads the outcome from the grid or from recorders. The print dialog, the printer and
 * the cell copier are replaced by hooks that write to static stores, which are emptied before use
 * because they outlive a test. The fixture owns the reports opened through it and deletes them
 * while its fakes still exist. Cells and grid pages count from 0, while the browser's text and the
 * print dialog count pages from 1.
 */
#include "reports/PlotReport.h"

#include "base/NStr.h"
#include "msrun/GelObjects.h"
#include "reports/NSelectionRequest.h"
#include "reports/PagesCtrlContainer.h"
#include "reports/PaneWithGrid.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"
#include "ui/QOutputServices.h"
#include "ui/QToolBar.h"
#include "view/NGridCell.h"
#include "view/NGridPane.h"
#include "view/NPlotterPane.h"
#include "view/QViewServices.h"

// Each TestPane in ViewFakes.h is read as ViewTestPane, which leaves the plain name free after the
// #undef.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "FakeControlPeer.h"
#include "FakeWindowPeer.h"
#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Plot reports over grids of plot cells: the page browser, printing page by page, the copy of
// one cell, the empty report, and which cell is shown for the sheet's selection.
namespace
{
/// A tool bar that lists nothing: the hosted controls are counted through the report.
class SilentToolPeer : public QToolBar::Peer
{
public:
    void Attach(QToolBar&) override {}
    void AddTool(QToolBar::Entry&) override {}
    void AddComboBox(QToolBar::Entry&, int) override {}
    // Counts additions and never goes down, as RemoveTool does nothing here; shownHosted tells
    // what the last rebuild kept.
    void AddWindow(QToolBar::Entry&, QControl&) override { ++hosted; }
    bool IsBar(const void* bar) const override { return bar == this; }
    void UpdateTool(QToolBar::Entry&) override {}
    void RemoveTool(QToolBar::Entry&) override {}
    void RebuildTools(const std::vector<QToolBar::Entry*>& entries) override
    {
        shownHosted = 0;
        for (const QToolBar::Entry* entry : entries)
            shownHosted += entry->kind == QToolBar::Entry::Kind::Window ? 1 : 0;
    }
    void SetComboItems(QToolBar::Entry&, const NStringArray&, int) override {}
    int FindComboItem(QToolBar::Entry&, const NBaseString&) override { return -1; }
    int AddComboItem(QToolBar::Entry&, const NBaseString&) override { return 0; }
    void DeleteComboItem(QToolBar::Entry&, int) override {}
    int GetComboSelection(QToolBar::Entry&) override { return -1; }
    void SetComboSelection(QToolBar::Entry&, int) override {}
    NString GetComboItemText(QToolBar::Entry&, int) override { return NString(); }
    void Show(bool) override {}
    void SetWidth(int) override {}
    QPoint GetSize() override { return QPoint(300, 24); }
    void Redraw() override {}
    void DockAt(const QPoint&) override {}

    int hosted = 0;
    int shownHosted = -1; // -1 until the bar was rebuilt
};

/// A plot that is empty or answers requests as told, and notes the modes it was asked in.
class TestPlot : public NPlotterPane
{
public:
    explicit TestPlot(NGridCell* cell)
        : NPlotterPane(cell, &NPlotterPane::NewHorizontalAxis, &NPlotterPane::NewVerticalAxis, true)
    {
    }
    bool IsEmpty() const override { return empty; }
    bool SelectFromRequest(NSelectionRequest& request) override
    {
        // Noted before answering, so a refusal counts as asked too.
        asked.push_back(request.GetMode());
        return answers;
    }

    bool empty = false;
    bool answers = false;
    std::vector<NSelectionRequest::Mode> asked;
};

/// A report of count plot cells of 200 x 150 pixels in a 400 x 300 pane: four cells a page.
class TestReport : public PlotReport
{
public:
    TestReport(int count, bool withBrowser)
        : PlotReport(nullptr, NStr("Plots"), withBrowser, QWindowResource(4000))
    {
        // The bar is installed from this body because a virtual call reaches CreateToolBar of this
        // class only once the base is constructed, and tools gets its null initialiser only then
        // as well.
        InstallToolBar();
        auto* placeholder = new FakeControlPeer();
        placeholder->size = QPoint(400, 300);
        (void)new QControl(this, QControl::kCaption, PaneWithGrid::kPlaceholderId, placeholder);
        m_pane = new PaneWithGrid(*this);
        m_pane->SetGrid(new NGridPane(m_pane, GetPageBrowser()));
        AddPageBrowserToToolBar();
        for (int i = 0; i < count; ++i)
        {
            auto* cell = new NGridCell(i, true);
            // plots[i] sits in cell i, so the tests use cell numbers as indices into plots.
            plots.push_back(new TestPlot(cell));
            Grid().AddCell(cell);
        }
        // 400 / 200 gives two columns and 300 / 150 two rows, hence four cells a page: 10 cells
        // need three pages, 20 need five.
        Grid().SetCellSize(QPoint(200, 150), 0);
        m_pane->OnResized();
        // Runs what the steps above may have queued, so a test starts from a settled layout.
        RunDelayedCallbacks();
    }

    std::unique_ptr<ToolBar> CreateToolBar() override
    {
        auto peer = std::make_unique<SilentToolPeer>();
        // Taken before the move below empties the pointer; it is valid as long as the tool bar
        // that owns the peer.
        tools = peer.get();
        return std::make_unique<QToolBar>(std::move(peer));
    }
    PaneWithGrid* GetPane() const override { return m_pane; }

    NGridPane& Grid() const { return *m_pane->GetGrid(); }
    // The page is found from the first shown cell: with four cells a page, cell 8 gives page 2,
    // which the browser writes as page 3.
    int Page() const { return Grid().GetPageOf(Grid().GetFirstShown()); }
    std::string BrowserText() const
    {
        NString text;
        GetPageBrowser()->GetTextCtrl()->GetText(text);
        return Std(text);
    }
    // True means the command was taken, not that it did its work: an empty report also answers
    // true after its message.
    bool Command(int number)
    {
        QMessage message(number);
        return DoCommand(message);
    }

    std::vector<TestPlot*> plots; // owned by their cells
    SilentToolPeer* tools = nullptr;

private:
    PaneWithGrid* m_pane = nullptr; // owned by the window
};

/// The print dialog answers as told; every printed page is kept with its view and header.
struct PrintedPage
{
    // Only for comparing addresses: the record does not own the view and can outlive it.
    const NBaseView* view;
    // Counted from 0, or -1 when PrintWorld::Grid() was null.
    int page;
    std::string header;
};

struct PrintWorld
{
    // First and Last are the range the dialog hands back, counted from 1. The initial 1 to 0 is no
    // page range, and the report answers it by printing the page on screen.
    static int& First()
    {
        static int first = 1;
        return first;
    }
    static int& Last()
    {
        static int last = 0;
        return last;
    }
    static int& Offered()
    {
        static int offered = 0;
        return offered;
    }
    static std::vector<PrintedPage>& Pages()
    {
        static std::vector<PrintedPage> pages;
        return pages;
    }
    // Returned by reference so that a test can set it. The constructor leaves it alone, so the
    // test also sets it back to null.
    static const NGridPane*& Grid()
    {
        static const NGridPane* grid = nullptr;
        return grid;
    }

    static bool Dialog(QBaseWindow*, int* first, int* last)
    {
        // Read before it is overwritten below: on entry it holds the last page the report offers,
        // and -1 stands for no pointer.
        Offered() = last != nullptr ? *last : -1;
        if (first != nullptr && last != nullptr)
        {
            *first = First();
            *last = Last();
        }
        return true;
    }
    static bool Print(NBaseView& view, const NBaseString&, const NBaseString& header, const QRect&)
    {
        // The report brings each page on screen before it is printed, so the first shown cell
        // tells which page this call is for.
        const int page = Grid() != nullptr ? Grid()->GetPageOf(Grid()->GetFirstShown()) : -1;
        Pages().push_back({&view, page, Std(header)});
        return true;
    }

    PrintWorld()
        : previousDialog(InstallPrintDialogRunner(&Dialog)),
          previousPrinter(InstallViewAreaPrinter(&Print))
    {
        Pages().clear();
        First() = 1;
        Last() = 0;
    }
    ~PrintWorld()
    {
        (void)InstallPrintDialogRunner(previousDialog);
        (void)InstallViewAreaPrinter(previousPrinter);
    }

    PrintDialogRunner previousDialog;
    ViewAreaPrinter previousPrinter;
};

std::vector<const NBaseView*>& Copied()
{
    static std::vector<const NBaseView*> copied;
    return copied;
}

bool RecordCopy(NBaseView& view, const QRect&)
{
    Copied().push_back(&view);
    return true;
}

class PlotReports : public ::testing::Test
{
protected:
    PlotReports() : m_previousCopier(InstallPaneAreaCopier(&RecordCopy)) { Copied().clear(); }
    ~PlotReports() override
    {
        // Members are destroyed only after this body, so the reports go while the peer factories
        // and the manager still exist.
        for (TestReport* report : m_reports)
            delete report;
        // Deleting the reports may queue callbacks; they run now, and whatever is left is dropped
        // so that none reaches the next test.
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        (void)InstallPaneAreaCopier(m_previousCopier);
    }

    TestReport& Open(int count, bool withBrowser = true)
    {
        // The vector holds pointers, so a reference from an earlier Open stays valid when it
        // grows.
        m_reports.push_back(new TestReport(count, withBrowser));
        return *m_reports.back();
    }

    FakeRootPanePeerFactory m_rootPeers;
    FakePeerFactory m_windowPeers;
    SheetsManager m_manager;
    MessageRecorder messages;
    std::vector<TestReport*> m_reports;
    PaneAreaCopier m_previousCopier;
};
} // namespace

TEST_F(PlotReports, TheBrowserShowsPagesAndHidesForOnePage)
{
    TestReport& ten = Open(10);
    ASSERT_EQ(ten.Grid().GetCellsPerPage(), 4);
    EXPECT_EQ(ten.Grid().GetPageCount(), 3);
    EXPECT_EQ(ten.BrowserText(), "page 1/3");
    EXPECT_TRUE(ten.GetPageBrowser()->IsVisible());
    EXPECT_EQ(ten.tools->hosted, 2) << "the text and the slider";

    TestReport& four = Open(4);
    EXPECT_EQ(four.Grid().GetPageCount(), 1);
    EXPECT_FALSE(four.GetPageBrowser()->IsVisible());
    // hosted cannot show this, as it only counts additions. 0 rather than -1 also proves that the
    // bar was rebuilt.
    EXPECT_EQ(four.tools->shownHosted, 0);
}

TEST_F(PlotReports, DraggingTheSliderMovesTheTextAndThePageOnlyOnRelease)
{
    TestReport& report = Open(10);
    PagesSliderCtrl& slider = *report.GetPageBrowser()->GetSliderCtrl();
    // Slider positions count from 1, like the text: position 2 is grid page 1.
    OnScrollBarScroll(slider, ScrollCode::ThumbTrack, 2);
    EXPECT_EQ(report.BrowserText(), "page 2/3");
    OnScrollBarScroll(slider, ScrollCode::ThumbTrack, 3);
    EXPECT_EQ(report.BrowserText(), "page 3/3");
    EXPECT_EQ(report.Page(), 0) << "no page change while dragging";
    // The position 0 passed here is not used: the page comes from the last tracked position, 3,
    // which is grid page 2 and starts at cell 2 * 4 = 8.
    OnScrollBarScroll(slider, ScrollCode::EndScroll, 0);
    EXPECT_EQ(report.Page(), 2);
    EXPECT_EQ(report.Grid().GetFirstShown(), 8);
    EXPECT_EQ(report.BrowserText(), "page 3/3");
}

TEST_F(PlotReports, PrintingTakesTheDialogsRangeWithTheHeaderOnItsFirstPage)
{
    PrintWorld print;
    TestReport& report = Open(12);
    PrintWorld::Grid() = &report.Grid();
    report.SetMessageText(NStr("Header line"));
    (void)report.Grid().GoToPage(1);

    // The selection choice, preselected: the page on screen only.
    ASSERT_TRUE(report.Command(NBaseReport::kPrintCommand));
    EXPECT_EQ(PrintWorld::Offered(), 3);
    ASSERT_EQ(PrintWorld::Pages().size(), 1u);
    EXPECT_EQ(PrintWorld::Pages()[0].page, 1);
    EXPECT_EQ(PrintWorld::Pages()[0].header, "Header line");
    EXPECT_EQ(PrintWorld::Pages()[0].view, &report.Grid());
    EXPECT_EQ(report.Page(), 1);

    // Pages 2 to 3 from page 1 on screen: the header only on the first printed page, then back.
    PrintWorld::Pages().clear();
    (void)report.Grid().GoToPage(0);
    // The dialog's pages 2 to 3 are the grid's pages 1 to 2, as recorded below.
    PrintWorld::First() = 2;
    PrintWorld::Last() = 3;
    ASSERT_TRUE(report.Command(NBaseReport::kPrintCommand));
    ASSERT_EQ(PrintWorld::Pages().size(), 2u);
    EXPECT_EQ(PrintWorld::Pages()[0].page, 1);
    EXPECT_EQ(PrintWorld::Pages()[0].header, "Header line");
    EXPECT_EQ(PrintWorld::Pages()[1].page, 2);
    EXPECT_EQ(PrintWorld::Pages()[1].header, "");
    EXPECT_EQ(report.Page(), 0);
    // The fixture deletes the report after this body, and the static pointer must not be left
    // pointing at its grid.
    PrintWorld::Grid() = nullptr;
}

TEST_F(PlotReports, CopyTakesTheOnlyCellOrTheFirstSelectedOnScreen)
{
    TestReport& one = Open(1);
    ASSERT_TRUE(one.Command(NBaseReport::kCopyCommand));
    ASSERT_EQ(Copied().size(), 1u);
    EXPECT_EQ(Copied()[0], one.Grid().GetCell(0)) << "copied with nothing selected";

    Copied().clear();
    TestReport& many = Open(10);
    ASSERT_TRUE(many.Command(NBaseReport::kCopyCommand));
    EXPECT_TRUE(Copied().empty());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Copy");
    EXPECT_EQ(messages.Messages()[0].text, "Not possible to copy to clipboard");
    EXPECT_EQ(messages.Messages()[0].detail, "There is no selected cell.");

    // With four cells a page, cell 2 is on page 0 and cell 6 on page 1. The search on page 1
    // starts at cell 4, so it passes over 2 although that was selected first.
    NDynamicArray<int> selected;
    (void)selected.Add(2);
    (void)selected.Add(6);
    many.Grid().SelectIndices(selected);
    (void)many.Grid().GoToPage(1);
    ASSERT_TRUE(many.Command(NBaseReport::kCopyCommand));
    ASSERT_EQ(Copied().size(), 1u);
    EXPECT_EQ(Copied()[0], many.Grid().GetCell(6)) << "the first selected at or after the page";
}

TEST_F(PlotReports, AnEmptyReportAnswersEveryCommandWithTheEmptyMessage)
{
    // Installed although nothing should print, so that a page printed by mistake would be recorded
    // and fail the check below.
    PrintWorld print;
    TestReport& report = Open(0);
    EXPECT_TRUE(report.IsEmpty());
    for (int number : {NBaseReport::kPrintCommand, NBaseReport::kCopyCommand,
                       NBaseReport::kSaveCommand, NBaseReport::kActivateSynchronizationCommand,
                       NBaseReport::kSuspendSynchronizationCommand})
    {
        SCOPED_TRACE(number);
        EXPECT_TRUE(report.Command(number));
    }
    ASSERT_EQ(messages.Messages().size(), 5u);
    for (const MessageRecorder::Message& message : messages.Messages())
    {
        // The title is the report's own name here, while a copy without a selection uses the
        // command's name.
        EXPECT_EQ(message.title, "Plots");
        EXPECT_EQ(message.text, "No action can be performed");
        EXPECT_EQ(message.detail, "The report is empty.");
    }
    EXPECT_TRUE(PrintWorld::Pages().empty());
    EXPECT_TRUE(Copied().empty());
}

TEST_F(PlotReports, ShowSelectionGoesToTheNearestSelectedPageTheLowerOnATie)
{
    TestReport& report = Open(20);
    NDynamicArray<int> selected;
    (void)selected.Add(1);  // page 0
    (void)selected.Add(17); // page 4
    report.Grid().SelectIndices(selected);
    (void)report.Grid().GoToPage(2);
    // Pages 0 and 4 are both two away from page 2, so the tie goes to page 0.
    report.ShowSelection(false);
    EXPECT_EQ(report.Page(), 0);

    // The array is emptied for reuse. Only cell 17 is left, and 17 / 4 gives page 4.
    selected.SetCount(0);
    (void)selected.Add(17);
    report.Grid().SelectIndices(selected);
    report.ShowSelection(false);
    EXPECT_EQ(report.Page(), 4);
}

TEST_F(PlotReports, LinkedBrowsersMoveTogetherAndStopAtAGridOnThePage)
{
    TestReport& a = Open(10);
    TestReport& b = Open(10);
    // Each link works one way, so both are needed. Together they form a circle, and the calls
    // below return only if a move is not passed round it without end.
    a.GetPageBrowser()->LinkGrid(&b.Grid());
    b.GetPageBrowser()->LinkGrid(&a.Grid());
    a.GetPageBrowser()->GoToPage(2);
    EXPECT_EQ(a.Page(), 2);
    EXPECT_EQ(b.Page(), 2);
    EXPECT_EQ(b.BrowserText(), "page 3/3");
    b.GetPageBrowser()->GoToPage(1);
    EXPECT_EQ(a.Page(), 1);
}

TEST_F(PlotReports, FollowingTheSheetAsksEveryPlotAndShowsAnAnsweringCell)
{
    // answering and empty list plot indices. With one cell a page, a page number is also a cell
    // number, so onScreen and expectedPage can be compared with them.
    struct Case
    {
        const char* name;
        std::vector<int> answering;
        std::vector<int> empty;
        int onScreen;
        int expectedPage;
        bool expectedFound;
    };
    // In the second case plot 0 is on screen and refuses, so the first that answers, 2, is shown.
    // In the last no plot answers and plot 3 on screen is empty; 0 is empty too, so page 1 is
    // shown while the result stays false.
    const Case cases[] = {
        {"OnScreenAnswersAndStays", {1, 3}, {}, 3, 3, true},
        {"FirstAnsweringWhenOnScreenDoesNot", {2, 3}, {}, 0, 2, true},
        {"NoneAnswersOnScreenStays", {}, {}, 3, 3, false},
        {"NoneAnswersEmptyOnScreenGivesFirstNonEmpty", {}, {0, 3}, 3, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new report for each case, so the flags and the lists of asked modes start afresh.
        TestReport& report = Open(5);
        report.GetPane()->SetSingleCell(true);
        RunDelayedCallbacks();
        ASSERT_EQ(report.Grid().GetCellsPerPage(), 1);
        for (int i : c.answering)
            report.plots[i]->answers = true;
        for (int i : c.empty)
            report.plots[i]->empty = true;
        (void)report.Grid().GoToPage(c.onScreen);
        // An empty set will do, since TestPlot answers by its flag and does not look at the
        // objects.
        GelObjects objects;
        EXPECT_EQ(report.FollowSheetSelection(objects), c.expectedFound);
        EXPECT_EQ(report.Page(), c.expectedPage);
        // A plot with data is asked exactly once, even after another has answered; an empty one is
        // not asked at all.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(report.plots[i]->asked.size(), report.plots[i]->empty ? 0u : 1u) << i;
    }
    // The same round for the current objects: the plot must be asked in the Current mode, and the
    // report then says that it shows them.
    TestReport& report = Open(1);
    GelObjects objects;
    report.plots[0]->answers = true;
    EXPECT_TRUE(report.FollowCurrentObjects(objects));
    EXPECT_TRUE(report.ShowsCurrentObjects());
    EXPECT_EQ(report.plots[0]->asked.back(), NSelectionRequest::Mode::Current);
}
