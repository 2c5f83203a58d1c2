/*
 * Runs a generic wx tree for a QTreeCtrl but keeps caret, selection and label painting to itself.
 * Native items carry an ItemData with the item object and the selected flag, and the native tree's
 * own selection changes are vetoed. Mouse, key and timer handlers update m_caret, m_anchor, the
 * drag state and the shared ClickState, and report user actions through Notify. A paint goes from
 * the native rows through PaintLabels to PaintExtras on a pixel buffer. Window and peer may go in
 * either order; whichever goes first cuts the link to the other, after which a null m_tree turns
 * calls into no-ops.
 */
#include "native/XTreeCtrl.h"

#include "base/MessageBox.h"
#include "base/NString.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "native/XBindContext.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "native/XWxBitmap.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QTreeCtrl.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
// The three timers all report to the peer itself, so OnTimer tells them apart by these identifiers
// alone.
enum TimerId
{
    kDragTimer = 1,
    kHoverTimer = 2,
    kEditTimer = 3,
};

// Pixels on either axis. The test in OnMotion is strict: a move of 3 is still a click, a move of 4
// starts a drag.
constexpr int kDragThreshold = 3;
constexpr int kHoverExpandMs = 750;
// The tick of the drag timer, and so the fastest pace of automatic scrolling: one line every 100
// ms.
constexpr int kDragTickMs = 100;
// Typing after a longer pause starts a new search.
constexpr auto kFindPause = std::chrono::milliseconds(1000);

// A handle is the bare pointer inside a wxTreeItemId, so it converts both ways without a lookup. A
// null handle gives an id whose IsOk is false.
wxTreeItemId IdOf(QTreeCtrlPeer::Handle handle)
{
    return wxTreeItemId(handle);
}

wxColour System(wxSystemColour colour)
{
    return wxSystemSettings::GetColour(colour);
}

/// The client area's pixels as the buffer's.
void CopyToBuffer(const wxBitmap& bitmap, XPixelBuffer& buffer)
{
    const wxImage image = bitmap.ConvertToImage();
    buffer.Resize(image.GetWidth(), image.GetHeight());
    // wxImage keeps three bytes a pixel, red first, with no padding between rows, so one pointer
    // can run through the whole image while the buffer is addressed row by row.
    const unsigned char* rgb = image.GetData();
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        // Each pixel is packed with red highest: red 0x12, green 0x34 and blue 0x56 become
        // 0x00123456.
        std::uint32_t* row = buffer.GetRow(y);
        for (int x = 0; x < image.GetWidth(); ++x, rgb += 3)
            row[x] = std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
    }
}

QColor ToQColor(const wxColour& colour)
{
    return QColor(colour.Red(), colour.Green(), colour.Blue());
}
} // namespace

/// The generic tree with a paint handler of its own: the native tree paints into a memory
/// bitmap, the peer paints over it, and the result goes to the window.
class XTreeWidget : public wxTreeCtrl
{
public:
    XTreeWidget(wxWindow* parent, const wxRect& rect, long style)
        : wxTreeCtrl(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), style)
    {
        // A handler bound at run time is asked before the base class's event table, and
        // OnPaintOver does not skip the event, so the native paint handler does not run as well.
        Bind(wxEVT_PAINT, &XTreeWidget::OnPaintOver, this);
    }
    ~XTreeWidget() override
    {
        // The items go while the tree still holds them.
        if (XTreeCtrl* owner = std::exchange(peer, nullptr))
            owner->OnWidgetGoing();
    }

    XTreeCtrl* peer = nullptr; // not owned; null once either goes

    /// The label colours of an item as the peer paints them.
    [[nodiscard]] wxFont GetLabelFont(const wxTreeItemId& id) const
    {
        // Both fonts are protected members of the base class, so PaintLabels needs this way to
        // them to draw a bold item's label bold.
        return IsBold(id) ? m_boldFont : m_normalFont;
    }

private:
    // Draws everything off screen and shows it in one go, so that no half-painted state flickers.
    // Without a peer the native picture is shown as it is.
    void OnPaintOver(wxPaintEvent&)
    {
        // wx wants a wxPaintDC made in every paint handler, even one that draws nothing, so it
        // comes before the size test.
        wxPaintDC target(this);
        const wxSize size = GetClientSize();
        if (size.x <= 0 || size.y <= 0)
            return;
        wxBitmap bitmap(size.x, size.y, 24);
        XPixelBuffer buffer;
        bool copied = false;
        {
            // The block ends the life of this DC, which lets go of the bitmap; only after that may
            // the bitmap be converted to an image or drawn to the window.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(GetBackgroundColour()));
            dc.Clear();
            // Shifts the origin by the scroll position, because PaintLevel works in the
            // coordinates of the whole tree.
            PrepareDC(dc);
            if (m_anchor != nullptr)
            {
                dc.SetFont(m_normalFont);
                dc.SetPen(m_dottedPen);
                // PaintLevel takes y by reference and moves it down row by row as it descends
                // through the items.
                int y = 2;
                PaintLevel(m_anchor, dc, 0, y);
            }
            // PaintLabels uses the rectangles of GetBoundingRect, which are relative to the client
            // area, so the scroll shift has to be undone first.
            dc.SetDeviceOrigin(0, 0);
            if (peer != nullptr)
            {
                peer->PaintLabels(dc);
                // Straight from the bitmap's pixels, without an image made of them.
                copied = CopyPixelsDirect(dc, size.x, size.y, buffer);
            }
        }
        if (peer != nullptr)
        {
            // The slower way through a wxImage, for when the direct copy did not work. Either way
            // the buffer holds the finished labels before PaintExtras draws on it.
            if (!copied)
                CopyToBuffer(bitmap, buffer);
            peer->PaintExtras(buffer);
            // If the pixels cannot go straight to the window, the buffer becomes a bitmap again
            // and takes the ordinary way below.
            if (DrawPixelsDirect(target, buffer,
                                 wxRect(0, 0, buffer.GetWidth(), buffer.GetHeight())))
                return;
            bitmap = ToWxBitmap(buffer);
        }
        target.DrawBitmap(bitmap, 0, 0);
    }
};

/// The item object a native item shows; the object is not owned.
class XTreeCtrl::ItemData : public wxTreeItemData
{
public:
    explicit ItemData(QTreeItem* item) : object(item) {}

    // Null once DeleteAllItems has deleted the object while its native item still stands, so users
    // of it test for null.
    QTreeItem* object;
    // The selection as it is painted. The item object has a flag of its own; SetItemSelected
    // brings both to the same value.
    bool selected = false;
};

QControl* XTreeCtrl::Bind(XBindContext& context, const ControlTemplate& control)
{
    auto* peer = new XTreeCtrl(context.parent, context.PixelRect(control),
                               (control.flags & ControlFlag::kEditLabels) != 0);
    QControl* tree = new QTreeCtrl(peer, context.supervisor, control.id);
    // InitDefaults does nothing without a live control, so it has to wait until the QTreeCtrl has
    // been made around the peer.
    peer->InitDefaults();
    return tree;
}

// The root is hidden and stands for the null parent handle, so top-level items are its children.
// wxWANTS_CHARS brings in keys that a dialog would otherwise keep for its navigation. m_tree can
// be taken from GetWidget in the initialiser list because the base class, which holds the window,
// is initialised first.
XTreeCtrl::XTreeCtrl(wxWindow* parent, const wxRect& rect, bool editLabels)
    : XWidgetPeer(new XTreeWidget(parent, rect,
                                  wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT |
                                      wxTR_MULTIPLE | (editLabels ? wxTR_EDIT_LABELS : 0) |
                                      wxBORDER_SUNKEN | wxWANTS_CHARS)),
      m_tree(static_cast<XTreeWidget*>(GetWidget())), m_dragTimer(this, kDragTimer),
      m_hoverTimer(this, kHoverTimer), m_editTimer(this, kEditTimer), m_imageList(16, 16)
{
    m_tree->peer = this;
    (void)m_tree->AddRoot(wxString());
    // These handlers run before the native tree's own. One that does not skip its event replaces
    // the native behaviour; one that skips it, such as OnSize or OnLeave, only adds to it.
    m_tree->Bind(wxEVT_LEFT_DOWN, &XTreeCtrl::OnLeftDown, this);
    m_tree->Bind(wxEVT_LEFT_UP, &XTreeCtrl::OnLeftUp, this);
    m_tree->Bind(wxEVT_LEFT_DCLICK, &XTreeCtrl::OnLeftDoubleClick, this);
    m_tree->Bind(wxEVT_RIGHT_DOWN, &XTreeCtrl::OnRightDown, this);
    m_tree->Bind(wxEVT_MOTION, &XTreeCtrl::OnMotion, this);
    m_tree->Bind(wxEVT_LEAVE_WINDOW, &XTreeCtrl::OnLeave, this);
    m_tree->Bind(wxEVT_KEY_DOWN, &XTreeCtrl::OnKeyDown, this);
    m_tree->Bind(wxEVT_CHAR, &XTreeCtrl::OnChar, this);
    m_tree->Bind(wxEVT_KEY_UP, &XTreeCtrl::OnKeyUp, this);
    m_tree->Bind(wxEVT_SET_FOCUS, &XTreeCtrl::OnFocus, this);
    m_tree->Bind(wxEVT_KILL_FOCUS, &XTreeCtrl::OnFocus, this);
    m_tree->Bind(wxEVT_SIZE, &XTreeCtrl::OnSize, this);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGING, &XTreeCtrl::OnSelectionChanging, this);
    m_tree->Bind(wxEVT_TREE_ITEM_COLLAPSING, &XTreeCtrl::OnCollapsing, this);
    m_tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &XTreeCtrl::OnBeginLabelEdit, this);
    m_tree->Bind(wxEVT_TREE_END_LABEL_EDIT, &XTreeCtrl::OnEndLabelEdit, this);
    // The timers have the peer as their owner, so their events arrive at this object and not at
    // the window.
    wxEvtHandler::Bind(wxEVT_TIMER, &XTreeCtrl::OnTimer, this);
}

