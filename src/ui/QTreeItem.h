#pragma once

#include "base/NDynamicArray.h"
#include "base/NRuntimeInfo.h"
#include "base/NString.h"
#include "base/QPoint.h"
#include "base/QRect.h"

class Menu;
class NFilePath;
class PopUpMenu;
class QControlsSupervisor;
class QDrawContext;
class QMessage;
class QTreeCtrl;
class QTreeItem;
namespace DragAndDrop
{
class Objects;
}

using QTreeItemArray = NDynamicArray<QTreeItem*>;
/// Carries out an item's command: (supervisor of the tree's window, item, command number).
using TreeItemCallback = void (*)(QControlsSupervisor* supervisor, QTreeItem* item, int command);

/// A node of a tree control, derived by the application for each kind of node; the tree asks
/// the item what may be dragged, dropped, pasted and renamed, and how it is drawn in addition.
/// An item inserts itself into its tree when made and belongs to that tree; the tree destroys
/// it when it is deleted there. User-interface thread only.
class QTreeItem
{
public:
    using RuntimeClass = TRuntimeClass<QTreeItem>;
    static const NRuntimeInfo s_runtimeInfo;

    /// Option bits of the searches.
    enum CollectOption
    {
        kSelectedOnly = 1,
        kExactType = 2,
        kRecursive = 4,
    };
    /// DropItems flags.
    enum DropFlag
    {
        kDropMayCopy = 1,
        kDropCopy = 4,
    };

