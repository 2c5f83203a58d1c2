/*
 * Draws a strip of name tabs and turns mouse input on them into selections, drags, menu commands
 * and cell moves. One class serves two strips, told apart by m_pageStrip: the panes of a stack
 * beyond its page, or the stack itself and, at the end of a page, the stacks that follow. Draw
 * calls LayoutNames, which rebuilds m_names, and hit testing, hover texts and clicks work on those
 * stored rectangles. A name holds a grid index, which ObjectAt and NameText look up in the named
 * grid when they need the cell.
 */
#include "sheets/StackControlPane.h"

#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "project/FileContainer.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/MatchSetPaths.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/ResourceIcon.h"
#include "sheets/Sheet.h"
#include "sheets/StackLayout.h"
#include "ui/PopUpMenu.h"
#include "ui/QFont.h"
#include "ui/SharedMenus.h"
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
constexpr int kLineColor = 1;
constexpr int kArrowColor = 38;
constexpr int kHighlightColor = 18;
constexpr int kNoColor = 44;
constexpr int kNameCursor = 9;
constexpr int kIconSize = 16;
constexpr int kSetIconStep = 17;
constexpr int kClassImage = 504;
constexpr int kMatchSetImage = 512;
constexpr int kFirstChildImage = 513;
constexpr int kFlaggedMatchSetImage = 515;
constexpr int kFlaggedFirstChildImage = 516;

/// Width of one line of text in the strip font, without the measuring margin.
int Extent(const NBaseString& text)
{
    int width = 0;
    int height = 0;
    StackControlPane::GetFont().GetTextSize(width, height, text);
    // A measured width of 32 gives 30; the lower bound keeps a very short text from getting a
    // negative width.
    return std::max(width - 2, 0);
}

// The lowest byte becomes the first component and the top byte is dropped: 0x00FF8040 gives
// QColor(0x40, 0x80, 0xFF).
QColor ColorOf(std::uint32_t rgb)
{
    return QColor(std::uint8_t(rgb & 0xFF), std::uint8_t(rgb >> 8 & 0xFF),
                  std::uint8_t(rgb >> 16 & 0xFF));
}

} // namespace

const NRuntimeInfo StackControlPane::s_runtimeInfo("StackControlPane");

int StackControlPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* StackControlPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& StackControlPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

void StackControlPane::ActionCellMove::Perform()
{
    (void)m_grid.MoveCell(m_from, m_to, m_grid.GetWrap());
}

NVisualObject* StackControlPane::ActionCellMove::GetTarget()
{
    return &m_grid;
}

StackControlPane::StackControlPane(GelStackPane& stack, bool pageStrip)
    : NView(&stack), m_stack(stack), m_pageStrip(pageStrip)
{
}

StackControlPane::~StackControlPane() = default;

const QFont& StackControlPane::GetFont()
{
    // Built on the first call and shared from then on, so the widths measured in Extent belong to
    // the font that the names are drawn with.
    static const QFont font;
    return font;
}

// The page strip names the panes in the stack's inner grid, the other strip the stacks in the grid
// around it. The result can be null for the latter, so callers have to test it.
NGridPane* StackControlPane::GetNamedGrid() const
{
    return m_pageStrip ? &m_stack.GetInnerGrid() : m_stack.GetGrid();
}

void StackControlPane::SetHighlightedIndex(int index)
{
    if (index == m_highlighted)
        return;
    // m_highlighted changes before either name is drawn, because DrawName compares with it: the
    // former name gets its state colour back and the new one the highlight. An index without a
    // name in the strip, such as -1, draws nothing.
    const int former = m_highlighted;
    m_highlighted = index;
    DrawNameNow(former);
    DrawNameNow(index);
}

void StackControlPane::DrawNameNow(int index)
{
    const int at = FindName(index);
    if (at < 0)
        return;
    // This draws outside Draw with the rectangles of the last layout. Calling LayoutNames here
    // would reset m_highlighted before the name is drawn.
    const std::unique_ptr<QDrawContext> context = QDrawContext::Create(*this);
    if (context == nullptr)
        return;
    context->SetFont(GetFont());
    DrawName(*context, m_names[std::size_t(at)]);
    context->ReleaseFont();
}