XTreeCtrl::~XTreeCtrl()
{
    // While the window is still there for the toolkit to forget.
    Revoke();
    m_dragTimer.Stop();
    m_hoverTimer.Stop();
    m_editTimer.Stop();
    ReleaseItems();
    // Unlinked before DestroyWidget, so that the window's destructor does not call OnWidgetGoing
    // on a peer that is itself being destroyed. m_tree is already null here if the window went
    // first.
    if (m_tree != nullptr)
        m_tree->peer = nullptr;
    m_tree = nullptr;
    DestroyWidget();
}

// Called from the window's destructor when the window goes before the peer. It releases what
// depends on the window but does not destroy it, as that is already under way.
void XTreeCtrl::OnWidgetGoing()
{
    Revoke();
    ReleaseItems();
    m_tree = nullptr;
}

void XTreeCtrl::InitDefaults()
{
    QTreeCtrl* tree = GetTree();
    if (tree == nullptr || m_tree == nullptr)
        return;
    // SetImageList does not take ownership: the list stays a member of the peer, and images added
    // later through AddImage show up in the same list.
    m_tree->SetImageList(&m_imageList.GetNative());
    tree->SetDragAndDrop(false, nullptr, nullptr, nullptr);
    tree->SetTrackSelect(false);
    tree->SetDragCopy(false);
    tree->EnableToolTips(true);
    (void)tree->SetTrackChanges(true);
    tree->SetModified(false);
    tree->SetMultipleSelection(false);
    tree->SetHighlightSelection(true);
    tree->SetCollapsible(true);
    ClickState& state = GetClickState();
    state.doubleClicked = false;
    state.buttonPressed = false;
    state.buttonReleased = false;
    state.selectionChanged = false;
}

// Null when there is no live control. Handlers can run in that state, so callers test the result.
QTreeCtrl* XTreeCtrl::GetTree() const
{
    return static_cast<QTreeCtrl*>(GetLiveControl());
}

// Null for an invalid id and also for the hidden root, which was added without data. Everything
// built on ObjectOf therefore treats the root as no item.
XTreeCtrl::ItemData* XTreeCtrl::DataOf(const wxTreeItemId& id) const
{
    if (m_tree == nullptr || !id.IsOk())
        return nullptr;
    return static_cast<ItemData*>(m_tree->GetItemData(id));
}

QTreeItem* XTreeCtrl::ObjectOf(const wxTreeItemId& id) const
{
    ItemData* data = DataOf(id);
    return data != nullptr ? data->object : nullptr;
}

// A null parent means the top level, and after counts only with Place::After. The native item
// starts without text or images (-1); SetItemText and SetItemImages supply them later.
QTreeCtrlPeer::Handle XTreeCtrl::InsertNativeItem(QTreeItem& item, Handle parent, Place place,
                                                   Handle after)
{
    if (m_tree == nullptr)
        return nullptr;
    const wxTreeItemId parentId = parent != nullptr ? IdOf(parent) : m_tree->GetRootItem();
    // The tree owns this data and deletes it with the native item; the QTreeItem it points to is
    // not deleted with it.
    auto* data = new ItemData(&item);
    // Taken from the object, so an item inserted with its flag already set shows as selected
    // without being counted as a change of selection.
    data->selected = item.GetSelectedFlag();
    wxTreeItemId id;
    switch (place)
    {
    case Place::First:
        id = m_tree->PrependItem(parentId, wxString(), -1, -1, data);
        break;
    case Place::Last:
        id = m_tree->AppendItem(parentId, wxString(), -1, -1, data);
        break;
    case Place::After:
        id = m_tree->InsertItem(parentId, IdOf(after), wxString(), -1, -1, data);
        break;
    }
    m_tree->Refresh();
    return id.GetID();
}

// Removes one native item and leaves its object alone. Whatever refers to the item (hover, dragged
// list, drop target, pending edit) is dropped first, while the id can still be looked up.
void XTreeCtrl::DeleteNativeItem(Handle handle)
{
    if (m_tree == nullptr || handle == nullptr)
        return;
    const wxTreeItemId id = IdOf(handle);
    if (m_hover == id)
        m_hover = wxTreeItemId();
    const bool wasCaret = GetCaret() == handle;
    if (QTreeItem* object = ObjectOf(id))
        (void)m_dragged.Remove(object);
    if (m_dropTarget == ObjectOf(id))
        m_dropTarget = nullptr;
    if (m_editItem == id)
    {
        m_editTimer.Stop();
        m_editItem = wxTreeItemId();
    }
    wxTreeItemId next;
    // The successor has to be found before the deletion. It is the next sibling, else the previous
    // one, else the parent unless that is the hidden root. Of A, B and C, deleting B with the
    // caret on it moves the caret to C, deleting C moves it to B, and deleting a lone child moves
    // it to its parent.
    if (wasCaret)
    {
        next = m_tree->GetNextSibling(id);
        if (!next.IsOk())
            next = m_tree->GetPrevSibling(id);
        if (!next.IsOk() && m_tree->GetItemParent(id) != m_tree->GetRootItem())
            next = m_tree->GetItemParent(id);
    }
    m_tree->Delete(id);
    if (wasCaret)
        m_caret = next;
    // Done whether or not the caret's item went, because the anchor or the current item may have
    // been the deleted one.
    m_anchor = m_caret;
    GetClickState().current = m_caret.IsOk() ? m_caret.GetID() : nullptr;
}

void XTreeCtrl::DeleteAllItems()
{
    if (m_tree == nullptr)
        return;
    // The ids are gathered before anything is deleted, so the walk through the tree is not
    // disturbed by item destructors.
    std::vector<wxTreeItemId> order;
    CollectPreOrder(order, false);
    for (const wxTreeItemId& id : order)
    {
        // The pointer is cleared before the destructor runs, so a lookup made from within it finds
        // no object instead of a half-destroyed one.
        if (ItemData* data = DataOf(id))
            delete std::exchange(data->object, nullptr);
    }
    m_dragged.SetCount(0);
    m_dropTarget = nullptr;
    m_editTimer.Stop();
    m_editItem = wxTreeItemId();
    // The native items go only after the objects, since the objects are reached through the data
    // of the native items.
    m_tree->DeleteChildren(m_tree->GetRootItem());
    m_anchor = wxTreeItemId();
    m_hover = wxTreeItemId();
    m_caret = wxTreeItemId();
    GetClickState().current = nullptr;
}

QTreeItem* XTreeCtrl::GetItemObject(Handle handle)
{
    return handle != nullptr ? ObjectOf(IdOf(handle)) : nullptr;
}

QTreeCtrlPeer::Handle XTreeCtrl::GetChildItem(Handle parent)
{
    if (m_tree == nullptr)
        return nullptr;
    // GetFirstChild demands a cookie for continuing the walk; only the first child is wanted here,
    // so it is not used again.
    wxTreeItemIdValue cookie;
    const wxTreeItemId id =
        m_tree->GetFirstChild(parent != nullptr ? IdOf(parent) : m_tree->GetRootItem(), cookie);
    return id.IsOk() ? id.GetID() : nullptr;
}

