/*
 * Builds and drives the tree items that show recorded actions and XML script actions with their
 * parameters. The Add functions create an action item, fill it with parameter items recursively
 * and set its text. Recorded items hold a clone of the action, whereas script items keep the XML
 * element they show, and deleting, dropping, toggling or editing them changes the element along
 * with the tree. Menu choices arrive through plain callbacks that either send a window command or
 * call the chosen item.
 */
#include "app/ActionTreeItems.h"

#include "base/NBigString.h"
#include "base/NHashString.h"
#include "base/NTagName.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NParameter.h"
#include "ui/AskTextValue.h"
#include "ui/QBaseWindow.h"
#include "ui/QMessage.h"
#include "ui/QTreeCtrl.h"
#include "ui/SharedMenus.h"

#include <vector>

const NRuntimeInfo ScriptItem::s_runtimeInfo("ScriptItem");

// RuntimeClass is the alias each item class declares for itself, so this same body works for a
// different class and base in each. A new item class needs its own alias.
int ScriptItem::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ScriptItem::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ScriptItem::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

const NRuntimeInfo ActionItem::s_runtimeInfo("ActionItem");

int ActionItem::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ActionItem::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ActionItem::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

const NRuntimeInfo ActionScriptItem::s_runtimeInfo("ActionScriptItem");

int ActionScriptItem::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ActionScriptItem::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ActionScriptItem::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

const NRuntimeInfo ParameterItemBase::s_runtimeInfo("ParameterItemBase");

int ParameterItemBase::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ParameterItemBase::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ParameterItemBase::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

const NRuntimeInfo ParameterItemHisto::s_runtimeInfo("ParameterItemHisto");

int ParameterItemHisto::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ParameterItemHisto::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ParameterItemHisto::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

const NRuntimeInfo ParameterItemScript::s_runtimeInfo("ParameterItemScript");

int ParameterItemScript::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ParameterItemScript::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ParameterItemScript::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

namespace
{
/// The window command of the clipboard entries.
constexpr int kCutCommand = 39005;
constexpr int kCopyCommand = 39006;
constexpr int kPasteCommand = 39007;

// A supervisor that is null or no QBaseWindow fails the cast, and the command is dropped silently.
void SendToWindow(QControlsSupervisor* supervisor, int command)
{
    if (auto* window = dynamic_cast<QBaseWindow*>(supervisor))
    {
        QMessage message(command, true);
        (void)window->SendCommand(message, true);
    }
}

void OnHistoryActionMenu(QControlsSupervisor* supervisor, QTreeItem*, int entry)
{
    // Entry 1 means copy in this menu but the user action toggle in OnScriptActionMenu, because
    // kCopy and kSetUserAction share the number. Each menu must therefore be paired with its own
    // handler in SetHandler.
    if (entry == ActionItemMenu::kCopy)
        SendToWindow(supervisor, kCopyCommand);
}

void OnScriptActionMenu(QControlsSupervisor* supervisor, QTreeItem* item, int entry)
{
    switch (entry)
    {
    case ActionItemMenu::kSetUserAction:
        if (auto* action = dynamic_cast<ActionScriptItem*>(item))
            action->ToggleUserAction();
        break;
    case ActionItemMenu::kCut:
        SendToWindow(supervisor, kCutCommand);
        break;
    case ActionItemMenu::kScriptCopy:
        SendToWindow(supervisor, kCopyCommand);
        break;
    case ActionItemMenu::kPaste:
        SendToWindow(supervisor, kPasteCommand);
        break;
    default:
        break;
    }
}

void OnValueMenu(QControlsSupervisor*, QTreeItem* item, int entry)
{
    if (entry != ActionItemMenu::kModify)
        return;
    if (auto* value = dynamic_cast<ParameterItemScript*>(item))
        (void)value->EditValue();
}

/// Expands or collapses item and everything below it.
void ActOnSubtree(QTreeItem& item, int value, bool flag)
{
    QTreeItemArray children;
    item.GetChildren(children, 0, 0);
    for (QTreeItem* child : children)
        ActOnSubtree(*child, value, flag);
    if (value != 0)
        item.Expand();
}

bool SameIgnoringCase(const NBaseString& a, const NBaseString& b)
{
    return a.Matches(b, false);
}

/// The item as a script action; null for any other item.
ActionScriptItem* ScriptItemOf(QTreeItem* item)
{
    return dynamic_cast<ActionScriptItem*>(item);
}

/// The document root of element: its parent.
XMLNode ParentOf(const XMLNode& element)
{
    XMLNode parent;
    element.GetParent(parent);
    return parent;
}
} // namespace