void StackControlPane::LayoutNames()
{
    // Taken before m_names is cleared, because a page strip wants height 0 without names and the
    // line height plus 2 with them. The comparison after the loop needs the former value.
    const int heightBefore = GetPreferredHeight();
    m_names.clear();
    // Right and bottom lie before left and top, so no point is inside. A page strip leaves it like
    // this, which is why a press there selects only with keys held.
    m_ownName = QRect(0, 0, -1, -1);
    m_highlighted = -1;
    const QPoint size = GetSize();
    // A page strip lays its names out at the height they have when shown, whatever height it
    // has now: which names fit depends on its width alone.
    const int h = m_pageStrip ? GetFont().GetLineHeight() + 2 : size.y;
    // Room for the slanted sides of the tabs.
    const QRect r(h / 2 - 1, 0, size.x - 1 - (h / 2 - 1), h - 1);
    NGridPane* grid = GetNamedGrid();
    if (grid == nullptr)
        return;
    if (m_pageStrip)
    {
        m_ellipsis = QRect(0, 0, -1, -1);
        // The first cell beyond the page: with 2 columns and 2 rows the strip names the cells from
        // index 4 on.
        m_firstIndex = grid->GetColumns() * grid->GetRows();
        // The arrows take the last 20 pixels, 10 each. With r.right at 192 the right arrow spans
        // 183 to 192 and the left one 173 to 182, and names have to end by 172.
        m_rightArrow = QRect(r.right - 9, r.top, r.right, r.bottom);
        m_leftArrow = QRect(r.right - 19, r.top, r.right - 10, r.bottom);
        const int limit = r.right - 20;
        int previous = r.left - 1;
        for (int i = std::max(m_firstIndex, 0); i < grid->GetCount(); ++i)
        {
            // previous is the right edge of the name before. With previous at 6 and a text 30
            // pixels wide the name spans 8 to 40, which leaves pixel 7 free as a gap and gives the
            // name 3 pixels more than its text.
            const QRect cell(previous + 2, r.top, previous + Extent(NameText(i)) + 4, r.bottom);
            if (cell.right > limit)
            {
                const int dots = Extent(NStr("...")) + 2;
                QRect ellipsis(cell.left, r.top, cell.left + dots, r.bottom);
                // When the dots do not fit behind the last name either, they take its place and
                // that name is given up. If no name was laid out there is none to give up, and
                // Draw then shows neither dots nor arrows.
                if (ellipsis.right > limit && !m_names.empty())
                {
                    ellipsis.left = m_names.back().rect.left;
                    ellipsis.right = ellipsis.left + dots;
                    m_names.pop_back();
                }
                m_ellipsis = ellipsis;
                break;
            }
            m_names.push_back({i, cell});
            previous = cell.right;
        }
        // Only a change of the height asks the stack again: its layout moves the strip, which
        // draws it, which lays the names out again.
        if (GetPreferredHeight() != heightBefore)
            m_stack.OnStripHeightChanged();
        return;
    }
    const int own = grid->IndexOf(&m_stack);
    m_firstIndex = std::max(own, 0);
    const int perPage = grid->GetColumns() * grid->GetRows();
    // Just the stack in the last cell of the page also names those beyond it. With 2 columns, 1
    // row and 5 stacks, stack 0 names itself alone, while stack 1 names 1 to 4.
    const int last = m_firstIndex + 1 == perPage ? grid->GetCount() - 1 : m_firstIndex;
    const int height = r.bottom - r.top + 1;
    const int width = r.right - r.left + 1;
    if (last <= m_firstIndex)
    {
        m_ownName = r;
        m_names.push_back(
            {m_firstIndex, QRect(r.left + height / 2, r.top, r.right - height / 2, r.bottom)});
        return;
    }
    m_ownName = r;
    m_ownName.right = width / 2;
    m_names.push_back({m_firstIndex, QRect(m_ownName.left + height / 2, m_ownName.top,
                                           m_ownName.right - height / 2, m_ownName.bottom)});
    // The others share the space right of the own name. With r from 7 to 192 the own name ends at
    // 93, and three others get (192 - 93) / 3 = 33 pixels each, starting at 94, 127 and 160,
    // provided that 33 is not below kMinShare.
    const int others = last - m_firstIndex;
    int share = (r.right - m_ownName.right) / others;
    int cells = others;
    // Below the minimum the width is held and the number of names is cut instead. Stacks left out
    // have no entry in m_names, so FindName gives -1 for them.
    if (share < kMinShare)
    {
        share = kMinShare;
        cells = std::min(others, width / kMinShare);
    }
    for (int k = 0; k < cells; ++k)
    {
        const int left = m_ownName.right + 1 + k * share;
        m_names.push_back(
            {m_firstIndex + 1 + k, QRect(left, r.top + 1, left + share - 1, r.bottom)});
    }
}

