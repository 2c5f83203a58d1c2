/*
 * Shows the sheets as a row of tabs, with a close and a layout button at the right end, and turns
 * clicks, drags and arrow keys into calls on the sheets manager. Tab order has to match the cell
 * order of the manager's grid, because a drag uses one index for both. The selection is kept as an
 * index, so code that removes or reorders tabs notes the selected sheet first and looks it up
 * again afterwards. Drawing and hit-testing both measure the tabs anew through GetTabRect, so they
 * agree. A click on another tab switches sheets through a delayed callback; an arrow key switches
 * at once.
 */
#include "sheets/SheetsTabCtrl.h"

#include "project/NClass.h"
#include "project/NPopulation.h"
#include "sheets/MatchSetPaths.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/ResourceIcon.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/PopUpMenu.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFont.h"
#include "ui/QMessage.h"
#include "view/GlobalColorTable.h"
#include "view/NGridPane.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"
#include "view/QInputDevice.h"
#include "view/QMouseTrack.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <strings.h>

namespace
{
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
// Bits of the modifier mask, tested with & on both a mouse event's keys and GetModifierKeys().
constexpr int kControlKey = 2;
constexpr int kAltKey = 4;
constexpr int kIconSize = 16;
constexpr int kTabPadding = 4;
constexpr int kLineColor = 1;
constexpr int kTabColor = 38;
constexpr int kSelectedTabColor = 35;
constexpr int kNoColor = 44;

// Captions are measured and drawn with this one font; a different font in either place would make
// the text miss its tab. It is built on first use.
const QFont& TabFont()
{
    static const QFont font;
    return font;
}

/// The tab under the pointer when all buttons are up.
class TabDrag : public QMouseTrack
{
public:
    TabDrag(SheetsTabCtrl& bar) : QMouseTrack(&bar, false, 0.0), m_bar(bar) {}
    void Track(const QPoint& point) override { m_over = m_bar.TabAt(point); }
    [[nodiscard]] int GetOver() const { return m_over; }

private:
    SheetsTabCtrl& m_bar;
    // Stays -1 when no tab is under the pointer, which OnMouseDown treats as a plain click.
    int m_over = -1;
};
} // namespace

SheetsTabCtrl::SheetsTabCtrl(SheetsManager& manager) : QRootPane(false, true), m_manager(manager)
{
    m_layoutMenu.Reset(NStr("Layout Settings"), false);
    m_layoutMenu.AddItem(kStackedCommand, NStr("Stacked"))
        .AddItem(kTiledCommand, NStr("Tiled"))
        .AddItem(kOneRowCommand, NStr("One Row"))
        .AddItem(kOneColumnCommand, NStr("One Column"))
        .AddItem(kFreeCommand, NStr("Free..."));
    if (Peer* peer = GetPeer())
        peer->PlaceAsTopBar(kBarHeight);
}

SheetsTabCtrl::~SheetsTabCtrl()
{
    // SelectPendingSheet gets this object as a raw pointer, so a callback still waiting must not
    // outlive the bar.
    QDelayedCallbackManager::Get().RemoveAll(this);
}

void SheetsTabCtrl::AddTab(Sheet& sheet)
{
    m_tabs.push_back(&sheet);
    Invalidate();
}

int SheetsTabCtrl::FindTab(const Sheet* sheet) const
{
    for (int i = GetTabCount() - 1; i >= 0; --i)
        if (m_tabs[std::size_t(i)] == sheet)
            return i;
    return -1;
}

// An unknown sheet leaves the selection as it was and answers false. Only the bar's highlight
// changes; the manager is not told.
bool SheetsTabCtrl::SelectTab(const Sheet* sheet)
{
    const int index = FindTab(sheet);
    if (index < 0)
        return false;
    m_selected = index;
    Invalidate();
    return true;
}

// The sheet is only compared by address, not used. With A, B, C and C selected, removing A moves
// the selection from 2 to 1; removing C itself leaves -1, no selection.
bool SheetsTabCtrl::RemoveTab(const Sheet* sheet)
{
    const int index = FindTab(sheet);
    if (index < 0)
        return false;
    const Sheet* selected = GetTabSheet(m_selected);
    m_tabs.erase(m_tabs.begin() + index);
    if (m_pendingSheet == sheet)
        m_pendingSheet = nullptr;
    m_selected = FindTab(selected);
    Invalidate();
    return true;
}

