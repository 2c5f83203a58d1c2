#pragma once

#include "base/NTime.h"
#include "ui/QControl.h"
#include "ui/QTreeItem.h"

class NBaseString;
class NString;
class QTreeCtrlPeer;

/// The tree control of a window: nodes are QTreeItem objects of the application, which decide
/// what may be dragged, dropped, pasted and renamed. Keeps the settings the peer follows, the
/// change tracking and a clipboard of cut or copied items. User-interface thread only.
class QTreeCtrl : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QTreeCtrl, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Fills the dragged items for the pressed item when a drag starts.
    using BeginDragHandler = void (*)(QTreeCtrl* tree, QTreeItem* pressed, QTreeItemArray& list);
    /// Before a drop: the dragged items; after it: the new items.
    using DropHandler = void (*)(QTreeCtrl* tree, QTreeItem* target, QTreeItemArray& list);

    /// The cut or copied items: pointers, never copies; a destroyed item leaves at once.
    class Clipboard
    {
    public:
        enum Mode
        {
            kCopy = 0,
            kCut = 1,
            kEmpty = 2,
        };

        Clipboard() = default;
        Clipboard(const Clipboard&) = delete;
        Clipboard& operator=(const Clipboard&) = delete;

        /// Holds every selected item of exactly source's type in the whole tree, in mode; false.
        bool Set(QTreeItem* source, int mode);
        void Clear();
        /// Empties list and appends the held items.
        void GetItems(QTreeItemArray& list) const;
        /// Keeps what target's FilterPaste leaves of the held items; the mode stays.
        void Filter(QTreeItem* target);
        /// Forgets item, if held.
        void Remove(QTreeItem* item);
        [[nodiscard]] int GetMode() const { return m_mode; }

    private:
        int m_mode = kEmpty;
        QTreeItemArray m_items; // not owned
    };

    /// A control of kind 12 over peer (its back pointer set), with an empty clipboard.
    QTreeCtrl(QTreeCtrlPeer* peer, QControlsSupervisor* supervisor, int identifier);
    /// Destroys the remaining items while the peer and the clipboard still exist.
    ~QTreeCtrl() override;

    [[nodiscard]] bool IsModified() const;
    /// Only while tracking; true also stamps the change time.
    void SetModified(bool modified);
    /// Answers the previous value.
    bool SetTrackChanges(bool track);
    [[nodiscard]] const NTime& GetChangeTime() const { return m_changeTime; }

    /// Inserts item's native item: after after, first when after is item's parent, else last or
    /// first; marks the tree modified.
    void InsertItem(QTreeItem* item, QTreeItem* after, bool makeVisible, bool last);
    /// Deletes item (its subtree from the leaves up when asked), destroying the item objects;
    /// false for null or an item outside a tree.
    bool DeleteItem(QTreeItem* item, bool withSubtree);
    /// Destroys every item; the tree counts as detached meanwhile.
    void DeleteAllItems();

    [[nodiscard]] QTreeItem* GetFirstItem() const;
    /// The first child of item, or the first top-level item for null.
    [[nodiscard]] QTreeItem* GetFirstChild(const QTreeItem* item) const;
    [[nodiscard]] QTreeItem* GetNextSibling(const QTreeItem* item) const;
    /// The previous sibling, else the parent.
    [[nodiscard]] QTreeItem* GetItemAbove(const QTreeItem* item) const;
    /// Empties list, appends the top-level items; true when there is one.
    bool GetTopItems(QTreeItemArray& list) const;
    /// Appends the children of start (top level for null) that pass filter and options, in
    /// tree order; with kRecursive each is followed by its matching descendants.
    void CollectItems(const QTreeItem* start, QTreeItemArray& list, int filter, int options) const;
    void GetItems(QTreeItemArray& list, int filter, int options) const;
    /// Depth-first search by whole label, case-sensitive; the filter always applies exactly.
    [[nodiscard]] QTreeItem* FindItem(const QTreeItem* parent, const NBaseString& label,
                                      int filter, int options) const;
    [[nodiscard]] QTreeItem* MatchItem(QTreeItem* item, const NBaseString& label, int filter,
                                       int options) const;

    /// Stops repainting the native tree until the matching Thaw (the calls nest); nothing
    /// without a peer.
    void Freeze();
    void Thaw();

    void GetItemText(const QTreeItem* item, NString& out) const;
    void SetItemText(QTreeItem* item, const NBaseString& text);
    void ExpandItem(QTreeItem* item);
    void DeselectAll();
    int AddImage(int resource);
    void EnableToolTips(bool enable);
    void SetTrackSelect(bool track);
    /// A null beginDrag installs DefaultBeginDrag.
    void SetDragAndDrop(bool enable, BeginDragHandler beginDrag, DropHandler beforeDrop,
                        DropHandler afterDrop);
    void SetDragCopy(bool dragCopy) { m_dragCopy = dragCopy; }
    [[nodiscard]] bool GetDragCopy() const { return m_dragCopy; }
    /// Empties list and appends pressed.
    static void DefaultBeginDrag(QTreeCtrl* tree, QTreeItem* pressed, QTreeItemArray& list);
    /// Every dragged item can be dragged, none is target and target accepts each.
    [[nodiscard]] static bool CanDrop(const QTreeItemArray& dragged, QTreeItem* target,
                                      bool copy);
    /// Pastes the clipboard onto target: the held items other than target and its ancestors that
    /// target accepts are dropped there and the new items selected. refused counts the others;
    /// message takes target's explanation. False when nothing was dropped.
    bool Paste(QTreeItem* target, int& refused, NString& message);
    bool ShowItemMenu(QTreeItem* item, const QPoint& screenPoint);
    bool GetItemToolTip(QTreeItem* item, const QPoint& point, NString& text, QRect& rect);
    /// The program's objects dragged from other windows may be dropped on the items
    /// (QTreeItem::CanAcceptData, DropData).
    void RegisterDropTarget();
    /// No peer (also while DeleteAllItems runs): item destructors leave the tree alone.
    [[nodiscard]] bool IsDetached() const { return m_treePeer == nullptr; }
    /// The peer's destructor calls it once it destroyed the items.
    void ForgetPeer() { m_treePeer = nullptr; }
    [[nodiscard]] QTreeCtrlPeer* GetTreePeer() const { return m_treePeer; }

    [[nodiscard]] QTreeItem* GetClickedItem() const;
    [[nodiscard]] bool WasDoubleClick() const;
    [[nodiscard]] bool WasExpandClick() const;
    /// Answers and clears the icon-click flag.
    bool TakeIconClick();
    /// Clears the double-click, button and selection-changed flags of the peer.
    void ClearClickState();
    /// Set by the peer when the native selection changed; read by the owner.
    void SetSelectionChanged(bool changed) { m_selectionChanged = changed; }
    [[nodiscard]] bool HasSelectionChanged() const { return m_selectionChanged; }

    /// Shows an entry of the application's cursor table: 0 normal, 7 drag move, 8 drag copy,
    /// 10 refused. The application installs the table's setter (null: none) and gets the one it
    /// replaces.
    using CursorSetter = void (*)(int entry);
    static CursorSetter InstallCursorSetter(CursorSetter setter);
    /// Nothing without an installed setter.
    static void SetTableCursor(int entry);

    [[nodiscard]] Clipboard& GetClipboard() { return m_clipboard; }
    [[nodiscard]] bool IsMultipleSelection() const { return m_multipleSelection; }
    void SetMultipleSelection(bool multiple) { m_multipleSelection = multiple; }
    [[nodiscard]] bool IsHighlightSelection() const { return m_highlightSelection; }
    void SetHighlightSelection(bool highlight) { m_highlightSelection = highlight; }
    [[nodiscard]] bool IsCollapsible() const { return m_collapsible; }
    void SetCollapsible(bool collapsible) { m_collapsible = collapsible; }
    [[nodiscard]] bool IsDragEnabled() const { return m_dragEnabled; }
    [[nodiscard]] BeginDragHandler GetBeginDragHandler() const { return m_beginDrag; }
    [[nodiscard]] DropHandler GetBeforeDropHandler() const { return m_beforeDrop; }
    [[nodiscard]] DropHandler GetAfterDropHandler() const { return m_afterDrop; }

private:
    [[nodiscard]] QTreeItem* ObjectOf(void* handle) const;

    QTreeCtrlPeer* m_treePeer; // the peer while it serves the tree; owned through the base
    bool m_modified = false;
    bool m_trackChanges = true;
    NTime m_changeTime;
    bool m_multipleSelection = false;
    bool m_highlightSelection = true;
    bool m_dragCopy = false;
    bool m_collapsible = true;
    bool m_dragEnabled = false;
    bool m_selectionChanged = false;
    BeginDragHandler m_beginDrag = DefaultBeginDrag;
    DropHandler m_afterDrop = nullptr;
    DropHandler m_beforeDrop = nullptr;
    Clipboard m_clipboard;
};
