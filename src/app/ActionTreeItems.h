#pragma once

#include "base/NString.h"
#include "base/XMLNode.h"
#include "ui/QTreeItem.h"

#include <memory>

class NAction;
class NParameter;

// The items of the History and Script windows' trees: the root, recorded actions, script actions
// bound to the elements of a script document, and the parameter lists and values below them.

/// Item types, used as filters of QTreeItem::GetChildren.
namespace ActionItemType
{
constexpr int kAction = 2;           // a recorded action whose command is not scriptable
constexpr int kScriptableAction = 4; // a scriptable recorded action, and every script action
constexpr int kValue = 16;
constexpr int kList = 32;
} // namespace ActionItemType

/// Images of the trees, in the order the windows load them.
namespace ActionItemImage
{
constexpr int kRoot = 0;
constexpr int kAction = 1;
constexpr int kScriptableAction = 2;
constexpr int kUserAction = 3;
constexpr int kValue = 4;
constexpr int kList = 5;
} // namespace ActionItemImage

/// The root of both trees; script actions dropped on it go to the top of the script.
class ScriptItem : public QTreeItem
{
public:
    using RuntimeClass = TRuntimeClass<ScriptItem, QTreeItem>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// A root-level item of tree, appended last, with image 0 and text.
    ScriptItem(QTreeCtrl* tree, const NBaseString& text);

    bool ActOnChildren(int value, bool flag) override;
    bool CanAccept(QTreeItem* item, bool copy) override;
    /// Each dragged script action's element is copied to the end of the document and its new
    /// item becomes the first child: the dragged order ends reversed at the top.
    bool DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                   NString& message) override;
};

/// A recorded action of the History window; owns its copy of the action.
class ActionItem : public QTreeItem
{
public:
    using RuntimeClass = TRuntimeClass<ActionItem, QTreeItem>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    ActionItem(QTreeItem* root, QTreeItem* after, std::unique_ptr<NAction> action);
    ~ActionItem() override;

    bool ActOnChildren(int value, bool flag) override;
    bool CanDrag() override;
    bool CanAccept(QTreeItem* item, bool copy) override;

    [[nodiscard]] NAction& GetAction() const { return *m_action; }

private:
    std::unique_ptr<NAction> m_action;
};

/// An action of the Script window, bound to its element of the window's script document.
class ActionScriptItem : public QTreeItem
{
public:
    using RuntimeClass = TRuntimeClass<ActionScriptItem, QTreeItem>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Under root after after (last when null, first when after is root itself).
    ActionScriptItem(QTreeItem* root, QTreeItem* after, const XMLNode& element);

    /// Takes the element out of the script document, then the item out of the tree.
    bool Delete(bool withSubtree, bool flag) override;
    bool ActOnChildren(int value, bool flag) override;
    bool CanDrag() override;
    bool CanAccept(QTreeItem* item, bool copy) override;
    /// Each dragged action's element is copied right after this one's, its new item right
    /// after this item: the dragged order ends reversed.
    bool DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                   NString& message) override;

    [[nodiscard]] const XMLNode& GetElement() const { return m_element; }
    /// Flips the element's "Stop" attribute and the image; the tree's modified state stays.
    void ToggleUserAction();

private:
    XMLNode m_element; // owned by the window's document
};

/// One parameter: a list (its name) or a value (name : 'value').
class ParameterItemBase : public QTreeItem
{
public:
    using RuntimeClass = TRuntimeClass<ParameterItemBase, QTreeItem>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    ParameterItemBase(QTreeItem* parent, bool makeVisible);

    void SetListName(const NBaseString& name);
    void SetValue(const NBaseString& name, const NBaseString& value);
    virtual void SetValueText(const NBaseString& value);

    [[nodiscard]] const NString& GetName() const { return m_name; }
    [[nodiscard]] const NString& GetValueText() const { return m_value; }

protected:
    NString m_name;
    NString m_value;
};

/// A parameter of a recorded action; read-only.
class ParameterItemHisto : public ParameterItemBase
{
public:
    using RuntimeClass = TRuntimeClass<ParameterItemHisto, ParameterItemBase>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    using ParameterItemBase::ParameterItemBase;
};

/// A parameter element of a script: a list when it has child elements, else a value that
/// "Modify" edits.
class ParameterItemScript : public ParameterItemBase
{
public:
    using RuntimeClass = TRuntimeClass<ParameterItemScript, ParameterItemBase>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    ParameterItemScript(QTreeItem* parent, const XMLNode& element, bool makeVisible);

    /// Also the element's text.
    void SetValueText(const NBaseString& value) override;
    /// Asks the new value; a change other than in letter case takes it and marks the tree
    /// modified. True when the value changed.
    bool EditValue();

private:
    XMLNode m_element; // owned by the window's document
};

/// The entries of the items' context menus (the shared history-tree menus).
namespace ActionItemMenu
{
constexpr int kCopy = 1;          // recorded actions
constexpr int kSetUserAction = 1; // script actions
constexpr int kModify = 2;        // script values
constexpr int kCut = 3;
constexpr int kScriptCopy = 4;
constexpr int kPaste = 5;
} // namespace ActionItemMenu

/// A new ActionItem for a copy of action under root after after (last when null).
ActionItem* AddActionItem(QTreeItem* root, const NAction& action, QTreeItem* after);
/// A new ActionScriptItem for element under root after after (last when null, first when after
/// is root).
ActionScriptItem* AddScriptActionItem(QTreeItem* root, const XMLNode& element, QTreeItem* after);
/// The items of a recorded parameter under parent: a value, an unnamed list's parameters
/// directly, or a named list with its parameters below it.
void AddParameterItems(QTreeItem* parent, const NParameter& parameter, bool makeVisible);
/// The text of a script action: the display name of the command whose name key is the element's
/// name, else the element's name.
void GetScriptActionText(const XMLNode& element, NString& out);