// Makes the tabs equal to sheets while keeping the selection on its sheet, or at -1 when that
// sheet is gone. Each sheet should occur once in the list.
void SheetsTabCtrl::SyncTabs(const std::vector<Sheet*>& sheets)
{
    if (sheets == m_tabs)
        return;
    const Sheet* selected = GetTabSheet(m_selected);
    // After step k the first k + 1 tabs match the list. From A, B, C to the list C, A: step 0
    // gives C, A, B, step 1 leaves that order, and the resize below cuts off B.
    for (std::size_t k = 0; k < sheets.size(); ++k)
    {
        const int at = FindTab(sheets[k]);
        if (at >= 0)
            m_tabs.erase(m_tabs.begin() + at);
        m_tabs.insert(m_tabs.begin() + std::ptrdiff_t(std::min(k, m_tabs.size())), sheets[k]);
    }
    m_tabs.resize(sheets.size());
    m_selected = FindTab(selected);
    Invalidate();
}

// Null for an index out of range, -1 included, so results of TabAt and m_selected can be passed in
// unchecked.
Sheet* SheetsTabCtrl::GetTabSheet(int index) const
{
    return index >= 0 && index < GetTabCount() ? m_tabs[std::size_t(index)] : nullptr;
}

NString SheetsTabCtrl::GetCaption(int index) const
{
    const Sheet* sheet = GetTabSheet(index);
    return sheet != nullptr ? NString(sheet->GetSubtitle()) : NString();
}

// Tabs lie side by side from x = 2, each as wide as its caption plus 28, so a changed caption
// shifts every tab after it. Captions of 50 and 30 pixels give 2 to 79 and 80 to 137, both ends
// included. A bad index gives a rectangle whose right is less than its left. The bar's width is
// not considered.
QRect SheetsTabCtrl::GetTabRect(int index) const
{
    if (index < 0 || index >= GetTabCount())
        return QRect(0, 0, -1, -1);
    int left = 2;
    for (int i = 0; i <= index; ++i)
    {
        int width = 0;
        int height = 0;
        TabFont().GetTextSize(width, height, GetCaption(i));
        const int tab = kTabPadding + kIconSize + kTabPadding + width + kTabPadding;
        if (i == index)
            return QRect(left, 1, left + tab - 1, kBarHeight - 2);
        left += tab;
    }
    return QRect(0, 0, -1, -1);
}

// Counted from the right edge, so the buttons follow a resize. In a bar 500 wide, close spans x
// 482 to 497 and layout 464 to 479, two pixels apart.
QRect SheetsTabCtrl::GetButtonRect(int button) const
{
    const int right = GetSize().x - 3 - (button == kLayoutButton ? kIconSize + 2 : 0);
    return QRect(right - kIconSize + 1, 1, right, kIconSize);
}

int SheetsTabCtrl::TabAt(const QPoint& point) const
{
    for (int i = 0; i < GetTabCount(); ++i)
        if (GetTabRect(i).Contains(point))
            return i;
    return -1;
}

// The current sheet can veto being left, so it is asked before the highlight moves. Its own tab,
// or any tab while no sheet is current, needs no consent.
bool SheetsTabCtrl::CanSelectItem(int index) const
{
    Sheet* sheet = GetTabSheet(index);
    Sheet* current = m_manager.GetCurrentSheet();
    return sheet != nullptr &&
           (sheet == current || current == nullptr || current->CanLeaveFor(sheet));
}

void SheetsTabCtrl::OnItemClick(int index, int keys)
{
    Sheet* sheet = GetTabSheet(index);
    if (sheet == nullptr)
        return;
    // On the current sheet's tab a plain click selects the sheet and a Ctrl click deselects it; no
    // switch takes place.
    if (sheet == m_manager.GetCurrentSheet())
    {
        sheet->SetSelected((keys & kControlKey) == 0);
        return;
    }
    if (!CanSelectItem(index))
        return;
    m_selected = index;
    Invalidate();
    // The highlight moves now and the switch follows in the callback. A second click before then
    // replaces the pending sheet, so the last one wins.
    m_pendingSheet = sheet;
    QDelayedCallbackManager::Get().Schedule(0.0, &SheetsTabCtrl::SelectPendingSheet, this);
}

void SheetsTabCtrl::SelectPendingSheet(void* data)
{
    auto* bar = static_cast<SheetsTabCtrl*>(data);
    // Cleared before the switch, so another callback that arrives later finds null and does
    // nothing.
    Sheet* sheet = std::exchange(bar->m_pendingSheet, nullptr);
    // The sheet may have gone meanwhile.
    if (sheet != nullptr && bar->m_manager.IndexOfSheet(sheet) >= 0)
        bar->m_manager.SelectSheetFromTab(sheet);
}