QTreeCtrlPeer::Handle XTreeCtrl::GetNextSiblingItem(Handle handle)
{
    if (m_tree == nullptr || handle == nullptr)
        return nullptr;
    const wxTreeItemId id = m_tree->GetNextSibling(IdOf(handle));
    return id.IsOk() ? id.GetID() : nullptr;
}

QTreeCtrlPeer::Handle XTreeCtrl::GetPrevSiblingItem(Handle handle)
{
    if (m_tree == nullptr || handle == nullptr)
        return nullptr;
    const wxTreeItemId id = m_tree->GetPrevSibling(IdOf(handle));
    return id.IsOk() ? id.GetID() : nullptr;
}

void XTreeCtrl::GetItemText(Handle handle, NString& out)
{
    out = m_tree != nullptr && handle != nullptr ? FromWxString(m_tree->GetItemText(IdOf(handle)))
                                                 : NString();
}

void XTreeCtrl::SetItemText(Handle handle, const NBaseString& text)
{
    if (m_tree == nullptr || handle == nullptr)
        return;
    m_tree->SetItemText(IdOf(handle), ToWxString(text));
    m_tree->Refresh();
}

// Asks the peer's own flag. The native tree's answer would be of no use, since OnSelectionChanging
// vetoes its selections.
bool XTreeCtrl::IsItemSelected(Handle handle)
{
    ItemData* data = handle != nullptr ? DataOf(IdOf(handle)) : nullptr;
    return data != nullptr && data->selected;
}

// The two flags are compared separately. A change of the painted flag repaints; a change of the
// object's flag marks the selection as changed in both ClickState and the tree. An object that has
// set its own flag beforehand thus gets its repaint but no change mark from here.
void XTreeCtrl::SetItemSelected(Handle handle, bool select)
{
    ItemData* data = handle != nullptr ? DataOf(IdOf(handle)) : nullptr;
    if (data == nullptr)
        return;
    if (data->selected != select)
    {
        data->selected = select;
        m_tree->Refresh();
    }
    if (data->object != nullptr && data->object->GetSelectedFlag() != select)
    {
        data->object->SetSelectedFlag(select);
        GetClickState().selectionChanged = true;
        if (QTreeCtrl* tree = GetTree())
            tree->SetSelectionChanged(true);
    }
}

void XTreeCtrl::SetAllSelected(bool select)
{
    if (m_tree == nullptr)
        return;
    std::vector<wxTreeItemId> order;
    // Collapsed branches are included, so clearing the selection leaves nothing selected out of
    // sight.
    CollectPreOrder(order, false);
    for (const wxTreeItemId& id : order)
    {
        if (ItemData* data = DataOf(id); data != nullptr && data->selected != select)
            SetItemSelected(id.GetID(), select);
    }
}

// Makes the item the caret and sets its selected flag to select, so passing false moves the caret
// there and deselects it, as a Ctrl+click on a selected item needs.
void XTreeCtrl::MoveCaret(Handle handle, bool select)
{
    if (m_tree == nullptr || handle == nullptr)
        return;
    // The caret and the selection are ours (the native tree would select its caret), so
    // moving the caret keeps the other selected items as they are.
    m_caret = IdOf(handle);
    // This also expands collapsed ancestors, not only scrolls.
    m_tree->EnsureVisible(m_caret);
    SetItemSelected(handle, select);
    m_tree->Refresh();
}

QTreeCtrlPeer::Handle XTreeCtrl::GetCaret() const
{
    return m_caret.IsOk() ? m_caret.GetID() : nullptr;
}

void XTreeCtrl::SetItemBold(Handle handle, bool bold)
{
    if (m_tree != nullptr && handle != nullptr)
        m_tree->SetItemBold(IdOf(handle), bold);
}

void XTreeCtrl::SetItemColor(Handle handle, const QColor& color)
{
    if (m_tree != nullptr && handle != nullptr)
        m_tree->SetItemTextColour(IdOf(handle), wxColour(color.red, color.green, color.blue));
}

int XTreeCtrl::GetItemImage(Handle handle)
{
    return m_tree != nullptr && handle != nullptr ? m_tree->GetItemImage(IdOf(handle)) : -1;
}

void XTreeCtrl::SetItemImages(Handle handle, int normal, int selected)
{
    if (m_tree == nullptr || handle == nullptr)
        return;
    m_tree->SetItemImage(IdOf(handle), normal, wxTreeItemIcon_Normal);
    m_tree->SetItemImage(IdOf(handle), selected, wxTreeItemIcon_Selected);
}

void XTreeCtrl::ExpandItem(Handle handle)
{
    if (m_tree == nullptr || handle == nullptr)
        return;
    if (m_tree->ItemHasChildren(IdOf(handle)))
        m_tree->Expand(IdOf(handle));
}

bool XTreeCtrl::IsItemExpanded(Handle handle)
{
    return m_tree != nullptr && handle != nullptr && m_tree->ItemHasChildren(IdOf(handle)) &&
           m_tree->IsExpanded(IdOf(handle));
}

void XTreeCtrl::EnsureItemVisible(Handle handle)
{
    if (m_tree != nullptr && handle != nullptr)
        m_tree->EnsureVisible(IdOf(handle));
}

int XTreeCtrl::AddImage(int resource)
{
    const int index = m_imageList.AddImage(QResource(resource));
    if (m_tree != nullptr && index >= 0)
        m_tree->Refresh();
    return index;
}

void XTreeCtrl::SetToolTipsEnabled(bool enabled)
{
    m_toolTips = enabled;
    if (!enabled && m_tree != nullptr)
    {
        // The noted text has to go with the native tip. Otherwise, once tips are enabled again,
        // UpdateToolTip would find the same text for the same item and set nothing.
        m_toolTip.clear();
        m_tree->UnsetToolTip();
    }
}

void XTreeCtrl::SetTrackSelect(bool track)
{
    m_trackSelect = track;
    if (m_tree != nullptr)
        m_tree->Refresh();
}

void XTreeCtrl::SetDragEnabled(bool enabled)
{
    m_dragEnabled = enabled;
}

void XTreeCtrl::RegisterDropTarget()
{
    if (m_tree != nullptr)
        (void)Register(GetNativeWindow());
}

void XTreeCtrl::Freeze()
{
    if (m_tree != nullptr)
        m_tree->Freeze();
}

void XTreeCtrl::Thaw()
{
    // wx asserts on a Thaw without a matching Freeze, hence the test.
    if (m_tree != nullptr && m_tree->IsFrozen())
        m_tree->Thaw();
}

// Finds the item under a drag of data objects that accepts them, or null. It also feeds the hover
// timer, even where nothing may be dropped, so that a collapsed branch can open on the way to a
// target inside it.
QTreeItem* XTreeCtrl::FindDataTarget(DragAndDrop::Objects* objects, const QPoint& screen)
{
    if (m_tree == nullptr)
        return nullptr;
    const wxPoint point = m_tree->ScreenToClient(wxPoint(screen.x, screen.y));
    // Only a real move restarts the wait. Drag-over calls for a resting pointer let the timer run
    // out after 750 ms, and OnTimer then expands the item at m_lastPointer.
    if (point != m_lastPointer)
    {
        m_lastPointer = point;
        (void)m_hoverTimer.StartOnce(kHoverExpandMs);
    }
    int flags = 0;
    QTreeItem* item = ObjectOf(HitItem(point, flags));
    if (item == nullptr || objects == nullptr || objects->GetCount() == 0)
        return nullptr;
    return item->CanAcceptData(objects, 0) ? item : nullptr;
}

int XTreeCtrl::OnDragOver(DragAndDrop::Objects* objects, const QPoint& screen)
{
    return FindDataTarget(objects, screen) != nullptr ? DragAndDrop::kEffectMove
                                                      : DragAndDrop::kEffectNone;
}

bool XTreeCtrl::OnDrop(DragAndDrop::Objects* objects, const QPoint& screen)
{
    QTreeItem* item = FindDataTarget(objects, screen);
    // Stopped after the lookup, because FindDataTarget may itself have started the timer for a new
    // pointer position.
    m_hoverTimer.Stop();
    if (item == nullptr)
        return false;
    (void)item->DropData(objects, 0);
    return true;
}

void XTreeCtrl::OnDragLeave()
{
    // An item the pointer left is not expanded any more.
    m_hoverTimer.Stop();
}

