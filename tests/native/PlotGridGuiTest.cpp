#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "GuiScreens.h"
#include "TestOutput.h"
#include "native/TextRaster.h"
#include "native/XClipboard.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"
#include "native/XRootPane.h"
#include "ui/Menu.h"
#include "ui/PopUpMenu.h"
#include "ui/QFont.h"
#include "view/GlobalColorTable.h"
#include "view/NGridCell.h"
#include "view/NGridPane.h"
#include "view/NPlotterAxe.h"
#include "view/NPlotterPane.h"
#include "view/NSelectableObject.h"
#include "view/NSelectableObjectsContainer.h"
#include "view/NView.h"
#include "view/QDrawContext.h"
#include "view/QRootPane.h"
#include "view/QViewServices.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A root pane window holding a 2 x 2 grid of plot cells, driven through the X server's own
// pointer and keyboard: a click selects a plot, a drag of a cell's frame moves the cell, the
// last move switches back, and a cell's context menu copies it to the clipboard.
namespace
{
using namespace std::chrono_literals;

constexpr int kCellMenu = 39900;
constexpr std::uint32_t kSelectedFrame = 0x0000FF;
constexpr std::uint32_t kPlainFrame = 0x808080;

/// A scatter plot that takes part in click selection.
class ScatterPane : public NPlotterPane
{
public:
    explicit ScatterPane(NGridCell* host)
        : NPlotterPane(host, NewHorizontalAxis, NewVerticalAxis, true),
          objects(this, NSelectableObjectsContainer::kSquare, 9, 3, nullptr, nullptr)
    {
        SetLeftRoom(40);
        SetGridShown(true);
        const QPoint points[] = {QPoint(40, 30), QPoint(50, 32), QPoint(120, 90)};
        for (int i = 0; i < 3; ++i)
            objects.AddObject(new NSelectableObject(i, points[i]));
        objects.GetObject(0)->ChangeState(NVisualObject::kSetSelected);
        objects.SetCurrent(0);
    }

    bool IsSelectable() const override { return true; }
    void Draw(QDrawContext& context, const QRect& rect) override
    {
        context.FillRectRGB(rect, QColor(240, 240, 240));
        NPlotterPane::Draw(context, rect);
        objects.DrawTo(context, rect);
        objects.DrawSelection(context);
    }

    /// The plot fills the cell inside its frame, with room for the labels at the bottom.
    void Fit(const QPoint& size)
    {
        SetSize(size);
        for (NPlotterAxe* axis : {GetFirstAxis(), GetSecondAxis()})
        {
            axis->SetTickSpacing(1, 40);
            axis->SetRange(0, 100, 0);
        }
        GetSecondAxis()->SetRange(100, 0, 0);
        GetFirstAxis()->SetLength(size.x - GetLeftRoom());
        GetFirstAxis()->ComputeScale();
        GetSecondAxis()->ComputeScale();
        objects.InvalidateOutlines();
    }

    NSelectableObjectsContainer objects;
};

/// A framed cell whose plot follows its size.
class PlotCell : public NGridCell
{
public:
    explicit PlotCell(int key) : NGridCell(key, true), plot(new ScatterPane(this)) {}
    void OnPlaced() override
    {
        plot->Fit(GetSize() - QPoint(2 * kFrameWidth, 2 * kFrameWidth + 20));
    }

    ScatterPane* plot; // the content, owned by the cell
};

/// The grid, with drags of cells allowed and the cells' context menu.
class PlotGrid : public NGridPane
{
public:
    PlotGrid() : NGridPane(nullptr, nullptr) {}
    int GetContextMenu() override { return kCellMenu; }
};

/// The root pane window over the main frame, holding the grid at its full size.
class GridRootPane : public QRootPane
{
public:
    GridRootPane() : QRootPane(false, false) {}
    ~GridRootPane() override
    {
        if (grid != nullptr)
            delete grid;
    }

    void GetChildren(RBaseArray& children) const override
    {
        children.Init(m_children.GetItems(), m_children.GetCount());
    }
    void AddChild(NVisualObject* view) override { (void)m_children.AddUnique(view); }
    void RemoveChild(NVisualObject* view) override { (void)m_children.Remove(view); }
    void OnResized() override
    {
        QRootPane::OnResized();
        if (grid != nullptr)
            grid->SetSize(GetSize());
    }

    PlotGrid* grid = nullptr; // owned

private:
    NDynamicArray<NVisualObject*> m_children{2};
};

/// The native pop-up menus, with the cells' menu holding the copy command.
class CellMenuFactory : public PopUpMenu::Factory
{
public:
    CellMenuFactory() : m_previous(PopUpMenu::Install(this)) {}
    ~CellMenuFactory() override { (void)PopUpMenu::Install(m_previous); }
    CellMenuFactory(const CellMenuFactory&) = delete;
    CellMenuFactory& operator=(const CellMenuFactory&) = delete;