void GetScriptActionText(const XMLNode& element, NString& out)
{
    NString name;
    (void)element.GetName(name);
    if (NCmd* command = NCommandManager::Instance().FindCommandByName(NHashString(name)))
        out = command->GetName().GetName();
    else
        out = name;
}

ScriptItem::ScriptItem(QTreeCtrl* tree, const NBaseString& text)
    : QTreeItem(tree, nullptr, false, true)
{
    SetImage(ActionItemImage::kRoot);
    SetText(text);
}

bool ScriptItem::ActOnChildren(int value, bool flag)
{
    ActOnSubtree(*this, value, flag);
    return true;
}

// Accepts whatever is dragged; DropItems sorts out the items that are no script actions. The
// action items forward their own CanAccept to the parent, so below this root the same answer holds
// for them.
bool ScriptItem::CanAccept(QTreeItem*, bool)
{
    return true;
}

bool ScriptItem::DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags, NString&)
{
    bool all = true;
    // Walks a copy of the pointers, so that deleting dragged items inside the loop cannot upset
    // the iteration if the array changes.
    for (QTreeItem* item : std::vector<QTreeItem*>(items.begin(), items.end()))
    {
        ActionScriptItem* dragged = ScriptItemOf(item);
        // Other kinds of item are skipped and the rest still dropped, so a false result can mean a
        // partial drop, with the items that were made listed in newItems.
        if (dragged == nullptr)
        {
            all = false;
            continue;
        }
        XMLNode documentRoot = ParentOf(dragged->GetElement());
        const XMLNode copy = documentRoot.AppendCopy(dragged->GetElement());
        // Passing this as both root and after makes the new item the first child: dropping A, B, C
        // puts A on top, then B above it, then C, which reads C, B, A.
        auto* made = new ActionScriptItem(this, this, copy);
        // Without kDropCopy the drop is a move. The original may go only now, after its element
        // was copied, because its Delete removes that element from the document.
        if ((flags & kDropCopy) == 0)
            (void)dragged->Delete(true, true);
        (void)newItems.Add(made);
        all = all && made->IsInTree();
    }
    return all;
}

ActionItem::ActionItem(QTreeItem* root, QTreeItem* after, std::unique_ptr<NAction> action)
    : QTreeItem(root, after, true), m_action(std::move(action))
{
    NCmd* command = m_action->GetCommand();
    // An action without a command counts as not scriptable and gets type 2 with image 1; a
    // scriptable one gets type 4 with image 2.
    const bool scriptable = command != nullptr && command->IsScriptable();
    SetType(scriptable ? ActionItemType::kScriptableAction : ActionItemType::kAction);
    SetImage(scriptable ? ActionItemImage::kScriptableAction : ActionItemImage::kAction);
    SetHandler(&GetActionItemMenu(), OnHistoryActionMenu);
}

// Defaulted here and not in the header, where NAction is only declared: unique_ptr needs the
// complete type to delete it.
ActionItem::~ActionItem() = default;

bool ActionItem::ActOnChildren(int value, bool flag)
{
    ActOnSubtree(*this, value, flag);
    return true;
}

bool ActionItem::CanDrag()
{
    return true;
}

bool ActionItem::CanAccept(QTreeItem* item, bool copy)
{
    QTreeItem* parent = GetParent();
    return parent != nullptr && parent->CanAccept(item, copy);
}