int StackControlPane::GetPreferredHeight() const
{
    if (m_pageStrip && m_names.empty())
        return 0;
    return GetFont().GetLineHeight() + 2;
}

// Returns a grid index, while FindName turns such an index into a position in m_names. The two
// must not be mixed: behind a page of 4 panes, index 4 is at position 0.
int StackControlPane::NameAt(const QPoint& point) const
{
    for (auto name = m_names.rbegin(); name != m_names.rend(); ++name)
        if (name->rect.Contains(point))
            return name->index;
    return -1;
}

int StackControlPane::FindName(int index) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i].index == index)
            return int(i);
    return -1;
}

// The strip kind fixes the class of the object returned, and DrawName and GetHoverText rely on
// that for their static casts. RuntimeCast returns a void pointer, so its result has to be cast to
// the very class asked for before it becomes a base pointer.
NVisualObject* StackControlPane::ObjectAt(int index) const
{
    NGridPane* grid = GetNamedGrid();
    NGridCell* cell = grid != nullptr ? grid->GetCell(index) : nullptr;
    if (cell == nullptr)
        return nullptr;
    if (m_pageStrip)
    {
        auto* paneCell = static_cast<GelGridCell*>(cell->RuntimeCast(GelGridCell::s_runtimeInfo));
        return paneCell != nullptr ? static_cast<NVisualObject*>(paneCell->GetPane()) : nullptr;
    }
    return static_cast<GelStackPane*>(cell->RuntimeCast(GelStackPane::s_runtimeInfo));
}

NString StackControlPane::NameText(int index) const
{
    NGridPane* grid = GetNamedGrid();
    NGridCell* cell = grid != nullptr ? grid->GetCell(index) : nullptr;
    return cell != nullptr ? NString(cell->GetSubtitle()) : NString();
}

// Centres the text in the name: an inner width of 40 from 10 to 49 and a text of 20 give 20 to 39.
// A text too wide for that gets the whole inner rectangle. GetHoverText uses the same rectangle to
// tell the text from the images beside it.
QRect StackControlPane::TextRect(const NameCtrl& name) const
{
    QRect inner = name.rect;
    inner.Inset(1, 1);
    const int width = Extent(NameText(name.index));
    if (width >= inner.right - inner.left + 1)
        return inner;
    const int left = inner.left + (inner.right - inner.left + 1 - width) / 2;
    return QRect(left, inner.top, left + width - 1, inner.bottom);
}

void StackControlPane::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    context.FillRectRGB(GetRectIn(this), GetBackgroundColor());
    LayoutNames();
    context.SetFont(GetFont());
    // Drawn last to first, so that a tab covers the slanted side of the one after it and the
    // stack's own name, the first entry, ends on top.
    for (auto name = m_names.rbegin(); name != m_names.rend(); ++name)
        DrawName(context, *name);
    if (m_pageStrip && !m_names.empty())
    {
        for (const auto& [button, left] : {std::pair{m_leftArrow, true}, {m_rightArrow, false}})
        {
            const int cx = (button.left + button.right) / 2;
            const int cy = (button.top + button.bottom) / 2;
            const QPoint leftward[3] = {{cx + 2, cy - 4}, {cx + 2, cy + 4}, {cx - 2, cy}};
            const QPoint rightward[3] = {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
            context.FillPolygon(left ? leftward : rightward, 3, kArrowColor);
        }
        if (!m_ellipsis.IsEmpty())
            context.DrawTextRGB(QPoint(m_ellipsis.left, m_ellipsis.top), m_ellipsis.GetSize(),
                                NStr("..."), GlobalColorTable::Get(kLineColor),
                                GetBackgroundColor(), 0);
    }
    context.ReleaseFont();
}