    /// The last child of parent (not null), or the one after after; inserted at once.
    QTreeItem(QTreeItem* parent, QTreeItem* after, bool makeVisible);
    /// A top-level item of tree (not null), after after, else last or first.
    QTreeItem(QTreeCtrl* tree, QTreeItem* after, bool makeVisible, bool last);
    QTreeItem(const QTreeItem&) = delete;
    QTreeItem& operator=(const QTreeItem&) = delete;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;
    /// Leaves the tree's clipboard.
    virtual ~QTreeItem();
    virtual bool DeleteDescendantsOfType(int type, bool selectedOnly);
    /// Marks the tree modified and deletes this item there; false outside a tree.
    virtual bool Delete(bool withSubtree, bool flag);
    /// Delete(true, true) of each direct child (only the selected ones when asked); the AND of
    /// the results, true without children; false outside a tree.
    virtual bool DeleteChildren(bool selectedOnly);
    virtual void SetSelected(QTreeItem* asker, bool select);
    /// SetImage(GetImage()).
    virtual void UpdateImage();
    virtual void SetName(const NBaseString& name);
    /// The shown normal image.
    virtual int GetImage();
    virtual int GetMissingImage();
    /// The text shown right of the label; the label itself by default.
    virtual bool GetToolTip(const QPoint& point, NString& text, QRect& rect);
    virtual QTreeItem* GetParent();
    /// Tracks the item's menu at the screen point and runs the chosen command; true without a
    /// menu.
    virtual bool ShowPopUpMenu(const QPoint& screenPoint);
    /// The menu and callback for item; asks the parent by default.
    virtual void GetHandlerFor(QTreeItem* item, Menu*& menu, TreeItemCallback& callback);
    virtual void PrepareMenu(PopUpMenu& menu);
    /// Runs the callback for a command number that is not negative; true.
    virtual bool RunCallback(const QMessage& message);
    virtual bool CanDrag();
    virtual bool CanAccept(QTreeItem* item, bool copy);
    virtual bool CanCopy();
    /// Takes items (DropFlag bits in flags); the items made go to newItems, an explanation of a
    /// refusal to message.
    virtual bool DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                           NString& message);
    virtual bool CanAcceptData(DragAndDrop::Objects* data, int flags);
    virtual bool DropData(DragAndDrop::Objects* data, int flags);
    /// True when a single item dropped onto this item from just below it is still taken.
    virtual bool TakesDropFromItemBelow();
    virtual void RefreshImage();
    virtual bool ActOnChildren(int value, bool flag);
    virtual bool Open(bool flag);
    virtual bool OpenInView(bool flag);
    /// May shorten items, the candidates of a paste or drop onto this item; keeps all by default.
    virtual bool FilterPaste(QTreeItemArray& items);
    virtual NString GetKindName();
    virtual void Rebuild();
    virtual bool CanRename();
    /// Decides on an edited label: true takes it; reopen asks for the editor again on refusal.
    virtual bool OnLabelEdited(const NBaseString& label, bool& reopen);
    virtual bool CanEditOnClick(const QPoint& point);
    virtual bool IsSeparator();
    /// Draws over the painted row; rect is the label's, right and bottom inclusive.
    virtual void DrawExtra(QDrawContext& context, const QRect& rect);
    /// part: 0 icon, 1 label, 2 elsewhere on the row.
    virtual void OnClick(const QPoint& point, int part);
    virtual void OnMouseOver(const QPoint& point);
    virtual void OnMouseLeave();

    /// Sets the label when it differs from the shown one and marks the tree modified.
    void SetText(const NBaseString& text);
    /// Empty outside a tree.
    void GetText(NString& out) const;
    /// Whether the native item shows text.
    [[nodiscard]] bool IsShowing(const NBaseString& text) const;
    /// Both images to normal, or to normal and selected when a selected image is given and
    /// normal is not the shown one; nothing when normal is already shown and no selected one is
    /// given.
    void SetImage(int normal, int selected = -1);
    /// -1 outside a tree.
    [[nodiscard]] int GetShownImage() const;
    void SetHandler(Menu* menu, TreeItemCallback callback);
    void SetBold(bool bold);
    void SetTextColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void EnsureVisible();
    /// Expands and refreshes the children's images.
    void Expand();
    void ExpandAll();
    [[nodiscard]] bool IsExpanded() const;
    /// Natively selected and the own flag set.
    [[nodiscard]] bool IsSelected() const;
    void MoveCaretHere(bool select);
    void UpdateChildImages();
    void GetChildren(QTreeItemArray& list, int filter, int options) const;
    [[nodiscard]] QTreeItem* FindChild(const NBaseString& label, int filter, int options) const;
    /// Deletes every direct child with its subtree; false only outside a tree.
    bool RemoveChildren();
    /// A proper ancestor of item.
    [[nodiscard]] bool IsAncestorOf(const QTreeItem* item) const;
    [[nodiscard]] bool MatchesType(int filter, bool exact) const;
    /// The previous sibling, else the parent.
    [[nodiscard]] QTreeItem* GetItemAbove() const;
    /// The labels from below stop (null: below the first top-level item, or from the top) down
    /// to this item, as path components.
    void GetLabelPath(NFilePath& path, const QTreeItem* stop) const;
    /// Removes the proper ancestors of this item from list.
    void RemoveAncestorsOf(QTreeItemArray& list) const;
    /// Removes every item whose parent is listed too.
    static void RemoveItemsWithListedParent(QTreeItemArray& list);
    void SelectWithDescendants(QTreeItem* asker);
    void DeselectWithDescendants(QTreeItem* asker);

    /// In a tree: a tree control and a native item.
    [[nodiscard]] bool IsInTree() const;
    [[nodiscard]] QTreeCtrl* GetTreeCtrl() const { return m_tree; }
    [[nodiscard]] void* GetHandle() const { return m_handle; }
    [[nodiscard]] QTreeItem* GetParentItem() const { return m_parent; }
    [[nodiscard]] Menu* GetMenu() const { return m_menu; }
    [[nodiscard]] TreeItemCallback GetCallback() const { return m_callback; }
    [[nodiscard]] int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    [[nodiscard]] bool GetSelectedFlag() const { return m_selected; }
    void SetSelectedFlag(bool selected) { m_selected = selected; }
    [[nodiscard]] bool IsEditing() const { return m_editing; }
    void SetEditing(bool editing)
    {
        m_editing = editing;
        m_textKnownEmpty = m_textKnownEmpty && !editing;
    }

private:
    friend class QTreeCtrl;

    void* m_handle = nullptr;      // the native item; null outside a tree
    QTreeItem* m_parent = nullptr; // null for a top-level item
    QTreeCtrl* m_tree = nullptr;   // not owned
    Menu* m_menu = nullptr;        // not owned
    TreeItemCallback m_callback = nullptr;
    int m_type = 0;
    bool m_selected = false;
    bool m_editing = false;
    bool m_textKnownEmpty = false; // inserted without a text, none set since
};