// Both indices are positions in the list, and to is the final one: moving 0 to 2 in A, B, C, D
// gives B, C, A, D.
void SheetsTabCtrl::OnItemMoved(int from, int to)
{
    if (from < 0 || to < 0 || from >= GetTabCount() || to >= GetTabCount() || from == to)
        return;
    NGridPane& grid = m_manager.GetSheetsGrid();
    const bool wasFirstShown = grid.GetFirstShown() == from;
    // The grid moves first, and the tabs stay untouched if it answers another position. For target
    // 0 the answer is not decisive and the move goes on.
    if (grid.MoveCell(from, to, false) != to && to != 0)
        return;
    // The grid remembers its first shown cell by index, so when that cell is the one moved, the
    // index is set to its new place.
    if (wasFirstShown)
        grid.SetFirstShown(to, false);
    grid.RelayoutNow();
    Sheet* moved = m_tabs[std::size_t(from)];
    const Sheet* selected = GetTabSheet(m_selected);
    m_tabs.erase(m_tabs.begin() + from);
    m_tabs.insert(m_tabs.begin() + to, moved);
    m_selected = FindTab(selected);
    Invalidate();
}

void SheetsTabCtrl::OnNavigateButtonClick(int button)
{
    Sheet* current = m_manager.GetCurrentSheet();
    if (current == nullptr)
        return;
    // Nothing of the sheet is used after Close, since it may be gone by then.
    if (button == kCloseButton)
    {
        (void)current->Close();
        return;
    }
    if (button != kLayoutButton)
        return;
    PopUpMenu menu(m_layoutMenu);
    NDynamicArray<GelStackPane*> stacks;
    current->GetStacks(stacks);
    // Arranging stacks needs at least two, so with fewer the menu opens with its items disabled.
    menu.EnableAll(stacks.GetCount() > 1);
    const QRect rect = GetButtonRect(kLayoutButton);
    const int chosen = menu.Track(MapToScreen(QPoint(rect.right, rect.bottom)));
    // 0 means nothing was chosen. Any other value is a command number, run through the manager's
    // command registry like other commands.
    if (chosen != 0)
    {
        QMessage message(chosen, true);
        (void)m_manager.DoCommand(message);
    }
    // The button's image follows the sheet's layout, which the command may have changed.
    InvalidateRect(MapRectTo(rect, nullptr));
}

// Offers to close the sheet under the pointer, which need not be the current one. A click beside
// the tabs opens no menu.
void SheetsTabCtrl::OnRightButtonDown(const QPoint& point)
{
    const int index = TabAt(point);
    Sheet* sheet = GetTabSheet(index);
    if (sheet == nullptr)
        return;
    Menu menu;
    menu.Reset(NStr("Sheet"), false);
    const std::string text = "Close '" + std::string(GetCaption(index).GetText()) + "'";
    menu.AddItem(kCloseCommand, NStr(text.c_str()));
    PopUpMenu popUp(menu);
    if (popUp.Track(MapToScreen(QPoint(point.x, point.y + 5))) == kCloseCommand)
        (void)sheet->Close();
}

NString SheetsTabCtrl::GetToolTipText(int index) const
{
    Sheet* sheet = GetTabSheet(index);
    if (sheet == nullptr)
        return NString();
    const std::string caption = GetCaption(index).GetText();
    NPopulation* node = sheet->GetPopulation();
    switch (sheet->GetKind())
    {
    case Sheet::kMatchSetSheet:
        return NString((MatchSetPath(node) + " (matchSet)").c_str());
    case Sheet::kAnalysisSetSheet:
    {
        // The caption stands in for the path when no class of the sheet has that name, compared
        // ignoring case.
        std::string path = caption;
        if (const auto* analysis = dynamic_cast<const AnalysisSetSheet*>(sheet))
            for (int i = 0; i < analysis->GetClasses().GetCount(); ++i)
                if (const NClass* cls = analysis->GetClasses()[i];
                    strcasecmp(cls->GetName().GetText(), caption.c_str()) == 0)
                {
                    path = ClassPath(cls);
                    break;
                }
        const NPopulation* root = node != nullptr ? node->GetRoot() : nullptr;
        const std::string rootName = root != nullptr ? root->GetName().GetText() : "";
        // A root named R and a path P give "R\P (class)"; without a root the text starts with the
        // backslash.
        return NString((rootName + "\\" + path + " (class)").c_str());
    }
    default:
        return NString(caption.c_str());
    }
}

// The kind is the index into the table: kind 1 gives 512, while -1 or 4 falls back to 551.
int SheetsTabCtrl::GetKindIcon(int kind)
{
    constexpr int kIcons[] = {273, 512, 504, 537};
    return kind >= 0 && kind < int(std::size(kIcons)) ? kIcons[kind] : 551;
}

int SheetsTabCtrl::GetLayoutButtonIcon() const
{
    const Sheet* current = m_manager.GetCurrentSheet();
    if (current == nullptr)
        return 0;
    const NGridPane& stacks = current->GetStackGrid();
    return GetLayoutIcon(stacks.GetGridSize(), stacks.GetCount() > 1);
}