ActionScriptItem::ActionScriptItem(QTreeItem* root, QTreeItem* after, const XMLNode& element)
    : QTreeItem(root, after, true), m_element(element)
{
    SetType(ActionItemType::kScriptableAction);
    SetImage(IsStopNode(m_element) ? ActionItemImage::kUserAction
                                   : ActionItemImage::kScriptableAction);
    SetHandler(&GetActionScriptItemMenu(), OnScriptActionMenu);
}

bool ActionScriptItem::Delete(bool withSubtree, bool flag)
{
    // The element is detached first because m_element may no longer exist once the base Delete has
    // run. The returned value tells only of the tree step.
    XMLNode parent = ParentOf(m_element);
    if (!parent.IsEmpty())
        (void)parent.RemoveChild(m_element);
    return QTreeItem::Delete(withSubtree, flag);
}

bool ActionScriptItem::ActOnChildren(int value, bool flag)
{
    ActOnSubtree(*this, value, flag);
    return true;
}

bool ActionScriptItem::CanDrag()
{
    return true;
}

bool ActionScriptItem::CanAccept(QTreeItem* item, bool copy)
{
    QTreeItem* parent = GetParent();
    return parent != nullptr && parent->CanAccept(item, copy);
}

bool ActionScriptItem::DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                                 NString&)
{
    bool all = true;
    QTreeItem* root = GetParent();
    for (QTreeItem* item : std::vector<QTreeItem*>(items.begin(), items.end()))
    {
        ActionScriptItem* dragged = ScriptItemOf(item);
        // An item dropped on itself is refused: a move would delete this item while later rounds
        // still need it and m_element as the insertion point.
        if (dragged == nullptr || dragged == this || root == nullptr)
        {
            all = false;
            continue;
        }
        XMLNode documentRoot = ParentOf(m_element);
        const XMLNode copy = documentRoot.InsertCopyAfter(dragged->GetElement(), m_element);
        // Document and tree use the same anchor, so the new entries get the same order in both:
        // dropping A and B on X gives X, A and then X, B, A.
        auto* made = new ActionScriptItem(root, this, copy);
        if ((flags & kDropCopy) == 0)
            (void)dragged->Delete(true, true);
        (void)newItems.Add(made);
        all = all && made->IsInTree();
    }
    return all;
}

void ActionScriptItem::ToggleUserAction()
{
    const bool stop = !IsStopNode(m_element);
    SetStopNode(stop, m_element);
    QTreeCtrl* tree = GetTreeCtrl();
    const bool modified = tree != nullptr && tree->IsModified();
    SetImage(stop ? ActionItemImage::kUserAction : ActionItemImage::kScriptableAction);
    if (tree != nullptr)
        tree->SetModified(modified);
}

ParameterItemBase::ParameterItemBase(QTreeItem* parent, bool makeVisible)
    : QTreeItem(parent, nullptr, makeVisible)
{
}

void ParameterItemBase::SetListName(const NBaseString& name)
{
    m_name = name;
    SetText(name);
    SetImage(ActionItemImage::kList);
    SetType(ActionItemType::kList);
}

void ParameterItemBase::SetValue(const NBaseString& name, const NBaseString& value)
{
    // The name has to be stored before SetValueText, which builds the shown text from m_name. That
    // call is virtual, so for a script item it also writes the element.
    m_name = name;
    SetValueText(value);
    SetImage(ActionItemImage::kValue);
    SetType(ActionItemType::kValue);
}

void ParameterItemBase::SetValueText(const NBaseString& value)
{
    // m_value keeps the bare value for later comparison and editing, while the label adds the
    // decoration: name Width and value 5 show as Width : '5'.
    m_value = value;
    NString text;
    text.AssignConcat(m_name, NStr(" : '"), m_value, NStr("'"));
    SetText(text);
}