// Lists the items parent before children, without the hidden root; with expandedOnly it leaves out
// what lies under collapsed items. It uses its own stack instead of recursion, so deep trees do
// not use up the call stack.
void XTreeCtrl::CollectPreOrder(std::vector<wxTreeItemId>& out, bool expandedOnly) const
{
    out.clear();
    if (m_tree == nullptr)
        return;
    std::vector<wxTreeItemId> pending;
    const auto pushChildren = [&](const wxTreeItemId& parent)
    {
        std::vector<wxTreeItemId> children;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(parent, cookie); child.IsOk();
             child = m_tree->GetNextChild(parent, cookie))
            children.push_back(child);
        // Pushed in reverse so that the first child is on top. With A (children A1, A2) and B, the
        // stack holds B, A; taking A pushes A2, A1; the result is A, A1, A2, B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    };
    pushChildren(m_tree->GetRootItem());
    while (!pending.empty())
    {
        const wxTreeItemId id = pending.back();
        pending.pop_back();
        out.push_back(id);
        if (!expandedOnly || (m_tree->ItemHasChildren(id) && m_tree->IsExpanded(id)))
            pushChildren(id);
    }
}

void XTreeCtrl::CollectVisible(std::vector<wxTreeItemId>& out) const
{
    CollectPreOrder(out, true);
}

// The rows that are at least partly within the client area, from top to bottom. Rows without an
// object are left out, so the painting code can use row.object untested. In an area 200 high, a
// label starting at y 190 is kept and one starting at y 200 is not.
std::vector<XTreeCtrl::ShownRow> XTreeCtrl::GetShownRows() const
{
    std::vector<ShownRow> rows;
    if (m_tree == nullptr)
        return rows;
    const int height = m_tree->GetClientSize().y;
    std::vector<wxTreeItemId> visible;
    CollectVisible(visible);
    for (const wxTreeItemId& id : visible)
    {
        ShownRow row{id, wxRect(), ObjectOf(id)};
        if (row.object != nullptr && m_tree->GetBoundingRect(id, row.label, true) &&
            row.label.GetBottom() >= 0 && row.label.y < height)
            rows.push_back(row);
    }
    return rows;
}

// The item at a client point, with the wx hit flags telling which part of it was hit. A hit
// without item data counts as none, but flags then still holds what HitTest reported.
wxTreeItemId XTreeCtrl::HitItem(const wxPoint& point, int& flags) const
{
    flags = 0;
    if (m_tree == nullptr)
        return wxTreeItemId();
    const wxTreeItemId id = m_tree->HitTest(point, flags);
    if (!id.IsOk() || DataOf(id) == nullptr)
        return wxTreeItemId();
    return id;
}

bool XTreeCtrl::IsOnLabelOrIcon(int flags)
{
    return (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON)) != 0;
}

void XTreeCtrl::Notify()
{
    if (QControl* control = GetLiveControl())
        control->NotifyAction(false);
}

// Applies a click to ClickState::current. A plain click, or any click in a single-selection tree,
// selects that item alone. Ctrl toggles it and keeps the rest; with Ctrl and Shift together, Ctrl
// wins. Shift selects from the anchor and leaves the anchor where it was: after a click on row 2,
// Shift+click on 5 takes rows 2 to 5, and another on 3 then takes only 2 to 3.
void XTreeCtrl::ApplyClickSelection(bool ctrl, bool shift)
{
    QTreeCtrl* tree = GetTree();
    const Handle current = GetClickState().current;
    if (tree == nullptr || current == nullptr)
        return;
    const bool multiple = tree->IsMultipleSelection();
    if (!multiple || (!ctrl && !shift))
    {
        SetAllSelected(false);
        MoveCaret(current, true);
        m_anchor = IdOf(current);
    }
    else if (ctrl)
    {
        MoveCaret(current, !IsItemSelected(current));
        m_anchor = IdOf(current);
    }
    else
    {
        SetAllSelected(false);
        // Selected on its own first, so the clicked item ends up selected even if there is no
        // anchor and SelectRange does nothing.
        MoveCaret(current, true);
        (void)SelectRange(m_anchor, IdOf(current));
    }
}

// Adds the visible rows between two items to the selection and deselects nothing; callers clear
// beforehand if they want to. Rows whose type differs from that of item are passed over.
bool XTreeCtrl::SelectRange(const wxTreeItemId& anchor, const wxTreeItemId& item)
{
    QTreeItem* object = ObjectOf(item);
    if (!anchor.IsOk() || object == nullptr)
        return false;
    std::vector<wxTreeItemId> visible;
    CollectVisible(visible);
    // Whichever end comes first in the list starts the range and the other one stops it, so it
    // works upwards and downwards alike. If both ends are the same item, the loop stops after that
    // one row.
    const auto first = std::find_if(visible.begin(), visible.end(), [&](const wxTreeItemId& id)
                                    { return id == anchor || id == item; });
    if (first == visible.end())
        return false;
    const wxTreeItemId other = *first == anchor ? item : anchor;
    for (auto it = first; it != visible.end(); ++it)
    {
        QTreeItem* candidate = ObjectOf(*it);
        if (candidate != nullptr && candidate->GetType() == object->GetType())
            SetItemSelected(it->GetID(), true);
        if (*it == other)
            break;
    }
    return true;
}

// The shared part of a left and a right press: notes the current item, selects it or puts that
// off, and tells the object where it was hit.
void XTreeCtrl::OnClick(const wxPoint& point, bool ctrl, bool shift)
{
    int flags = 0;
    const wxTreeItemId id = HitItem(point, flags);
    GetClickState().current = id.IsOk() ? id.GetID() : nullptr;
    QTreeItem* object = ObjectOf(id);
    if (object == nullptr)
        return;
    // Pressing an item that is already selected may be the start of dragging the whole selection.
    // Selecting at once would reduce it to this item, so OnLeftUp does it if no drag came of the
    // press.
    if (IsItemSelected(id.GetID()))
        m_pendingClickSelection = true;
    else if (IsOnLabelOrIcon(flags))
        ApplyClickSelection(ctrl, shift);
    // The part given to the item: 0 for the icon, 1 for the label, 2 for anywhere else on the row.
    const int part = (flags & wxTREE_HITTEST_ONITEMICON) != 0    ? 0
                     : (flags & wxTREE_HITTEST_ONITEMLABEL) != 0 ? 1
                                                                 : 2;
    object->OnClick(QPoint(point.x, point.y), part);
}

// Does nothing for an item without children. The object is told afterwards, so it updates its
// children's images for the new state.
void XTreeCtrl::ToggleExpansion(const wxTreeItemId& id)
{
    if (m_tree == nullptr || !id.IsOk() || !m_tree->ItemHasChildren(id))
        return;
    if (m_tree->IsExpanded(id))
        m_tree->Collapse(id);
    else
        m_tree->Expand(id);
    if (QTreeItem* object = ObjectOf(id))
        object->UpdateChildImages();
}

// A press does one of three things: nothing more on a separator, expand or collapse when it falls
// on the row's expand button or indent, or else select through OnClick, perhaps with a label edit
// to follow.
void XTreeCtrl::OnLeftDown(wxMouseEvent& event)
{
    if (m_tree == nullptr)
        return;
    // Read before SetFocus changes it: a click that only brings the focus to the tree must not
    // open the label editor.
    m_hadFocus = wxWindow::FindFocus() == m_tree;
    m_tree->SetFocus();
    ClickState& state = GetClickState();
    state.buttonPressed = true;
    state.buttonReleased = false;
    m_pressPoint = event.GetPosition();
    // Ends the wait begun by an earlier click, which this press overtakes.
    m_editTimer.Stop();
    int flags = 0;
    const wxTreeItemId id = HitItem(m_pressPoint, flags);
    state.current = id.IsOk() ? id.GetID() : nullptr;
    QTreeItem* object = ObjectOf(id);
    if (object != nullptr && object->IsSeparator())
        return;
    state.iconClick = (flags & wxTREE_HITTEST_ONITEMICON) != 0;
    // True for a hit on the row that is neither on the label or icon nor to the right of them.
    state.expandClick =
        id.IsOk() && (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON |
                               wxTREE_HITTEST_ONITEMRIGHT)) == 0;
    QTreeCtrl* tree = GetTree();
    if (state.expandClick && tree != nullptr && tree->IsCollapsible())
    {
        const Handle caret = GetCaret();
        ToggleExpansion(id);
        if (caret != nullptr && caret != id.GetID() && IsItemSelected(caret))
            MoveCaret(caret, true);
        m_anchor = id;
        return;
    }
    // Noted before OnClick, which moves the caret and changes the selection. Only a click on the
    // item that was already the selected caret counts as a request to edit.
    const Handle caretBefore = GetCaret();
    const bool caretWasSelected = caretBefore != nullptr && IsItemSelected(caretBefore);
    OnClick(m_pressPoint, event.ControlDown(), event.ShiftDown());
    if (m_hadFocus && caretWasSelected && caretBefore == id.GetID() &&
        m_tree->HasFlag(wxTR_EDIT_LABELS) && object != nullptr && !object->IsEditing() &&
        object->CanEditOnClick(QPoint(m_pressPoint.x, m_pressPoint.y)))
    {
        // Started once the double-click time has passed, so that a double click does not
        // open the editor.
        m_editItem = id;
        // The metric is not positive where the platform does not know the time; half a second then
        // stands in.
        const int doubleClickMs = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC, m_tree);
        (void)m_editTimer.StartOnce(doubleClickMs > 0 ? doubleClickMs : 500);
    }
}

