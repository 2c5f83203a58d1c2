#pragma once

#include "base/QColor.h"
#include "ui/QControlPeer.h"

class NBaseString;
class NString;
class QTreeItem;

/// The native side of a tree control as QTreeCtrl uses it. Native items are addressed by an
/// opaque handle (null for none); each one's data is the QTreeItem it shows. The peer also keeps
/// the click state of the last user action, which the control's owner reads in its action
/// callback. User-interface thread only.
class QTreeCtrlPeer : public QControlPeer
{
public:
    using Handle = void*;

    /// Where InsertNativeItem puts a new item among its siblings.
    enum class Place
    {
        First,
        Last,
        After,
    };

    /// What the last user action did; set by the peer, cleared through the control.
    struct ClickState
    {
        Handle current = nullptr; // the item of the last press or key move
        bool doubleClicked = false;
        bool buttonPressed = false;
        bool buttonReleased = false;
        bool expandClick = false;
        bool selectionChanged = false;
        bool iconClick = false;
    };

    /// A native item with an empty label for item under parent (null: top level), at place
    /// (after is the sibling for Place::After); its selected state is item's selected flag and
    /// its data item. The tree repaints. Answers the new handle.
    virtual Handle InsertNativeItem(QTreeItem& item, Handle parent, Place place, Handle after) = 0;
    /// Deletes the native item and its native subtree, keeping the caret, the dragged items and
    /// the item under the pointer consistent; the item objects are left alone.
    virtual void DeleteNativeItem(Handle handle) = 0;
    /// Destroys every item object, in pre-order, then every native item.
    virtual void DeleteAllItems() = 0;
    /// The item object of handle; null for a null handle.
    [[nodiscard]] virtual QTreeItem* GetItemObject(Handle handle) = 0;

    /// The first child of parent, or the first top-level item for null; null when none.
    [[nodiscard]] virtual Handle GetChildItem(Handle parent) = 0;
    [[nodiscard]] virtual Handle GetNextSiblingItem(Handle handle) = 0;
    [[nodiscard]] virtual Handle GetPrevSiblingItem(Handle handle) = 0;

    virtual void GetItemText(Handle handle, NString& out) = 0;
    /// Sets the label and repaints the whole tree.
    virtual void SetItemText(Handle handle, const NBaseString& text) = 0;
    /// The native selected state.
    [[nodiscard]] virtual bool IsItemSelected(Handle handle) = 0;
    /// Sets the native selected state when it differs; when the item object's flag differs it
    /// is set and the selection-changed flag raised.
    virtual void SetItemSelected(Handle handle, bool select) = 0;
    /// SetItemSelected for every item whose state differs, in pre-order.
    virtual void SetAllSelected(bool select) = 0;
    /// Moves the caret to handle and sets its selection as asked, keeping the other selected
    /// items selected.
    virtual void MoveCaret(Handle handle, bool select) = 0;
    virtual void SetItemBold(Handle handle, bool bold) = 0;
    /// The label's text colour.
    virtual void SetItemColor(Handle handle, const QColor& color) = 0;
    /// The normal image index; -1 when none.
    [[nodiscard]] virtual int GetItemImage(Handle handle) = 0;
    virtual void SetItemImages(Handle handle, int normal, int selected) = 0;
    /// Expands the item by program; the click state stays as it is.
    virtual void ExpandItem(Handle handle) = 0;
    [[nodiscard]] virtual bool IsItemExpanded(Handle handle) = 0;
    /// Expands the ancestors and scrolls the item into view.
    virtual void EnsureItemVisible(Handle handle) = 0;

    /// Appends the bitmap resource to the tree's image list; its index, -1 when there is none.
    virtual int AddImage(int resource) = 0;
    virtual void SetToolTipsEnabled(bool enabled) = 0;
    /// Hot tracking: the item under the pointer is underlined.
    virtual void SetTrackSelect(bool track) = 0;
    virtual void SetDragEnabled(bool enabled) = 0;
    /// Takes drops of the program's objects dragged from other windows (DragAndDrop).
    virtual void RegisterDropTarget() = 0;
    /// No repainting until the matching Thaw; the calls nest.
    virtual void Freeze() = 0;
    /// The last Thaw repaints the tree as it is then.
    virtual void Thaw() = 0;

    [[nodiscard]] ClickState& GetClickState() { return m_clickState; }

protected:
    /// For the derived destructor, first thing: while the control still links back, destroys
    /// the remaining item objects and leaves the control without a peer.
    void ReleaseItems();

private:
    ClickState m_clickState;
};