    std::unique_ptr<PopUpMenu::Native> Create() override { return m_previous->Create(); }
    bool LoadMenu(int identifier, Menu& out) override
    {
        if (identifier != kCellMenu)
            return m_previous->LoadMenu(identifier, out);
        out.Reset(NString(), true);
        (void)out.AddItem(NGridCell::kCopyCommand, NStr("&Copy"));
        return true;
    }

private:
    PopUpMenu::Factory* m_previous;
};

/// The copies of cells that reached the clipboard.
int s_copies = 0;

bool CountedCopy(NBaseView& view, const QRect& area)
{
    const bool copied = CopyPaneAreaToClipboard(view, area);
    s_copies += copied ? 1 : 0;
    return copied;
}

class PlotGridGuiTest : public ::testing::Test
{
protected:
    PlotGridGuiTest() : m_previousMetrics(QFont::GetTextMetrics())
    {
        QFont::SetTextMetrics(&m_raster);
        GlobalColorTable::Set(0, QColor(128, 128, 128));
        GlobalColorTable::Set(1, QColor(0, 0, 0));
        GlobalColorTable::Set(4, QColor(0xE0, 0x10, 0x20));
        GlobalColorTable::Set(9, QColor(0, 0, 200));
        GlobalColorTable::Set(12, QColor(255, 255, 255));
        GlobalColorTable::Set(35, QColor(0, 0, 255));
        GlobalColorTable::Set(36, QColor(0, 0, 255));
        for (int entry : {42, 43})
            GlobalColorTable::Set(entry, QColor(128, 128, 128));
        GlobalColorTable::Set(44, QColor(255, 255, 255, 1));
        GlobalColorTable::Set(64, QColor(255, 255, 240));

        // Views queued for redraw are redrawn at idle time, as in the program.
        QApplication::Hooks hooks;
        hooks.redrawPendingViews = [] { RedrawPendingViews(); };
        app.application.SetHooks(std::move(hooks));
        // Small enough for the virtual screen, so that every point of the pane is on it.
        app.frame->SetSize(0, 0, 500, 420);
        pane = new GridRootPane;
        pane->grid = new PlotGrid;
        pane->grid->SetParent(pane);
        for (int i = 0; i < 4; ++i)
        {
            cells[i] = new PlotCell(i);
            pane->grid->AddCell(cells[i]);
        }
        pane->grid->SetGridSize(2, 2);
        pane->grid->SetDragEnabled(true);
        pane->grid->SetSize(pane->GetSize());
    }
    ~PlotGridGuiTest() override
    {
        wxUIActionSimulator().MouseUp();
        delete pane;
        QFont::SetTextMetrics(m_previousMetrics);
    }

    [[nodiscard]] wxWindow* Panel() const
    {
        return static_cast<XRootPane*>(pane->GetPeer())->GetWindow();
    }
    [[nodiscard]] const XPixelBuffer& Buffer() const
    {
        return static_cast<XRootPane*>(pane->GetPeer())->GetBuffer();
    }
    /// A point of a cell (its own coordinates) on the screen.
    [[nodiscard]] wxPoint OnScreen(const NGridCell& cell, int x, int y) const
    {
        const QRect rect = cell.GetRect();
        return Panel()->ClientToScreen(wxPoint(rect.left + x, rect.top + y));
    }
    /// The buffer's pixel at a point of a cell.
    [[nodiscard]] std::uint32_t PixelOf(const NGridCell& cell, int x, int y) const
    {
        const QRect rect = cell.GetRect();
        return Buffer().Get(rect.left + x, rect.top + y);
    }
    [[nodiscard]] std::string Order() const
    {
        std::string order;
        for (int i = 0; i < pane->grid->GetCount(); ++i)
            order += char('A' + pane->grid->GetCell(i)->GetKey());
        return order;
    }
    /// Runs the steps, each once the program has taken the one before, and waits until done
    /// answers true.
    static bool Play(const std::vector<PointerStep>& steps, const std::function<bool()>& done)
    {
        return RunSteps(steps, done);
    }

    ShownApplication app;
    GridRootPane* pane;
    PlotCell* cells[4] = {};

private:
    TextRaster m_raster;
    QTextMetrics* m_previousMetrics;
};

} // namespace