// Repaints the whole bar whatever part was asked for. The buttons come after the tabs, so they
// stay visible where a long row of tabs reaches them.
void SheetsTabCtrl::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    context.FillRectRGB(GetRectIn(this), GetBackgroundColor());
    context.SetFont(TabFont());
    for (int i = 0; i < GetTabCount(); ++i)
    {
        const QRect tab = GetTabRect(i);
        context.FillRect(tab, i == m_selected ? kSelectedTabColor : kTabColor);
        context.DrawFrame(tab, kLineColor, 1);
        if (const Sheet* sheet = GetTabSheet(i))
            DrawResourceIcon(context, GetKindIcon(sheet->GetKind()),
                             QPoint(tab.left + kTabPadding, tab.top + 1));
        // The text box starts 24 pixels into the tab, past the icon and its padding, matching the
        // widths added up in GetTabRect.
        const int textLeft = tab.left + kTabPadding + kIconSize + kTabPadding;
        context.DrawTextInBox(QPoint(textLeft, tab.top + 1),
                              QPoint(tab.right - textLeft, tab.bottom - tab.top - 1), GetCaption(i),
                              kLineColor, kNoColor, 0);
    }
    if (m_manager.GetCurrentSheet() != nullptr)
    {
        // Close: a cross; layout: the image of the current sheet's layout.
        const QRect close = GetButtonRect(kCloseButton);
        context.SetPen(kLineColor, 1);
        context.DrawLine(QPoint(close.left + 4, close.top + 4),
                         QPoint(close.right - 3, close.bottom - 3));
        context.DrawLine(QPoint(close.right - 4, close.top + 4),
                         QPoint(close.left + 3, close.bottom - 3));
        const QRect layout = GetButtonRect(kLayoutButton);
        DrawResourceIcon(context, GetLayoutButtonIcon(), QPoint(layout.left, layout.top));
    }
    context.ReleaseFont();
}

bool SheetsTabCtrl::OnMouseDown(const NMouseEvent& event)
{
    const QPoint point = event.GetPositionIn(*this);
    if (event.button == NMouseEvent::kRight)
    {
        OnRightButtonDown(point);
        return true;
    }
    if (event.button != NMouseEvent::kLeft)
        return true;
    // Buttons are tested before tabs because a long row of tabs can run beneath them; this matches
    // the drawing order.
    for (const int button : {kCloseButton, kLayoutButton})
        if (GetButtonRect(button).Contains(point))
        {
            OnNavigateButtonClick(button);
            return true;
        }
    const int index = TabAt(point);
    if (index < 0)
        return true;
    TabDrag drag(*this);
    drag.Run(point);
    // Released over another tab, the pressed tab moves there. Released over itself or outside the
    // tabs, it counts as a click on the pressed tab.
    if (drag.GetOver() >= 0 && drag.GetOver() != index)
        OnItemMoved(index, drag.GetOver());
    else
        OnItemClick(index, event.keys);
    return true;
}

void SheetsTabCtrl::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    handled = true;
    const QPoint point = event.GetPositionIn(*this);
    const int index = TabAt(point);
    // Off the tabs the index is -1 and the text comes back empty, so the tip is hidden.
    const NString text = GetToolTipText(index);
    if (index < 0 || text.GetLength() == 0)
    {
        HideTitleTip();
        return;
    }
    const QPoint at = MapPointTo(point, nullptr);
    ShowTitleTip(at, QPoint(0, 18), text, MapRectTo(GetTabRect(index), nullptr), nullptr, nullptr);
}

// True means the key was used, even when the current sheet refuses to be left; false passes it on.
bool SheetsTabCtrl::OnKeyDown(int key)
{
    if (key != kKeyLeft && key != kKeyUp && key != kKeyRight && key != kKeyDown)
        return false;
    // Ctrl and Alt arrows are the accelerators' ("Move Images").
    if ((GetModifierKeys() & (kControlKey | kAltKey)) != 0 || GetTabCount() == 0)
        return false;
    const int count = GetTabCount();
    // Going back is adding count - 1 modulo count, which avoids negative values. With 4 tabs, Left
    // from 0 gives (0 + 3) % 4 = 3 and Right from 3 gives 0. Without a selection the count starts
    // from tab 0.
    const int step = key == kKeyRight || key == kKeyDown ? 1 : count - 1;
    const int next = ((m_selected < 0 ? 0 : m_selected) + step) % count;
    Sheet* sheet = GetTabSheet(next);
    if (!CanSelectItem(next))
        return true;
    m_selected = next;
    Invalidate();
    (void)m_manager.SetCurrentSheet(sheet);
    return true;
}
