/*
 * Lays out, draws and serves the mouse for the small label on a grid cell. SetText and SetPosition
 * store their input and go through Layout, which settles the shown text and the box that Draw, the
 * hover help and the mouse handlers then rely on. An empty box therefore means nothing is drawn
 * and no press is taken. A left press selects the pane first and then starts a drag, whose
 * contents come from CreateDragObjects and depend on the stack's layout and the sheet's selection.
 */
#include "sheets/LabelControl.h"

#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "project/FileContainer.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePool.h"
#include "sheets/ImagePoolItems.h"
#include "sheets/MatchSetPaths.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/PopUpMenu.h"
#include "ui/QFont.h"
#include "view/GlobalColorTable.h"
#include "view/NGridPane.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"
#include "view/QRootPane.h"
#include "view/QViewServices.h"

#include <algorithm>
#include <string>

namespace
{
constexpr int kTextColor = 1;
constexpr int kNoColor = 44;
constexpr unsigned kTextFormat = 2;

/// A fixed layout: more than 0 columns or more than 0 rows.
bool HasFixedLayout(const GelStackPane& stack)
{
    const QPoint layout = stack.GetLayout();
    return layout.x > 0 || layout.y > 0;
}

/// A pane of a DIGE group of the image pool: its stack is not the "Files" group.
bool IsPoolGroupPane(const Sheet& sheet, const GelStackPane& stack)
{
    // The title alone would not do: stacks of other sheets also have names that differ from the
    // "Files" group, so the sheet's kind is tested first.
    return sheet.GetKind() == Sheet::kImagePoolSheet && !IsFilesFolderName(stack.GetTitle());
}
} // namespace

LabelControl::LabelControl(GelGridCell& cell) : m_cell(cell) {}

// One font shared by all labels, made at the first call; measuring and drawing use the same one,
// so the box fits the text.
const QFont& LabelControl::GetFont()
{
    static const QFont font;
    return font;
}

void LabelControl::SetText(bool isAligned)
{
    // m_text starts again from the full subtitle, which drops a cut made for the former text.
    m_source = m_cell.GetSubtitle();
    m_text = m_source;
    m_isAligned = isAligned;
    // A new text has its old and new places drawn again (" [loading]" goes when the pane's
    // first frame is in).
    Layout();
}

void LabelControl::SetPosition(const QPoint& point, bool framed)
{
    // The size is carried over until Layout measures again. The initial box (0, 0, -1, -1) moved
    // to (5, 5) becomes (5, 5, 4, 4) and so stays empty.
    const QPoint size(m_bounds.right - m_bounds.left, m_bounds.bottom - m_bounds.top);
    m_bounds = QRect(point.x, point.y, point.x + size.x, point.y + size.y);
    m_compact = !framed;
    Layout();
}

NString LabelControl::GetShownText() const
{
    return m_compact ? NString("...") : m_text;
}

// Measures the shown text, limits it to kMaxWidth, clips the box to the cell and asks for the
// smallest redraw that covers the change. It may replace m_text by a cut form but leaves m_source
// alone.
void LabelControl::Layout()
{
    int width = 0;
    int height = 0;
    GetFont().GetTextSize(width, height, GetShownText());
    if (width > kMaxWidth)
    {
        width = kMaxWidth;
        // Cut from the text as given, so that each new layout does not cut the cut text again.
        const std::string text = m_source.GetText();
        const std::size_t star = text.find('*');
        // Only a wide text of an aligned pane is shortened, and not while "..." is shown. Other
        // wide texts keep their wording in a box of limited width.
        if (m_isAligned && !m_compact && star != std::string::npos)
        {
            // A text starting with "*" leaves nothing to replace: it shows the "*" alone.
            const std::string cut =
                star == 0 ? std::string(1, '*') : text.substr(0, star - 1) + '*';
            m_text = NString(cut.c_str());
            GetFont().GetTextSize(width, height, m_text);
            width = std::min(width, kMaxWidth);
        }
    }
    const QRect old = m_bounds;
    m_bounds = QRect(old.left, old.top, old.left + width, old.top + height);
    // Keeps the label inside its cell. A cell too small for it can leave the box empty.
    m_bounds.Intersect(m_cell.GetRectIn(&m_cell));
    const NString shown = GetShownText();
    // Compared before m_drawnText is overwritten on the next line; the other order would make each
    // text look unchanged.
    const bool sameText = shown.IsEqual(m_drawnText);
    m_drawnText = shown;
    if (m_bounds == old && sameText)
    {
        NView::QueueRedraw(&m_cell);
        return;
    }
    // A label that shrank leaves its old box to the image below it: the old box is drawn again,
    // and the label over it (a cell redraw alone draws only the frame).
    QRect changed = m_bounds;
    if (!old.IsEmpty())
        changed.Unite(old);
    if (!changed.IsEmpty())
        m_cell.InvalidateRect(changed);
}

