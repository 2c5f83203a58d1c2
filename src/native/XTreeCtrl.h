#pragma once

#include "native/QImageList.h"
#include "native/XWidgetPeer.h"
#include "ui/DragAndDrop.h"
#include "ui/QClock.h"
#include "ui/QTreeCtrlPeer.h"
#include "ui/QTreeItem.h"

#include <wx/timer.h>
#include <wx/treectrl.h>

#include <vector>

struct XBindContext;
class wxDC;
class XPixelBuffer;
class XTreeWidget;

/// The native peer of a QTreeCtrl: the generic wxTreeCtrl, with our own mouse and key handling
/// in front of its own. The selection is kept by the peer (the native one stays empty) and
/// painted over the native tree; so are separators, the caret item and every item's extras.
/// Drags of items inside the tree follow the drop rule that the items answer; the cursor
/// comes from the application's cursor table. The program's objects dragged from other windows
/// drop on the items that accept them. After each user action that may change the selection the
/// control's action runs. User-interface thread only.
class XTreeCtrl : public XWidgetPeer<QTreeCtrlPeer, wxTreeCtrl>, public DragAndDrop::DropTarget
{
public:
    /// Makes the tree of control in the context's parent, its QTreeCtrl, and applies the
    /// defaults.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    /// A peer over a new tree in parent at rect; with editLabels the user may rename items.
    XTreeCtrl(wxWindow* parent, const wxRect& rect, bool editLabels);
    ~XTreeCtrl() override;

    /// After the QTreeCtrl exists: the image list, drag and drop off, tool tips on, change
    /// tracking on with the tree unmodified, single selection, highlighted caret, collapsible.
    void InitDefaults();

    Handle InsertNativeItem(QTreeItem& item, Handle parent, Place place, Handle after) override;
    void DeleteNativeItem(Handle handle) override;
    void DeleteAllItems() override;
    QTreeItem* GetItemObject(Handle handle) override;
    Handle GetChildItem(Handle parent) override;
    Handle GetNextSiblingItem(Handle handle) override;
    Handle GetPrevSiblingItem(Handle handle) override;
    void GetItemText(Handle handle, NString& out) override;
    void SetItemText(Handle handle, const NBaseString& text) override;
    bool IsItemSelected(Handle handle) override;
    void SetItemSelected(Handle handle, bool select) override;
    void SetAllSelected(bool select) override;
    void MoveCaret(Handle handle, bool select) override;
    void SetItemBold(Handle handle, bool bold) override;
    void SetItemColor(Handle handle, const QColor& color) override;
    int GetItemImage(Handle handle) override;
    void SetItemImages(Handle handle, int normal, int selected) override;
    void ExpandItem(Handle handle) override;
    bool IsItemExpanded(Handle handle) override;
    void EnsureItemVisible(Handle handle) override;
    int AddImage(int resource) override;
    void SetToolTipsEnabled(bool enabled) override;
    void SetTrackSelect(bool track) override;
    void SetDragEnabled(bool enabled) override;
    void RegisterDropTarget() override;
    void Freeze() override;
    /// A Thaw without a Freeze does nothing.
    void Thaw() override;

    /// Over an item that accepts the objects: move; otherwise none. The hover-expand timer
    /// restarts whenever the pointer moved.
    int OnDragOver(DragAndDrop::Objects* objects, const QPoint& screen) override;
    /// The item under the pointer takes the objects when it accepts them.
    bool OnDrop(DragAndDrop::Objects* objects, const QPoint& screen) override;
    void OnDragLeave() override;

    /// The caret item; null when none.
    [[nodiscard]] Handle GetCaret() const;
    [[nodiscard]] bool IsDragging() const { return m_dragging; }
    [[nodiscard]] const QTreeItemArray& GetDraggedItems() const { return m_dragged; }
    [[nodiscard]] QImageList& GetImageList() { return m_imageList; }
    /// Paints over the native tree in dc (client coordinates): the selected labels, the caret
    /// item and the hover underline.
    void PaintLabels(wxDC& dc);
    /// Then over its pixels: separators and every visible item's extras.
    void PaintExtras(XPixelBuffer& buffer);

private:
    friend class XTreeWidget;
    class ItemData;