void StackControlPane::DrawName(QDrawContext& context, const NameCtrl& name)
{
    const NVisualObject* object = ObjectAt(name.index);
    const auto* view = object != nullptr ? dynamic_cast<const NBaseView*>(object) : nullptr;
    // An index whose cell yields no object still gets a tab, in the normal colour.
    int color = view != nullptr ? view->GetStateColor(!m_pageStrip && name.index != m_firstIndex)
                                : NBaseView::kNormalColor;
    if (name.index == m_highlighted)
        color = kHighlightColor;
    const int l = name.rect.left;
    const int t = name.rect.top;
    const int r = name.rect.right;
    const int b = name.rect.bottom;
    const int h = b - t;
    if (m_pageStrip)
    {
        context.FillRect(name.rect, color);
        context.SetPen(kLineColor, 1);
        // Lines leave out their end pixel.
        context.DrawLine(QPoint(l, t - 1), QPoint(l, b + 1));
        context.DrawLine(QPoint(r, t), QPoint(r, b + 1));
        context.DrawLine(QPoint(l, b), QPoint(r + 1, b));
        const auto* pane = static_cast<const GelPane*>(object);
        Sheet* sheet = m_stack.GetSheet();
        if (pane != nullptr && sheet != nullptr)
        {
            const QColor tag = sheet->GetPaneTagColor(*pane);
            // Two colours count as no tag here: table entry kNoColor and QColor(0, 0, 0, 1).
            if (tag != GlobalColorTable::Get(kNoColor) && !(tag == QColor(0, 0, 0, 1)))
            {
                // The tag fills the top left corner beside the border line. Its legs are as long
                // as the name is high less 2, or as wide as the name when that is narrower.
                const int m = std::min(h - 2, r - l);
                const QPoint corners[3] = {{l + 1, t}, {l + 1, b - 1}, {l + 1 + m, t}};
                context.FillPolygonRGB(corners, 3, tag);
            }
        }
    }
    else
    {
        // The sides slant out beyond the name's rectangle: with l at 20, r at 80 and h at 16 the
        // top edge runs from 16 to 84 and the foot from 4 to 96. Neighbouring tabs therefore
        // overlap at the foot, and hit testing uses the plain rectangle.
        const QPoint tab[6] = {{l - h / 4, t}, {r + h / 4, t}, {r + h / 2, t + h / 6},
                               {r + h, t + h}, {l - h, t + h}, {l - h / 2, t + h / 6}};
        context.FillPolygon(tab, 6, color, kLineColor, 1);
        const auto* stack = static_cast<const GelStackPane*>(object);
        // A stack in the line colour gets no swatch. With r at 80 and h at 16 the swatch spans 54
        // to 64 across.
        if (stack != nullptr && stack->GetColour() != QDrawContext::ColourOf(kLineColor))
            context.FillRectRGB(QRect(r + 6 - 2 * h, t + 3, r - h, t + h - 3),
                                ColorOf(stack->GetColour()));
    }
    QRect inner = name.rect;
    inner.Inset(1, 1);
    const QRect text = TextRect(name);
    context.DrawTextInBox(QPoint(text.left, text.top), text.GetSize(), NameText(name.index),
                          kLineColor, kNoColor, 0);
    if (m_pageStrip || name.index != m_firstIndex)
        return;
    DrawResourceIcon(context, GetLayoutIconId(), QPoint(inner.right - 8 - h / 4, inner.top));
    for (const SetImage& image : GetSetImages())
        DrawResourceIcon(context, image.bitmap, QPoint(image.rect.left, image.rect.top));
}

int StackControlPane::GetLayoutIconId() const
{
    return GetLayoutIcon(m_stack.GetLayout(), m_stack.GetPaneCount() > 1);
}