TEST_F(PlotGridGuiTest, ClickSelectsAPlotFrameDragMovesItsCellAndTheMenuCopiesIt)
{
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            return Panel()->IsShownOnScreen() && pane->grid->GetSize().x > 400 &&
                   cells[3]->GetRect().left > 200 && PixelOf(*cells[3], 0, 0) == kPlainFrame;
        },
        5s));
    const QPoint cellSize = cells[0]->GetSize();
    EXPECT_EQ(cells[3]->GetRect().left, cellSize.x);
    EXPECT_EQ(cells[3]->GetRect().top, cellSize.y);

    // A click on the second cell's plot selects that plot, and the cell's frame shows it.
    EventWitness seen;
    ASSERT_TRUE(Play({DoubleClickPause(), MoveStep(seen, OnScreen(*cells[1], 100, 60)),
                      DownStep(seen), UpStep(seen)},
                     [&] { return cells[1]->plot->IsSelected(); }));
    EXPECT_EQ(pane->grid->GetSelectedCount(), 1);
    for (int i : {0, 2, 3})
        EXPECT_FALSE(cells[i]->plot->IsSelected()) << i;
    // The frame is drawn again at the next idle pass, and shown.
    EXPECT_TRUE(RunLoopUntil([&] { return PixelOf(*cells[1], 0, 0) == kSelectedFrame; }, 3s));
    EXPECT_EQ(PixelOf(*cells[0], 0, 0), kPlainFrame);
    const QRect second = cells[1]->GetRect();
    EXPECT_TRUE(RunLoopUntil(
        [&]
        {
            wxSize size;
            const std::vector<std::uint32_t> screen = Grab(Panel(), size);
            return screen.at(std::size_t(second.top) * std::size_t(size.x) +
                             std::size_t(second.left)) == kSelectedFrame;
        },
        3s))
        << "the X server shows the selected frame";

    // Pressing the first cell's frame and dropping it on the last cell's plot moves it there.
    ASSERT_TRUE(Play({DoubleClickPause(), MoveStep(seen, OnScreen(*cells[0], 1, 1)), DownStep(seen),
                      MoveStep(seen, OnScreen(*cells[0], 4, 4)),
                      MoveStep(seen, OnScreen(*cells[0], 40, 30)),
                      MoveStep(seen, OnScreen(*cells[3], 80, 60)),
                      MoveStep(seen, OnScreen(*cells[3], 82, 61)), UpStep(seen)},
                     [&] { return Order() == "BCDA"; }))
        << Order();
    EXPECT_EQ(cells[0]->GetRect().left, cellSize.x) << "the dragged cell went to the last place";
    EXPECT_EQ(cells[0]->GetRect().top, cellSize.y);
    EXPECT_EQ(cells[1]->GetRect().left, 0);
    EXPECT_EQ(cells[1]->GetRect().top, 0);
    const std::filesystem::path shot = OutputFolder() / "plot-grid-moved.png";
    std::filesystem::remove(shot);
    wxSize size;
    std::vector<std::uint32_t> screen;
    // Shown once the pane has drawn the move and the X server has it.
    (void)RunLoopUntil(
        [&]
        {
            screen = Grab(Panel(), size);
            return !screen.empty() && screen[0] == kSelectedFrame;
        });
    wxImage image(size.x, size.y);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            const std::uint32_t rgb = screen[std::size_t(y) * std::size_t(size.x) + std::size_t(x)];
            image.SetRGB(x, y, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        }
    EXPECT_TRUE(image.SaveFile(shot.string(), wxBITMAP_TYPE_PNG));
    // What the screen shows is what the pane drew: the selected frame now at the top left.
    EXPECT_EQ(screen[0], kSelectedFrame);

    // Switching the last move puts the cell back; switching again redoes it.
    NGridPane::SwitchLastMove();
    EXPECT_EQ(Order(), "ABCD");
    EXPECT_EQ(cells[0]->GetRect().left, 0);
    NGridPane::SwitchLastMove();
    EXPECT_EQ(Order(), "BCDA");
    NGridPane::SwitchLastMove();
    EXPECT_EQ(Order(), "ABCD");

    // The third cell's context menu copies the cell to the clipboard as a bitmap.
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
    CellMenuFactory menus;
    s_copies = 0;
    const PaneAreaCopier previous = InstallPaneAreaCopier(CountedCopy);
    const MenuSteps keys({Key(WXK_DOWN), Key(WXK_RETURN)});
    const bool copied = Play({DoubleClickPause(),
                              MoveStep(seen, OnScreen(*cells[2], 120, 50)),
                              {[] { (void)wxUIActionSimulator().MouseClick(wxMOUSE_BTN_RIGHT); }}},
                             [&keys] { return s_copies == 1 && keys.Closed(); });
    (void)InstallPaneAreaCopier(previous);
    ASSERT_TRUE(copied);
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> pixels = ClipboardPixels(width, height);
    // The inside of the frame less its outline pixel on each side.
    XPixelBuffer expected;
    RenderViewInto(expected, *cells[2],
                   QRect(3, 3, cellSize.x - 4, cellSize.y - 4));
    EXPECT_EQ(width, cellSize.x - 6);
    EXPECT_EQ(height, cellSize.y - 6);
    EXPECT_EQ(pixels, expected.GetPixels());
}