// Settles what the press left open: a running drag drops, otherwise a postponed selection is
// applied with the keys held now, not those held at the press. Notify comes last, when the
// selection is final.
void XTreeCtrl::OnLeftUp(wxMouseEvent& event)
{
    if (m_tree == nullptr)
        return;
    GetClickState().buttonReleased = true;
    if (m_dragging)
        Drop(event.GetPosition(), event.ControlDown());
    else if (m_pendingClickSelection)
        ApplyClickSelection(event.ControlDown(), event.ShiftDown());
    EndDrag();
    Notify();
}

// Carries out the drop of m_dragged on the item at point: check the target, filter the items, call
// the before handler, move or copy, show any message, call the after handler, select the results.
// m_dragged is emptied on refusal and after success, so that no list is left over for the next
// drag.
void XTreeCtrl::Drop(const wxPoint& point, bool ctrl)
{
    QTreeCtrl* tree = GetTree();
    // First of all, so that the drag cursor and timers are gone before the handlers and the
    // message box run.
    EndDrag();
    int flags = 0;
    const wxTreeItemId id = HitItem(point, flags);
    QTreeItem* target = ObjectOf(id);
    m_dropTarget = target;
    if (target != nullptr)
        target->RemoveAncestorsOf(m_dragged);
    // A selected item or one of the dragged items cannot be the target.
    const bool valid = m_dragged.GetCount() > 0 && target != nullptr &&
                       !IsItemSelected(id.GetID()) && m_dragged.IndexOf(target) < 0;
    const bool copy = AsksCopy(ctrl);
    // The two flags differ on purpose: kDropCopy follows the Ctrl key alone, while kDropMayCopy
    // also needs the tree's drag-copy setting and the first dragged item's consent (AsksCopy).
    const int dropFlags = (copy ? QTreeItem::kDropMayCopy : 0) | (ctrl ? QTreeItem::kDropCopy : 0);
    if (tree == nullptr || !valid || !IsOnLabelOrIcon(flags) ||
        !QTreeCtrl::CanDrop(m_dragged, target, copy))
    {
        m_dragged.SetCount(0);
        return;
    }
    (void)target->FilterPaste(m_dragged);
    // FilterPaste may have taken out every item; the before handler is then not called.
    if (m_dragged.GetCount() > 0)
    {
        if (QTreeCtrl::DropHandler before = tree->GetBeforeDropHandler())
            before(tree, target, m_dragged);
    }
    QTreeItemArray items;
    for (QTreeItem* item : m_dragged)
    {
        if (item != target)
            (void)items.Add(item);
    }
    // A lone item dropped on the item that GetItemAbove gives for it has nowhere to go, so the
    // list is emptied, unless the target takes such drops or Ctrl is held. DropItems still runs,
    // with no items.
    if (items.GetCount() == 1 && items[0]->GetItemAbove() == target &&
        !target->TakesDropFromItemBelow() && !ctrl)
        items.SetCount(0);
    QTreeItemArray newItems;
    NString message;
    (void)target->DropItems(items, newItems, dropFlags, message);
    if (!message.IsEmpty())
    {
        // Static, so that every message of this kind is shown under the same key number.
        static const QuestionKey s_dropKey;
        ShowMessage(nullptr, NMessageKind::Error, NStr("Drag and Drop"), message, NStr(""),
                    s_dropKey.GetNumber());
    }
    if (QTreeCtrl::DropHandler after = tree->GetAfterDropHandler())
        after(tree, target, newItems);
    m_dragged.SetCount(0);
    // Refused items leave none in their entries: only the items made are selected.
    QTreeItemArray made;
    for (QTreeItem* item : newItems)
        if (item != nullptr)
            (void)made.Add(item);
    // Nothing was made, so the selection from before the drop stays.
    if (made.GetCount() == 0)
        return;
    SetAllSelected(false);
    // Backwards, so that the first new item is the last one scrolled into view; it then becomes
    // the caret and anchor below.
    for (int i = made.GetCount() - 1; i >= 0; --i)
    {
        made[i]->SetSelected(nullptr, true);
        made[i]->EnsureVisible();
    }
    // The handle is used only if the item is in the tree.
    if (made[0]->IsInTree())
    {
        MoveCaret(made[0]->GetHandle(), true);
        m_anchor = IdOf(made[0]->GetHandle());
    }
}

void XTreeCtrl::OnLeftDoubleClick(wxMouseEvent& event)
{
    if (m_tree == nullptr)
        return;
    // The first click may have armed the label editor; the double click calls it off.
    m_editTimer.Stop();
    ClickState& state = GetClickState();
    state.doubleClicked = true;
    int flags = 0;
    const wxTreeItemId id = HitItem(event.GetPosition(), flags);
    state.current = id.IsOk() ? id.GetID() : nullptr;
    m_anchor = id;
    QTreeCtrl* tree = GetTree();
    // The second press of a double click comes here instead of to OnLeftDown, so without this two
    // quick clicks on the expand button would toggle it only once. Unlike a single press, a double
    // click to the right of the label toggles too.
    if (tree != nullptr && tree->IsCollapsible() && id.IsOk() && !IsOnLabelOrIcon(flags))
    {
        state.expandClick = true;
        ToggleExpansion(id);
    }
    Notify();
}

// Prepares the selection and then opens the item's menu. Presses off a label or icon only take the
// focus and end the left-button state.
void XTreeCtrl::OnRightDown(wxMouseEvent& event)
{
    if (m_tree == nullptr)
        return;
    m_tree->SetFocus();
    // Keeps OnMotion from taking a later move for the start of a drag.
    GetClickState().buttonReleased = true;
    m_pressPoint = event.GetPosition();
    int flags = 0;
    const wxTreeItemId id = HitItem(m_pressPoint, flags);
    if (!id.IsOk() || !IsOnLabelOrIcon(flags))
        return;
    // Passed without modifier keys. On a selected item this only postpones the selection, and
    // MoveCaret keeps the other selected items, so the menu can apply to all of them; on an
    // unselected item the selection becomes that item alone.
    OnClick(m_pressPoint, false, false);
    MoveCaret(id.GetID(), true);
    m_anchor = id;
    Notify();
    if (QTreeCtrl* tree = GetTree())
    {
        // The menu wants screen coordinates, while mouse events carry client ones.
        const wxPoint screen = m_tree->ClientToScreen(m_pressPoint);
        (void)tree->ShowItemMenu(ObjectOf(id), QPoint(screen.x, screen.y));
    }
}

void XTreeCtrl::OnMotion(wxMouseEvent& event)
{
    if (m_tree == nullptr)
        return;
    ClickState& state = GetClickState();
    // The button may have been released where this window did not see it, so each move checks its
    // state. EndDrag also drops a selection still waiting for OnLeftUp.
    if (!event.LeftIsDown())
    {
        EndDrag();
        state.buttonReleased = true;
    }
    const wxPoint point = event.GetPosition();
    // Compared before m_lastPointer is overwritten. Motion events can repeat a position, and only
    // a real move may restart the hover wait.
    const bool moved = point != m_lastPointer;
    m_pointer = point;
    m_lastPointer = point;
    int flags = 0;
    const wxTreeItemId id = HitItem(point, flags);
    // A drag needs a left press on an item that has not been released, drags enabled, the pointer
    // on a label or icon, and a move beyond the threshold on one axis.
    if (!m_dragging && m_dragEnabled && IsOnLabelOrIcon(flags) && state.current != nullptr &&
        state.buttonPressed && !state.buttonReleased &&
        (std::abs(point.x - m_pressPoint.x) > kDragThreshold ||
         std::abs(point.y - m_pressPoint.y) > kDragThreshold))
        BeginDrag();
    if (m_dragging)
    {
        if (moved)
            (void)m_hoverTimer.StartOnce(kHoverExpandMs);
        // Between labels the last target and cursor stay as they are; Drop makes its own hit test
        // at the release point and does not rely on m_dropTarget.
        if (id.IsOk() && IsOnLabelOrIcon(flags))
        {
            m_dropTarget = ObjectOf(id);
            const bool copy = AsksCopy(event.ControlDown());
            m_canDrop = QTreeCtrl::CanDrop(m_dragged, m_dropTarget, copy);
            SetDropCursor(copy);
        }
        // Hover marks and tool tips stay as they are during a drag.
        return;
    }
    SetHoverItem(id, point);
    UpdateToolTip(id, flags, point);
    // The native tree's own hover handling only for moves without a button.
    if (!event.Dragging())
        event.Skip();
}