// The view and clip of the context are remembered first and put back at the end, so the caller can
// go on drawing where it was.
void LabelControl::Draw(QDrawContext& context)
{
    GelPane* pane = m_cell.GetPane();
    if (pane == nullptr || m_bounds.IsEmpty())
        return;
    NBaseView* formerView = context.GetView();
    const QRect formerClip = context.GetClip();
    context.ClipToView(m_cell);
    context.SetFont(GetFont());
    QRect inner = m_bounds;
    // Leaves the outermost pixels to the frame, which is drawn last along m_bounds.
    inner.Inset(1, 1);
    context.FillRect(inner, pane->GetStateColor(false));
    Sheet* sheet = pane->GetSheet();
    // A pane without a sheet gets the colour that the next test excludes, so it has no tag.
    const QColor tag = sheet != nullptr ? sheet->GetPaneTagColor(*pane) : QColor(0, 0, 0, 1);
    if (tag != GlobalColorTable::Get(kNoColor) && !(tag == QColor(0, 0, 0, 1)))
    {
        // The leg of the corner triangle, held within the box. For inner (1, 1, 59, 13) it is
        // min(11, 59) = 11, giving the corners (1, 1), (1, 13) and (12, 1).
        const int m = std::min(inner.bottom - inner.top - 1, inner.right - inner.left + 1);
        const QPoint corners[3] = {QPoint(inner.left, inner.top), QPoint(inner.left, inner.bottom),
                                   QPoint(inner.left + m, inner.top)};
        context.FillPolygonRGB(corners, 3, tag);
    }
    // Drawn after the tag, so that the triangle does not cover the text.
    context.DrawTextInBox(QPoint(inner.left, inner.top), inner.GetSize(), GetShownText(),
                          kTextColor, kNoColor, kTextFormat);
    context.DrawFrame(m_bounds, kTextColor, 1);
    context.ReleaseFont();
    if (formerView != nullptr)
        context.SetView(*formerView, formerClip);
}

void LabelControl::Invalidate()
{
    if (!m_bounds.IsEmpty())
        m_cell.InvalidateRect(m_bounds);
}

// Pool sheets give one line with the image's name. Match-set and analysis-set sheets gather up to
// three lines: the class path, the match-set path and the reference mark. Other sheets give an
// empty text, which shows no tip.
NString LabelControl::GetHoverText() const
{
    GelPane* pane = m_cell.GetPane();
    Sheet* sheet = pane != nullptr ? pane->GetSheet() : nullptr;
    if (sheet == nullptr)
        return NString();
    const std::string name = pane->GetName().GetText();
    if (sheet->GetKind() == Sheet::kImagePoolSheet)
        return NString((name + " (image)").c_str());
    if (sheet->GetKind() != Sheet::kMatchSetSheet && sheet->GetKind() != Sheet::kAnalysisSetSheet)
        return NString();
    const NPopulationLeaf* leaf = pane->GetGel().GetLeaf();
    std::string lines;
    auto addLine = [&lines](const std::string& line)
    {
        if (!lines.empty())
            lines += '\n';
        lines += line;
    };
    if (const auto* analysis = dynamic_cast<const AnalysisSetSheet*>(sheet))
    {
        std::string line;
        const NPopulation* root =
            leaf != nullptr ? const_cast<NPopulationLeaf*>(leaf)->GetRoot() : nullptr;
        // An unnamed root adds nothing, so the path does not start with a lone backslash. With
        // root "Study", class path "Control" and pane "r1" the line reads "Study\Control\r1
        // (Class)".
        if (root != nullptr && root->GetName().GetLength() > 0)
            line = std::string(root->GetName().GetText()) + "\\";
        const GelStackPane* stack = m_cell.GetStackPane();
        const NClass* found = nullptr;
        const NDynamicArray<NClass*>& classes = analysis->GetClasses();
        // The stack's title is the key to its class; the search ends at the first match and does
        // not run without a stack.
        for (int i = 0; stack != nullptr && found == nullptr && i < classes.GetCount(); ++i)
            found = FindClassNamed(classes[i], stack->GetTitle().GetText());
        line += ClassPath(found) + "\\" + name + " (Class)";
        addLine(line);
    }
    if (leaf != nullptr)
        addLine(MatchSetPath(leaf) + " (MatchSet)");
    if (sheet->GetReference() == pane)
        addLine("Sheet display reference");
    // A pane that has neither leaf nor reference mark, and is in no analysis set, still shows its
    // name.
    return NString((lines.empty() ? name : lines).c_str());
}