std::vector<StackControlPane::SetImage> StackControlPane::GetSetImages() const
{
    std::vector<SetImage> images;
    const int own = FindName(m_firstIndex);
    Sheet* sheet = m_stack.GetSheet();
    if (m_pageStrip || own < 0 || sheet == nullptr || m_stack.GetPaneCount() == 0)
        return images;
    QRect inner = m_names[std::size_t(own)].rect;
    inner.Inset(1, 1);
    // Images are 16 pixels wide and start 17 apart: with inner.left at 20 the first spans 20 to 35
    // and the second 37 to 52. Drawing, clicks and hover texts share these rectangles.
    const auto at = [&](int j) {
        const int left = inner.left + kSetIconStep * j;
        return QRect(left, inner.top, left + kIconSize - 1, inner.top + kIconSize - 1);
    };
    if (sheet->GetKind() == Sheet::kAnalysisSetSheet)
    {
        // The null node marks a class image: GetHoverText answers with the stack's title, and
        // OnMouseDown does not treat it as a button.
        images.push_back({kClassImage, at(0), nullptr});
        return images;
    }
    if (sheet->GetKind() != Sheet::kMatchSetSheet)
        return images;
    const Gel& gel = m_stack.GetPaneAt(0)->GetGel();
    const NPopulationLeaf* leaf = gel.GetLeaf();
    NPopulation* parent = leaf != nullptr ? leaf->GetParent() : nullptr;
    if (parent == nullptr)
        return images;
    // The nodes above the match set while each is the first child of its parent; the root
    // itself is not shown.
    std::vector<NPopulation*> nodes{parent};
    NPopulation* node = parent;
    int steps = 0;
    while (node->GetParent() != nullptr && node->GetParent()->GetChildCount() > 0 &&
           node->GetParent()->GetChild(0) == node)
    {
        node = node->GetParent();
        nodes.push_back(node);
        ++steps;
    }
    // Take a root R, its first child A and a match set M that is the first child of A: the climb
    // gives M, A, R in 2 steps, R is removed here, and M and A both get the first-child image. If
    // A is not the first child of R, the climb ends at A after 1 step and A gets the match set
    // image. Without a step the match set itself stays, even when it has no parent.
    if (steps > 0 && node->GetParent() == nullptr)
        nodes.pop_back();
    const bool flagged = gel.TypeFlag();
    for (int j = 0; j < int(nodes.size()); ++j)
    {
        const bool first = j < steps;
        const int bitmap = flagged ? (first ? kFlaggedFirstChildImage : kFlaggedMatchSetImage)
                                   : (first ? kFirstChildImage : kMatchSetImage);
        images.push_back({bitmap, at(j), nodes[std::size_t(j)]});
    }
    return images;
}

NString StackControlPane::GetHoverText(const QPoint& point) const
{
    if (m_pageStrip)
        return NString();
    const int at = FindName(NameAt(point));
    if (at < 0)
        return NString();
    const NameCtrl& name = m_names[std::size_t(at)];
    const auto* stack = static_cast<const GelStackPane*>(ObjectAt(name.index));
    Sheet* sheet = m_stack.GetSheet();
    if (stack == nullptr || stack->GetPaneCount() == 0 || sheet == nullptr)
        return NString();
    const std::string stackName = stack->GetTitle().GetText();
    if (!TextRect(name).Contains(point))
    {
        // Over an image of the own name: the match set it stands for, or the stack's class.
        if (name.index != m_firstIndex)
            return NString();
        for (const SetImage& image : GetSetImages())
            if (image.rect.Contains(point))
                return image.node != nullptr ? NString(image.node->GetName())
                                             : NString(stackName.c_str());
        return NString();
    }
    switch (sheet->GetKind())
    {
    case Sheet::kMatchSetSheet:
    {
        const NPopulationLeaf* leaf = stack->GetPaneAt(0)->GetGel().GetLeaf();
        const NPopulation* node = leaf != nullptr ? leaf->GetParent() : nullptr;
        return NString(node != nullptr ? (MatchSetPath(node) + " (matchSet)").c_str()
                                       : stackName.c_str());
    }
    case Sheet::kAnalysisSetSheet:
    {
        NPopulation* population = sheet->GetPopulation();
        const NPopulation* root = population != nullptr ? population->GetRoot() : nullptr;
        const NClass* found = nullptr;
        // The search ends at the first class list that has a class of the stack's title, so later
        // lists are not consulted; found stays null when no list has one.
        if (const auto* analysis = dynamic_cast<const AnalysisSetSheet*>(sheet))
            for (int i = 0; found == nullptr && i < analysis->GetClasses().GetCount(); ++i)
                found = FindClassNamed(analysis->GetClasses()[i], stackName.c_str());
        const std::string rootName = root != nullptr ? root->GetName().GetText() : "";
        return NString((rootName + "\\" + ClassPath(found) + " (class)").c_str());
    }
    case Sheet::kImagePoolSheet:
        return NString(("Image Pool " + stackName).c_str());
    default:
        return NString();
    }
}