void XTreeCtrl::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    // An invalid id stands for no item: the item left gets its OnMouseLeave, and the point is not
    // used.
    SetHoverItem(wxTreeItemId(), wxPoint());
}

// Leaving is reported before entering, and only when the item changes, while OnMouseOver is sent
// for each move, also within the same item.
void XTreeCtrl::SetHoverItem(const wxTreeItemId& id, const wxPoint& point)
{
    if (id != m_hover)
    {
        if (QTreeItem* previous = ObjectOf(m_hover))
            previous->OnMouseLeave();
        m_hover = id;
        // Only track select paints the hovered item differently (the underline in PaintLabels), so
        // only then is a repaint needed.
        if (m_trackSelect && m_tree != nullptr)
            m_tree->Refresh();
    }
    if (QTreeItem* object = ObjectOf(id))
        object->OnMouseOver(QPoint(point.x, point.y));
}

// Chooses the tip by the part hit: a cut label shows its own text, the space to the right of a
// label shows what the tree offers for the item, and anything else shows none. In a client area
// 200 wide, a label at x 150 and 60 wide ends at 209 and so counts as cut.
void XTreeCtrl::UpdateToolTip(const wxTreeItemId& id, int flags, const wxPoint& point)
{
    if (m_tree == nullptr || !m_toolTips)
        return;
    wxString text;
    QTreeItem* object = ObjectOf(id);
    if (object != nullptr && (flags & wxTREE_HITTEST_ONITEMLABEL) != 0)
    {
        wxRect label;
        const wxSize client = m_tree->GetClientSize();
        // Only a label the window cuts gets its full text.
        if (m_tree->GetBoundingRect(id, label, true) &&
            (label.x < 0 || label.GetRight() >= client.x))
            text = m_tree->GetItemText(id);
    }
    else if (object != nullptr && (flags & wxTREE_HITTEST_ONITEMRIGHT) != 0)
    {
        NString tip;
        QRect rect;
        if (QTreeCtrl* tree = GetTree();
            tree != nullptr && tree->GetItemToolTip(object, QPoint(point.x, point.y), tip, rect))
            text = ToWxString(tip);
    }
    // This runs on each move, so an unchanged tip is left alone instead of being set anew.
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    if (text.empty())
        m_tree->UnsetToolTip();
    else
        m_tree->SetToolTip(text);
}

// Lets the tree's handler fill m_dragged for the pressed item and starts the drag with those items
// that can be dragged. If none are left, m_dragging stays false and nothing has begun.
void XTreeCtrl::BeginDrag()
{
    QTreeCtrl* tree = GetTree();
    QTreeItem* pressed = ObjectOf(IdOf(GetClickState().current));
    if (tree == nullptr || pressed == nullptr)
        return;
    m_editTimer.Stop();
    tree->GetBeginDragHandler()(tree, pressed, m_dragged);
    // Backwards, because RemoveAt shifts the later entries down and a forward loop would skip one
    // after each removal.
    for (int i = m_dragged.GetCount() - 1; i >= 0; --i)
    {
        if (m_dragged[i] == nullptr || !m_dragged[i]->CanDrag())
            (void)m_dragged.RemoveAt(i);
    }
    m_dropTarget = nullptr;
    if (m_dragged.GetCount() == 0)
        return;
    m_dragging = true;
    m_scrollTicks = 0;
    (void)m_dragTimer.Start(kDragTickMs);
    // There is no key event at hand here, so the state of Ctrl is asked directly.
    SetDropCursor(AsksCopy(wxGetMouseState().ControlDown()));
}

// Leaves m_dragged as it is, because Drop calls this first and still needs the list. A postponed
// click selection is dropped even when no drag was running.
void XTreeCtrl::EndDrag()
{
    if (m_dragging)
    {
        m_dragging = false;
        QTreeCtrl::SetTableCursor(0);
        m_dragTimer.Stop();
        m_hoverTimer.Stop();
    }
    m_pendingClickSelection = false;
}

bool XTreeCtrl::AsksCopy(bool ctrl) const
{
    QTreeCtrl* tree = GetTree();
    if (!ctrl || tree == nullptr || !tree->GetDragCopy())
        return false;
    // The first dragged item answers for all; with an empty list nothing speaks against copying.
    return m_dragged.GetCount() == 0 || m_dragged[0]->CanCopy();
}

// Leaves a busy cursor alone. Otherwise it picks the table cursor: 0 without a drag, 10 when the
// target refuses, 8 for a copy and 7 for a move.
void XTreeCtrl::SetDropCursor(bool copy)
{
    if (QBusyState::IsBusy())
        return;
    if (!m_dragging)
        QTreeCtrl::SetTableCursor(0);
    else if (!m_canDrop)
        QTreeCtrl::SetTableCursor(10);
    else
        QTreeCtrl::SetTableCursor(copy ? 8 : 7);
}

void XTreeCtrl::OnTimer(wxTimerEvent& event)
{
    switch (event.GetId())
    {
    case kHoverTimer:
    {
        m_hoverTimer.Stop();
        int flags = 0;
        // m_lastPointer is kept by both OnMotion and FindDataTarget, so this expands items for
        // drags within the tree and for drags of data objects alike.
        const wxTreeItemId id = HitItem(m_lastPointer, flags);
        if (id.IsOk() && m_tree != nullptr)
        {
            if (m_tree->ItemHasChildren(id))
                m_tree->Expand(id);
            GetClickState().expandClick = true;
        }
        break;
    }
    case kDragTimer:
        // Polls the button itself, since a release outside the window may not arrive as an event.
        // In that case the drag ends without a drop.
        if (wxGetMouseState().ButtonIsDown(wxMOUSE_BTN_ANY))
            AutoScrollStep();
        else
            EndDrag();
        break;
    case kEditTimer:
    {
        // The item is cleared before the checks, so one click asks for one edit at most. The
        // editor opens only if no drag has begun and the caret is still on the item.
        const wxTreeItemId id = std::exchange(m_editItem, wxTreeItemId());
        if (!m_dragging && id.IsOk() && GetCaret() == id.GetID())
            StartLabelEdit(id);
        break;
    }
    default:
        event.Skip();
    }
}

// Scrolls by a line when the pointer is within 10 pixels of the top or bottom edge or beyond it,
// faster the farther out it is. It works in screen coordinates, so it goes on while the pointer is
// outside the window.
void XTreeCtrl::AutoScrollStep()
{
    if (m_tree == nullptr)
        return;
    ++m_scrollTicks;
    const int y = wxGetMousePosition().y;
    const wxRect client(m_tree->ClientToScreen(wxPoint(0, 0)), m_tree->GetClientSize());
    const int top = client.GetTop();
    // GetBottom is the last row of pixels inside; one more gives the edge, in line with top.
    const int bottom = client.GetBottom() + 1;
    if (y < top + 10)
    {
        // The number of ticks per line. With top at 100, y 105 gives 6 (a line every 600 ms), y 70
        // gives 6 - 40 / 20 = 4, and y 10 gives 6 - 100 / 20 = 1, a line at each tick; std::max
        // keeps the divisor below from reaching 0.
        const int period = std::max(6 - (top + 10 - y) / 20, 1);
        if (m_scrollTicks % period == 0)
            (void)m_tree->ScrollLines(-1);
    }
    else if (y > bottom - 10)
    {
        const int period = std::max(6 - (y - (bottom - 10)) / 20, 1);
        if (m_scrollTicks % period == 0)
            (void)m_tree->ScrollLines(1);
    }
}