void LabelControl::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    const QPoint point = event.GetPositionIn(m_cell);
    if (!m_bounds.Contains(point))
        return;
    (void)SetViewCursor(0);
    // Set before the text is looked at, so a move over the label is taken even when there is no
    // tip to show.
    handled = true;
    QRootPane* root = m_cell.GetRootPane();
    const NString text = GetHoverText();
    if (root == nullptr || text.GetLength() == 0)
        return;
    const QPoint at = m_cell.MapPointTo(point, nullptr);
    // The rectangle reaches 3 pixels to each side of the pointer: (40, 10) gives 37 to 43 across
    // and 7 to 13 down.
    root->ShowTitleTip(at, QPoint(0, 18), text, QRect(at.x - 3, at.y - 3, at.x + 3, at.y + 3),
                       nullptr, nullptr);
}

// A press inside the box counts as taken even when nothing follows from it, as with an empty cell
// or another button.
bool LabelControl::OnMouseDown(const NMouseEvent& event)
{
    const QPoint point = event.GetPositionIn(m_cell);
    if (!m_bounds.Contains(point))
        return false;
    GelPane* pane = m_cell.GetPane();
    NGridPane* grid = m_cell.GetGrid();
    if (event.button == NMouseEvent::kRight && pane != nullptr)
    {
        OpenPoolMenu(*pane, point);
        return true;
    }
    if (event.button != NMouseEvent::kLeft || pane == nullptr || grid == nullptr)
        return true;
    // An unselected pane is selected before the drag so that it is part of what is dragged. For a
    // selected one the toggle waits until no drag took place; otherwise pressing on a multiple
    // selection would change it before it could be dragged.
    const bool wasSelected = pane->IsSelected();
    if (!wasSelected)
        (void)grid->SelectView(pane, event.keys);
    const QRect screen = m_cell.MapRectToScreen(m_bounds);
    const bool dragged = StartDrag(screen, m_cell.MapToScreen(point), nullptr);
    if (!dragged && wasSelected)
    {
        // The toggle of a selected pane: Ctrl keeps the others.
        (void)grid->SelectView(pane, event.keys | NMouseEvent::kControl);
    }
    return true;
}

void LabelControl::OpenPoolMenu(GelPane& pane, const QPoint& point)
{
    Sheet* sheet = pane.GetSheet();
    SheetsManager* manager = sheet != nullptr ? sheet->GetManager() : nullptr;
    // The commands act on the pool sheet, so the menu opens only when this pane's sheet is that
    // sheet and is in front.
    if (manager == nullptr || manager->GetCurrentSheet() != sheet || sheet != GetImagePoolSheet())
        return;
    PopUpMenu menu(ImagePoolSheetMenu::Get().GetItemMenu());
    menu.EnableItem(ImagePoolSheetMenu::kHide, pane.IsSelected());
    menu.EnableItem(ImagePoolSheetMenu::kRemove, pane.IsSelected());
    const int chosen = menu.Track(m_cell.MapToScreen(point));
    // Zero means that no entry was chosen.
    if (chosen != 0)
        RunImagePoolPaneCommand(pane, chosen);
}

// The caller owns the answer. The pane is fetched through the cell, and a sheet that is not null
// implies a pane that is not null, which the fixed-layout branch relies on.
std::unique_ptr<DragAndDrop::Objects> LabelControl::CreateDragObjects(const QPoint& /*point*/,
                                                                      void* /*context*/)
{
    GelPane* pane = m_cell.GetPane();
    Sheet* sheet = pane != nullptr ? pane->GetSheet() : nullptr;
    GelStackPane* stack = m_cell.GetStackPane();
    if (sheet == nullptr || stack == nullptr)
        return nullptr;
    auto objects = std::make_unique<DragAndDrop::Objects>(static_cast<NVisualObject*>(&m_cell),
                                                          sheet->GetReferenceKindCode());
    if (HasFixedLayout(*stack))
    {
        // In a fixed layout the pane goes alone, even when others are selected.
        objects->Add(static_cast<NVisualObject*>(pane), IsPoolGroupPane(*sheet, *stack)
                                                            ? GelGridCell::kDragDigeFixedLayoutPane
                                                            : GelGridCell::kDragFixedLayoutPane);
        return objects;
    }
    NDynamicArray<GelPane*> selected;
    sheet->GetSelectedPanes(selected);
    for (int i = 0; i < selected.GetCount(); ++i)
    {
        // The kind is decided by each pane's own stack, not by the label's, so one drag can hold
        // both DIGE panes and plain ones.
        const GelGridCell* cell = selected[i]->GetGridCell();
        const GelStackPane* own = cell != nullptr ? cell->GetStackPane() : nullptr;
        const bool dige = own != nullptr && IsPoolGroupPane(*sheet, *own);
        objects->Add(static_cast<NVisualObject*>(selected[i]),
                     dige ? GelGridCell::kDragDigePanes : GelGridCell::kDragSelectedPanes);
    }
    if (objects->GetCount() == 0)
        return nullptr;
    return objects;
}