void StackControlPane::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    const QPoint point = event.GetPositionIn(*this);
    const int at = NameAt(point);
    (void)SetViewCursor(at < 0 || at == m_firstIndex ? 0 : kNameCursor);
    handled = true;
    QRootPane* root = GetRootPane();
    if (root == nullptr)
        return;
    const NString text = GetHoverText(point);
    if (text.GetLength() == 0)
        return;
    // The tip is placed in window coordinates, and so is the square around the pointer passed with
    // it: a pointer at (100, 50) gives 97 to 103 across and 47 to 53 down.
    const QPoint window = MapPointTo(point, nullptr);
    root->ShowTitleTip(window, QPoint(0, 18), text,
                       QRect(window.x - 3, window.y - 3, window.x + 3, window.y + 3), nullptr,
                       nullptr);
}

void StackControlPane::OnMouseLeave()
{
    if (QRootPane* root = GetRootPane())
        root->HideTitleTip();
}

// The tests go from the special to the plain: page arrows, empty strip, layout menu box, set
// images, and then selecting, dragging or moving. The menu box and the images lie on the own name,
// so handling the name first would swallow their clicks.
bool StackControlPane::OnMouseDown(const NMouseEvent& event)
{
    NGridPane* grid = GetNamedGrid();
    if (grid == nullptr)
        return true;
    const QPoint point = event.GetPositionIn(*this);
    if (m_pageStrip && !m_names.empty())
    {
        // Each arrow shifts the page by one cell. With 4 cells on the page the left arrow brings
        // cell 4 to the front, and the right arrow sends cell 0 to index 4, just beyond the page.
        const int perPage = grid->GetColumns() * grid->GetRows();
        if (m_leftArrow.Contains(point) || m_rightArrow.Contains(point))
        {
            if (m_leftArrow.Contains(point))
                (void)grid->MoveCell(perPage, 0, true);
            else
                (void)grid->MoveCell(0, perPage, true);
            grid->Invalidate();
            return true;
        }
    }
    if (m_names.empty())
        return grid->OnMouseDown(event);
    const int at = NameAt(point);
    if (!m_pageStrip && at == m_firstIndex && InLayoutMenuBox(point))
    {
        OpenLayoutMenu(event);
        return true;
    }
    if (!m_pageStrip && at == m_firstIndex)
        for (const SetImage& image : GetSetImages())
            if (image.node != nullptr && image.rect.Contains(point))
            {
                SelectPanesOfNode(*image.node);
                return true;
            }
    if (at < 0 || event.doubleClick)
        return true;
    auto* object = dynamic_cast<NBaseView*>(ObjectAt(at));
    const bool selecting = m_ownName.Contains(point) || event.keys != 0;
    bool selected = false;
    // An object not yet selected is selected before the drag, because CreateDragObjects may
    // collect the selected stacks. One already selected is left alone until StartDrag has returned
    // false, so that pressing one of several selected stacks can drag them together.
    if (selecting && object != nullptr && !object->IsSelected())
    {
        (void)grid->SelectView(object, event.keys);
        RedrawPendingViews();
        selected = true;
    }
    // Looked up by index only now, since a redraw of the strip rebuilds m_names and would leave an
    // earlier reference dangling.
    const NameCtrl& name = m_names[std::size_t(FindName(at))];
    if (StartDrag(MapRectToScreen(name.rect), MapToScreen(point), nullptr))
        return true;
    if (selecting)
    {
        if (!selected && object != nullptr)
            (void)grid->SelectView(object, event.keys);
        return true;
    }
    // A plain click on another name brings its cell here: to the front of the page for a pane, to
    // this stack's own index for a stack. The action is a local object, so nothing may keep its
    // address after HandleAction returns.
    ActionCellMove action(*grid, at, m_pageStrip ? 0 : m_firstIndex);
    grid->HandleAction(&action);
    grid->Invalidate();
    return true;
}