// Moves the caret for a navigation key over the visible rows and leaves the selection to the
// caller. It returns false and keeps the caret when the key leads nowhere, as with Up on the first
// row.
bool XTreeCtrl::StepCaret(int key)
{
    const Handle caret = GetCaret();
    QTreeCtrl* tree = GetTree();
    if (m_tree == nullptr || tree == nullptr)
        return false;
    std::vector<wxTreeItemId> visible;
    CollectVisible(visible);
    if (visible.empty())
        return false;
    const auto isItem = [this](const wxTreeItemId& id)
    {
        QTreeItem* object = ObjectOf(id);
        return object != nullptr && !object->IsSeparator();
    };
    // The first item from index on in step's direction that is no separator; -1 when none.
    const auto skipSeparators = [&](std::ptrdiff_t index, int step)
    {
        for (; index >= 0 && index < std::ptrdiff_t(visible.size()); index += step)
        {
            if (isItem(visible[std::size_t(index)]))
                return index;
        }
        return std::ptrdiff_t(-1);
    };
    const std::ptrdiff_t last = std::ptrdiff_t(visible.size()) - 1;
    const auto at = std::find(visible.begin(), visible.end(), IdOf(caret));
    const std::ptrdiff_t caretIndex = at - visible.begin();
    wxTreeItemId target;
    if (key == WXK_HOME || key == WXK_END || key == WXK_PAGEUP || key == WXK_PAGEDOWN)
    {
        // The direction in which separators are passed over, not that of the key: Home starts at
        // the first row and looks downwards, End starts at the last and looks upwards.
        const bool down = key == WXK_HOME || key == WXK_PAGEDOWN;
        std::ptrdiff_t index = key == WXK_HOME ? 0 : last;
        if (at != visible.end() && (key == WXK_PAGEUP || key == WXK_PAGEDOWN))
        {
            // One page less one row, so that the caret's row stays in view.
            const std::ptrdiff_t page = std::max(GetPageRows() - 1, 1);
            // With ten rows to a page, Page Down from index 3 aims at 12, and the clamp stops it
            // at the last row if there are fewer.
            index = std::clamp(caretIndex + (down ? page : -page), std::ptrdiff_t(0), last);
        }
        // A separator passes on in the key's direction, else back towards the start.
        std::ptrdiff_t found = skipSeparators(index, down ? 1 : -1);
        if (found < 0)
            found = skipSeparators(index, down ? -1 : 1);
        if (found >= 0)
            target = visible[std::size_t(found)];
    }
    else if (at == visible.end())
        target = visible.front();
    else if (key == WXK_UP || key == WXK_DOWN)
    {
        // Separators are passed over as if the key were pressed again.
        const int step = key == WXK_UP ? -1 : 1;
        const std::ptrdiff_t found = skipSeparators(caretIndex + step, step);
        if (found >= 0)
            target = visible[std::size_t(found)];
    }
    else if (key == WXK_LEFT)
    {
        // Left closes an open item with the caret staying on it; on a closed item or one without
        // children it goes to the parent, unless the item is at the top level.
        if (m_tree->ItemHasChildren(*at) && m_tree->IsExpanded(*at))
        {
            if (tree->IsCollapsible())
                m_tree->Collapse(*at);
            target = *at;
        }
        else if (m_tree->GetItemParent(*at) != m_tree->GetRootItem())
            target = m_tree->GetItemParent(*at);
    }
    else if (key == WXK_RIGHT)
    {
        // Right opens a closed item first and keeps the caret there; a second press goes to its
        // first child.
        if (m_tree->ItemHasChildren(*at) && !m_tree->IsExpanded(*at))
        {
            m_tree->Expand(*at);
            target = *at;
        }
        else if (m_tree->ItemHasChildren(*at))
        {
            wxTreeItemIdValue cookie;
            target = m_tree->GetFirstChild(*at, cookie);
        }
    }
    // An unset target fails this test too, since it has no object.
    if (!isItem(target))
        return false;
    // Set directly instead of through MoveCaret, which would change the selection as well.
    m_caret = target;
    m_tree->EnsureVisible(target);
    return true;
}

// How many whole rows fit into the client area, and at least 1, also for an empty tree: 205 pixels
// with rows of 20 give 10.
int XTreeCtrl::GetPageRows() const
{
    if (m_tree == nullptr)
        return 1;
    // Rows are of one height; the first one's is as good as any.
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = m_tree->GetFirstChild(m_tree->GetRootItem(), cookie);
    wxRect row;
    if (!first.IsOk() || !m_tree->GetBoundingRect(first, row, false) || row.height <= 0)
        return 1;
    return std::max(m_tree->GetClientSize().y / row.height, 1);
}

// Adds the character to the search prefix and moves the caret to the next visible label that
// starts with it, ignoring case and skipping separators. With Alpha, Beta and Bravo and the caret
// on Beta, "b" goes to Bravo; "r" soon after makes "br", which starts at Bravo and stays there.
bool XTreeCtrl::FindTyped(wxChar ch)
{
    if (m_tree == nullptr)
        return false;
    const QClock::TimePoint now = QClock::GetNow();
    if (now - m_lastFindKey > kFindPause)
        m_findPrefix.clear();
    m_lastFindKey = now;
    m_findPrefix += wxString(ch).Lower();
    std::vector<wxTreeItemId> visible;
    CollectVisible(visible);
    if (visible.empty())
        return false;
    const std::size_t count = visible.size();
    const auto at = std::find(visible.begin(), visible.end(), m_caret);
    // A new search starts below the caret; a longer prefix keeps the caret while it matches.
    std::size_t start = 0;
    if (at != visible.end())
        start = std::size_t(at - visible.begin()) + (m_findPrefix.length() == 1 ? 1 : 0);
    // Goes once round all rows, past the end to the top, so rows above the starting point are
    // found too.
    for (std::size_t i = 0; i < count; ++i)
    {
        const wxTreeItemId& id = visible[(start + i) % count];
        QTreeItem* object = ObjectOf(id);
        if (object == nullptr || object->IsSeparator())
            continue;
        if (m_tree->GetItemText(id).Lower().StartsWith(m_findPrefix))
        {
            m_caret = id;
            m_tree->EnsureVisible(id);
            return true;
        }
    }
    // The prefix is kept after a miss, so letters typed soon after still extend it; only a pause
    // clears it.
    return false;
}

// Follows a keyboard move with the selection. Without Shift the new caret becomes the anchor; with
// Shift the anchor stays and the range up to the caret is selected.
void XTreeCtrl::SelectKeyCaret(bool shift)
{
    const wxTreeItemId caret = m_caret;
    if (caret.IsOk())
    {
        if (!shift)
            m_anchor = caret;
        GetClickState().current = caret.GetID();
        if (shift)
            (void)SelectRange(m_anchor, caret);
        MoveCaret(caret.GetID(), true);
    }
}

void XTreeCtrl::OnKeyDown(wxKeyEvent& event)
{
    QTreeCtrl* tree = GetTree();
    if (m_tree == nullptr || tree == nullptr)
    {
        event.Skip();
        return;
    }
    const int key = event.GetKeyCode();
    const bool ctrl = event.ControlDown();
    const bool shift = event.ShiftDown();
    // Pressing Ctrl changes the cursor at once, without waiting for the pointer to move.
    if (m_dragging)
        SetDropCursor(AsksCopy(ctrl));
    // Delete, Ctrl+C, Ctrl+X and Ctrl+V go to the caret's item as messages 2, 3, 4 and 5. The key
    // counts as handled even when there is no caret.
    int command = -1;
    if (key == WXK_DELETE && !ctrl)
        command = 2;
    else if (ctrl && (key == 'C' || key == 'X' || key == 'V'))
        command = key == 'C' ? 3 : key == 'X' ? 4 : 5;
    if (command >= 0)
    {
        if (QTreeItem* caret = ObjectOf(IdOf(GetCaret())))
            (void)caret->RunCallback(QMessage(command, true));
        return;
    }
    switch (key)
    {
    case WXK_UP:
    case WXK_DOWN:
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_HOME:
    case WXK_END:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
        break;
    // Skipped keys go on to become character events, which is how typed letters reach OnChar.
    default:
        event.Skip();
        return;
    }
    // With Ctrl held, the selected items stay. Otherwise all are cleared first, so a Shift range
    // can shrink as well as grow; SelectKeyCaret selects the caret again even if the step did not
    // move it.
    if (!ctrl)
        SetAllSelected(false);
    (void)StepCaret(key);
    SelectKeyCaret(shift);
    Notify();
}

void XTreeCtrl::OnChar(wxKeyEvent& event)
{
    const wxChar ch = event.GetUnicodeKey();
    // Special keys, the keypad's among them, stay the native tree's.
    if (m_tree == nullptr || GetTree() == nullptr || ch == WXK_NONE || ch < ' ' ||
        ch == WXK_DELETE || event.GetKeyCode() >= WXK_START || event.ControlDown() ||
        event.AltDown())
    {
        event.Skip();
        return;
    }
    // A space only continues a search (labels have spaces inside, hardly in front).
    if (ch == ' ' && (m_findPrefix.empty() || QClock::GetNow() - m_lastFindKey > kFindPause))
    {
        event.Skip();
        return;
    }
    // A search without a match leaves caret and selection alone.
    if (!FindTyped(ch))
        return;
    SetAllSelected(false);
    SelectKeyCaret(false);
    Notify();
}