ParameterItemScript::ParameterItemScript(QTreeItem* parent, const XMLNode& element,
                                         bool makeVisible)
    : ParameterItemBase(parent, makeVisible), m_element(element)
{
    NString name;
    (void)m_element.GetName(name);
    // GetChildren hands over allocated nodes that are deleted at the end of the constructor;
    // nested items are made before that and keep their own XMLNode.
    NDynamicArray<XMLNode*> children;
    m_element.GetChildren(children);
    if (children.GetCount() > 0)
    {
        SetListName(name);
        for (XMLNode* child : children)
            (void)new ParameterItemScript(this, *child, false);
    }
    else
    {
        NString text;
        (void)m_element.GetText(text);
        // In this constructor's body the virtual SetValueText already resolves to this class, so
        // the text just read is also written back to the element.
        SetValue(name, text);
        SetHandler(&GetParameterItemMenu(), OnValueMenu);
    }
    for (XMLNode* child : children)
        delete child;
}

void ParameterItemScript::SetValueText(const NBaseString& value)
{
    ParameterItemBase::SetValueText(value);
    if (!m_element.IsEmpty())
        m_element.SetText(value);
}

bool ParameterItemScript::EditValue()
{
    NString title;
    title.AssignConcat(NStr("Modify '"), m_name, NStr("' value"));
    NString answer;
    QTreeCtrl* tree = GetTreeCtrl();
    auto* window = tree != nullptr ? dynamic_cast<QBaseWindow*>(tree->GetSupervisor()) : nullptr;
    if (!AskTextValue(title, NStr("New Value"), m_value, answer, false, window))
        return false;
    // Answering TRUE to a value of true ends here: neither the label nor the element takes the new
    // spelling, and the tree's modified flag is left alone.
    if (SameIgnoringCase(answer, m_value))
        return false;
    SetValueText(answer);
    if (tree != nullptr)
        tree->SetModified(true);
    return true;
}

ActionItem* AddActionItem(QTreeItem* root, const NAction& action, QTreeItem* after)
{
    // The item gets a clone, so it does not depend on how long the caller's action lives.
    // Parameters and text below are read from that clone.
    auto* item = new ActionItem(root, after, action.Clone());
    for (const NParameter* parameter : item->GetAction().GetParameters())
        AddParameterItems(item, *parameter, false);
    NCmd* command = item->GetAction().GetCommand();
    item->SetText(command != nullptr ? NString(command->GetName().GetName())
                                     : item->GetAction().GetCommandName());
    return item;
}

ActionScriptItem* AddScriptActionItem(QTreeItem* root, const XMLNode& element, QTreeItem* after)
{
    auto* item = new ActionScriptItem(root, after, element);
    NString text;
    GetScriptActionText(element, text);
    item->SetText(text);
    NDynamicArray<XMLNode*> children;
    element.GetChildren(children);
    for (XMLNode* child : children)
    {
        (void)new ParameterItemScript(item, *child, false);
        delete child;
    }
    return item;
}

void AddParameterItems(QTreeItem* parent, const NParameter& parameter, bool makeVisible)
{
    const NParameter::Def& def = parameter.GetDefinition();
    if (!parameter.IsList())
    {
        NBigString value(1024);
        // An optional value left undefined has no text of its own, only its sentinel.
        if (!parameter.IsUndefined())
            parameter.ToText(value);
        auto* item = new ParameterItemHisto(parent, makeVisible);
        item->SetValue(def.GetName().GetKey().GetText(), value);
        return;
    }
    auto& list = const_cast<NParameter&>(parameter);
    // A list without a key gets no item, and its entries move up to parent: inside a list named
    // Range, an unnamed list of Low and High shows both directly under Range.
    if (def.GetKey().IsEmpty())
    {
        for (int i = 0; i < list.GetCount(); ++i)
            if (const NParameter* child = list.GetAt(i))
                AddParameterItems(parent, *child, makeVisible);
        return;
    }
    // The list item becomes the parent in the recursive calls, so the tree nests as the named
    // lists do; null entries are skipped.
    auto* item = new ParameterItemHisto(parent, makeVisible);
    item->SetListName(def.GetKey());
    for (int i = 0; i < list.GetCount(); ++i)
        if (const NParameter* child = list.GetAt(i))
            AddParameterItems(item, *child, makeVisible);
}