void StackControlPane::SelectPanesOfNode(NPopulation& node)
{
    Sheet* sheet = m_stack.GetSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<Gel*> gels;
    node.GetOpenGels(gels, false);
    NDynamicArray<GelPane*> panes;
    sheet->CollectPanesOfGels(gels, panes);
    sheet->SelectPanes(panes, true);
}

bool StackControlPane::InLayoutMenuBox(const QPoint& point) const
{
    const int own = FindName(m_firstIndex);
    if (own < 0)
        return false;
    QRect inner = m_names[std::size_t(own)].rect;
    inner.Inset(1, 1);
    // With inner.right at 80 the box covers x from 72 to 87, 16 pixels around the right end of the
    // name. The lower limit of 15 is counted from the top of the strip and does not follow the
    // font.
    return point.x >= inner.right - 8 && point.x <= inner.right + 7 && point.y >= inner.top - 1 &&
           point.y <= 15;
}

void StackControlPane::OpenLayoutMenu(const NMouseEvent& event)
{
    PopUpMenu popUp(GetStackMenus().layout);
    // A stack of one pane still opens the menu, with its entries disabled. A result of 0 means
    // that nothing was chosen.
    popUp.EnableAll(m_stack.GetPaneCount() > 1);
    const int chosen = popUp.Track(MapToScreen(event.GetPositionIn(*this)));
    if (chosen != 0)
        (void)ApplyStackLayout(m_stack, chosen);
}

std::unique_ptr<DragAndDrop::Objects> StackControlPane::CreateDragObjects(const QPoint& point,
                                                                          void* /*context*/)
{
    NVisualObject* object = ObjectAt(NameAt(point));
    if (object == nullptr)
        return nullptr;
    if (auto* pane = static_cast<GelPane*>(object->RuntimeCast(GelPane::s_runtimeInfo)))
    {
        Sheet* sheet = pane->GetSheet();
        const int kind = sheet != nullptr ? sheet->GetReferenceKindCode() : 0;
        // For reference kind 1 the stack's title decides, for other kinds the flag of the gel.
        const bool dige =
            kind == 1 ? !IsFilesFolderName(m_stack.GetTitle()) : pane->GetGel().TypeFlag();
        const QPoint layout = m_stack.GetLayout();
        // The value after either constant is used for a stack whose layout sets columns or rows,
        // so both constants need their successor kept for that meaning.
        const int code = (dige ? GelGridCell::kDragDigePanes : GelGridCell::kDragSelectedPanes) +
                         (layout.x > 0 || layout.y > 0 ? 1 : 0);
        auto objects = std::make_unique<DragAndDrop::Objects>(
            static_cast<NVisualObject*>(pane->GetGridCell()), kind);
        objects->Add(static_cast<NVisualObject*>(pane), code);
        return objects;
    }
    auto* stack = static_cast<GelStackPane*>(object->RuntimeCast(GelStackPane::s_runtimeInfo));
    NGridPane* grid = GetNamedGrid();
    if (stack == nullptr || grid == nullptr)
        return nullptr;
    Sheet* sheet = stack->GetSheet();
    auto objects = std::make_unique<DragAndDrop::Objects>(
        static_cast<NVisualObject*>(stack), sheet != nullptr ? sheet->GetReferenceKindCode() : 0);
    // A grid with set columns or rows drags the pressed stack alone. Otherwise the selected stacks
    // go along, and the pressed one is among them only if it is selected.
    const QPoint layout = grid->GetGridSize();
    if (layout.x > 0 || layout.y > 0)
        objects->Add(static_cast<NVisualObject*>(stack), GelStackPane::kDragFixedStack);
    else
    {
        NDynamicArray<int> selected;
        grid->GetSelectedIndices(selected);
        for (int i = 0; i < selected.GetCount(); ++i)
            objects->Add(static_cast<NVisualObject*>(grid->GetCell(selected[i])),
                         GelStackPane::kDragSelectedStacks);
    }
    // With no stack selected the list stays empty, and null is returned in place of an empty drag.
    if (objects->GetCount() == 0)
        return nullptr;
    return objects;
}