void XTreeCtrl::OnKeyUp(wxKeyEvent& event)
{
    event.Skip();
    if (m_dragging)
        SetDropCursor(AsksCopy(event.ControlDown()));
}

void XTreeCtrl::OnFocus(wxFocusEvent& event)
{
    event.Skip();
    if (m_tree == nullptr)
        return;
    if (event.GetEventType() == wxEVT_KILL_FOCUS && m_dragging)
    {
        // The drag timer ends the drag fully once it finds the button up.
        m_dragging = false;
        QTreeCtrl::SetTableCursor(0);
    }
    // PaintLabels colours selected rows by whether the tree has the focus, so they must be painted
    // again.
    m_tree->Refresh();
}

void XTreeCtrl::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // A separator's line reaches to 10 pixels before the right edge, so a new width changes rows
    // that were already in view and not only the newly exposed part.
    if (m_tree != nullptr)
        m_tree->Refresh();
}

void XTreeCtrl::OnSelectionChanging(wxTreeEvent& event)
{
    // The selection is ours: the native tree never selects anything itself.
    event.Veto();
}

// The veto also stops a collapse that the native tree starts by itself, not only those requested
// here.
void XTreeCtrl::OnCollapsing(wxTreeEvent& event)
{
    QTreeCtrl* tree = GetTree();
    if (tree != nullptr && !tree->IsCollapsible())
        event.Veto();
}

void XTreeCtrl::StartLabelEdit(const wxTreeItemId& id)
{
    if (m_tree != nullptr && id.IsOk())
        (void)m_tree->EditLabel(id);
}

// EditLabel sends this event before the editor opens. The item's editing flag is set from
// CanRename and then read back, so the item's own state decides.
void XTreeCtrl::OnBeginLabelEdit(wxTreeEvent& event)
{
    QTreeItem* object = ObjectOf(event.GetItem());
    if (object == nullptr)
    {
        event.Veto();
        return;
    }
    object->SetEditing(object->CanRename());
    if (!object->IsEditing())
        event.Veto();
}

// The editor has closed, by acceptance or cancellation. On acceptance the item's OnLabelEdited
// judges the new text; a refusal vetoes the event, which keeps the old label, and may reopen the
// editor with the refused text.
void XTreeCtrl::OnEndLabelEdit(wxTreeEvent& event)
{
    const wxTreeItemId id = event.GetItem();
    QTreeItem* object = ObjectOf(id);
    if (object == nullptr || m_tree == nullptr)
        return;
    // Before the test for cancellation, so that the item does not stay in editing state either
    // way.
    object->SetEditing(false);
    if (event.IsEditCancelled())
        return;
    const wxString refused = event.GetLabel();
    const wxString old = m_tree->GetItemText(id);
    // The new text is the label while the item decides.
    m_tree->SetItemText(id, refused);
    bool reopen = false;
    const bool accepted = object->OnLabelEdited(FromWxString(refused), reopen);
    // The old label is put back in both cases: after an accepted edit the native tree itself sets
    // the new text once the event returns, and after a refusal the old one is to stay.
    m_tree->SetItemText(id, old);
    if (accepted)
        return;
    event.Veto();
    if (reopen)
        ReopenLabelEdit(id, refused);
}

void XTreeCtrl::ReopenLabelEdit(const wxTreeItemId& id, const wxString& text)
{
    // After the editor that ends now has gone.
    m_tree->CallAfter(
        [this, id, text]
        {
            if (m_tree == nullptr || ObjectOf(id) == nullptr)
                return;
            // This passes through OnBeginLabelEdit again, which may veto it; there is no editor
            // then.
            wxTextCtrl* editor = m_tree->EditLabel(id);
            if (editor == nullptr)
                return;
            // The editor opens with the item's old label, so the refused text has to be put back.
            // ChangeValue sends no text event, as SetValue would.
            editor->ChangeValue(text);
            // All selected, which also puts the caret at the end in view.
            editor->SelectAll();
        });
}

// Paints the caret's and the selected items' labels over the native ones, since the native tree
// knows nothing of either. Other rows keep their native look, apart from the underline of a
// hovered item with track select.
void XTreeCtrl::PaintLabels(wxDC& dc)
{
    QTreeCtrl* tree = GetTree();
    if (m_tree == nullptr || tree == nullptr)
        return;
    const bool focused = wxWindow::FindFocus() == m_tree;
    const wxTreeItemId caret = m_caret;
    const bool editing = m_tree->GetEditControl() != nullptr;
    for (const ShownRow& row : GetShownRows())
    {
        const wxTreeItemId& id = row.id;
        const wxRect& rect = row.label;
        if (row.object->IsSeparator())
            continue;
        const bool isCaret = id == caret;
        // The label editor sits on this row and must not be painted over.
        if (isCaret && editing)
            continue;
        const bool selected = IsItemSelected(id.GetID());
        // A selected caret is highlighted only if the tree is set to highlight its selection; the
        // other selected items are highlighted regardless.
        const bool highlighted = selected && (!isCaret || tree->IsHighlightSelection());
        if (!isCaret && !selected)
        {
            if (m_trackSelect && id == m_hover)
            {
                dc.SetPen(wxPen(m_tree->GetItemTextColour(id).IsOk() ? m_tree->GetItemTextColour(id)
                                                                     : m_tree->GetForegroundColour()));
                dc.DrawLine(rect.GetLeft() + 1, rect.GetBottom() - 1, rect.GetRight(),
                            rect.GetBottom() - 1);
            }
            continue;
        }
        // The background depends on the state: the highlight colour when highlighted with the
        // focus, the button face when highlighted without it, and the plain window colour for a
        // caret that is not highlighted.
        wxColour background = System(wxSYS_COLOUR_WINDOW);
        wxColour text = m_tree->GetItemTextColour(id);
        if (!text.IsOk())
            text = System(wxSYS_COLOUR_WINDOWTEXT);
        if (highlighted && focused)
        {
            background = System(wxSYS_COLOUR_HIGHLIGHT);
            text = System(wxSYS_COLOUR_HIGHLIGHTTEXT);
        }
        else if (highlighted)
            background = System(wxSYS_COLOUR_BTNFACE);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(background));
        // One pixel in from each side, which leaves room for the caret's frame drawn on rect
        // below.
        dc.DrawRectangle(rect.x + 1, rect.y + 1, rect.width - 2, rect.height - 2);
        dc.SetFont(m_tree->GetLabelFont(id));
        dc.SetTextForeground(text);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        // The fill has wiped out the native label, so the text is drawn again in the item's font,
        // centred in height: text 14 high in a row of 20 starts 3 pixels down.
        const wxString label = m_tree->GetItemText(id);
        const wxSize extent = dc.GetTextExtent(label);
        dc.DrawText(label, rect.x + 2, rect.y + (rect.height - extent.y) / 2);
        if (!isCaret)
            continue;
        // The caret alone gets a frame, in the highlight colour or the window's, with the
        // platform's focus rectangle on top.
        dc.SetPen(wxPen(highlighted && focused ? System(wxSYS_COLOUR_HIGHLIGHT)
                                               : System(wxSYS_COLOUR_WINDOW)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(rect);
        wxRendererNative::Get().DrawFocusRect(m_tree, dc, rect);
    }
}

// The last layer, drawn on the pixel buffer after all labels, so what an item draws in DrawExtra
// lies over its label. Separators get their line here and then take their turn in DrawExtra like
// any other item.
void XTreeCtrl::PaintExtras(XPixelBuffer& buffer)
{
    if (m_tree == nullptr)
        return;
    const wxSize client = m_tree->GetClientSize();
    XBufferDrawContext context(buffer, nullptr);
    for (const ShownRow& row : GetShownRows())
    {
        const wxRect& rect = row.label;
        QTreeItem* object = row.object;
        if (object->IsSeparator())
        {
            const int y = rect.y + rect.height / 2;
            context.SetPenRGB(ToQColor(System(wxSYS_COLOUR_ACTIVEBORDER)), 1);
            context.DrawLine(QPoint(10, y), QPoint(client.x - 10, y));
            // Released before DrawExtra, so that the item does not inherit the separator's pen.
            context.ReleasePen();
        }
        // The rectangle is passed by its corners, not by its size; wx counts the last pixel as
        // inside, so a label at x 10 and 50 wide has 59 as its right side.
        object->DrawExtra(context, QRect(rect.x, rect.y, rect.GetRight(), rect.GetBottom()));
    }
}