    /// The widget is being destroyed before the peer: the items go now.
    void OnWidgetGoing();

    [[nodiscard]] QTreeCtrl* GetTree() const;
    [[nodiscard]] ItemData* DataOf(const wxTreeItemId& id) const;
    [[nodiscard]] QTreeItem* ObjectOf(const wxTreeItemId& id) const;
    /// A visible item whose label lies in the client area.
    struct ShownRow
    {
        wxTreeItemId id;
        wxRect label; // client coordinates
        QTreeItem* object;
    };

    /// Every item in pre-order; with expandedOnly none below a collapsed item.
    void CollectPreOrder(std::vector<wxTreeItemId>& out, bool expandedOnly) const;
    /// Items that are not below a collapsed item, in pre-order.
    void CollectVisible(std::vector<wxTreeItemId>& out) const;
    [[nodiscard]] std::vector<ShownRow> GetShownRows() const;
    /// The item at point and the hit-test flags.
    wxTreeItemId HitItem(const wxPoint& point, int& flags) const;
    static bool IsOnLabelOrIcon(int flags);
    void Notify();

    void ApplyClickSelection(bool ctrl, bool shift);
    bool SelectRange(const wxTreeItemId& anchor, const wxTreeItemId& item);
    void OnClick(const wxPoint& point, bool ctrl, bool shift);
    void ToggleExpansion(const wxTreeItemId& id);

    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnSelectionChanging(wxTreeEvent& event);
    void OnCollapsing(wxTreeEvent& event);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void OnEndLabelEdit(wxTreeEvent& event);

    void Drop(const wxPoint& point, bool ctrl);
    void BeginDrag();
    void EndDrag();
    [[nodiscard]] bool AsksCopy(bool ctrl) const;
    void SetDropCursor(bool copy);
    void AutoScrollStep();
    void SetHoverItem(const wxTreeItemId& id, const wxPoint& point);
    void UpdateToolTip(const wxTreeItemId& id, int flags, const wxPoint& point);
    /// The item under a dragged pointer (screen) that accepts objects; null when none.
    [[nodiscard]] QTreeItem* FindDataTarget(DragAndDrop::Objects* objects, const QPoint& screen);
    /// Moves the caret for an arrow key, Home, End, Page Up or Page Down; false when it cannot.
    bool StepCaret(int key);
    /// The rows the client area shows whole; at least 1.
    [[nodiscard]] int GetPageRows() const;
    /// Type-to-find: ch extends the typed prefix (a new one after a pause) and the caret moves
    /// to the next visible item whose label starts with it, ignoring case; false when none does.
    bool FindTyped(wxChar ch);
    /// After a key moved the caret: the anchor (kept with shift, which selects the range from
    /// it), the current item and the caret's selection.
    void SelectKeyCaret(bool shift);
    void StartLabelEdit(const wxTreeItemId& id);
    void ReopenLabelEdit(const wxTreeItemId& id, const wxString& text);

    XTreeWidget* m_tree; // the widget, also after XWidgetPeer forgot it; null once destroyed
    wxTimer m_dragTimer;
    wxTimer m_hoverTimer;
    wxTimer m_editTimer;
    int m_scrollTicks = 0;
    wxPoint m_lastPointer;
    QTreeItemArray m_dragged; // not owned
    QTreeItem* m_dropTarget = nullptr;
    bool m_canDrop = false;
    bool m_dragging = false;
    bool m_dragEnabled = false;
    bool m_toolTips = true;
    bool m_trackSelect = false;
    bool m_hadFocus = false;
    bool m_pendingClickSelection = false;
    wxTreeItemId m_caret;
    wxTreeItemId m_anchor;
    wxTreeItemId m_hover;
    wxTreeItemId m_editItem; // the item whose label edit waits for its timer
    wxPoint m_pressPoint;
    wxPoint m_pointer;
    wxString m_toolTip;
    wxString m_findPrefix; // lower case
    QClock::TimePoint m_lastFindKey;
    QImageList m_imageList;
};
