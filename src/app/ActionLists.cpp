/*
 * Turns recorded actions and script elements into what is listed, saved and printed. The history
 * and undo lists read groups through an accessor, index 0 being the newest, and fill vectors they
 * clear first. WriteActionList lets each action write its own element, whereas the two print
 * documents bring actions and script elements into one shape: "Action" with nested "Parameter"
 * elements, names and values as attributes. The action pointers in the results are borrowed, not
 * owned.
 */
#include "app/ActionLists.h"

#include "app/ActionTreeItems.h"
#include "app/Application.h"
#include "base/NFilePath.h"
#include "platform/SystemServices.h"
#include "prefs/ApplicationPreferences.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "base/NTime.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NParameter.h"
#include "display/DocumentKinds.h"
#include "tables/NDescription.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QPopUpList.h"
#include "ui/QStaticText.h"
#include "ui/QTreeCtrl.h"

#include <string>

namespace
{
/// The file information as entries of a description.
class DescriptionEntries : public DescriptionTexts
{
public:
    explicit DescriptionEntries(NDescription& description) : m_description(description) {}
    void SetText(const NTagName& group, const NTagName& key, const NBaseString& text) override
    {
        m_description.SetText(group, key, text);
    }

private:
    // Held by reference: the description must outlive this adapter.
    NDescription& m_description;
};

const NTagName& Tag(const char* name)
{
    // The few tags of the print document, made once each.
    static const NTagName action(NStr("Action"));
    static const NTagName parameter(NStr("Parameter"));
    static const NTagName nameTag(NStr("Name"));
    static const NTagName value(NStr("Value"));
    const std::string n(name);
    if (n == "Action")
        return action;
    if (n == "Parameter")
        return parameter;
    if (n == "Name")
        return nameTag;
    // Any name but the three above gives the "Value" tag, so a further tag needs its own case.
    return value;
}

// Recursive: a plain parameter becomes an element with Name and Value, a list one with Name and
// its children's elements inside. An empty list still leaves its element.
void WriteParameterElement(XMLNode& parent, const NParameter& parameter)
{
    // As in the saved lists, an optional value left undefined is not written.
    if (!parameter.IsList() && parameter.IsUndefined())
        return;
    XMLNode element = parent.AddElement(Tag("Parameter"));
    (void)element.SetAttribute(Tag("Name"), parameter.GetDefinition().GetKey());
    if (!parameter.IsList())
    {
        NBigString value(1024);
        parameter.ToText(value);
        (void)element.SetAttribute(Tag("Value"), value);
        return;
    }
    auto& list = const_cast<NParameter&>(parameter);
    for (int i = 0; i < list.GetCount(); ++i)
        if (const NParameter* child = list.GetAt(i))
            WriteParameterElement(element, *child);
}

// Gives script elements the form WriteParameterElement gives parameters: the element's name
// becomes the Name attribute, and its text the Value if it has no children. An element Size with
// the text 12 becomes a "Parameter" with Name "Size" and Value "12".
void WriteElementParameter(XMLNode& parent, const XMLNode& source)
{
    XMLNode element = parent.AddElement(Tag("Parameter"));
    NString name;
    (void)source.GetName(name);
    (void)element.SetAttribute(Tag("Name"), name);
    NDynamicArray<XMLNode*> children;
    source.GetChildren(children);
    if (children.GetCount() == 0)
    {
        NString text;
        if (source.GetText(text) && !text.IsEmpty())
            (void)element.SetAttribute(Tag("Value"), text);
    }
    for (XMLNode* child : children)
    {
        // The child pointers are owned here, so each is deleted once its subtree is written.
        WriteElementParameter(element, *child);
        delete child;
    }
}
} // namespace

// Returned by reference, so assigning to the result changes the filter for later callers.
int& HistoryFilter()
{
    static int filter = kFilterOnlyEdit;
    return filter;
}

int& UndoFilter()
{
    static int filter = kFilterAll;
    return filter;
}

void ListHistoryActions(int groupCount, const ActionGroupAccess& group, int filter,
                        std::vector<const NAction*>& out)
{
    out.clear();
    if (groupCount <= 0)
        return;
    int start = groupCount - 1;
    // Searched from the newest group on, so the first hit is the latest clearing. With five groups
    // and the clearing in group 2, the list covers groups 2, 1 and 0, beginning with the clearing
    // itself.
    for (int i = 0; i < groupCount; ++i)
    {
        const NDynamicArray<NAction*>& actions = group(i);
        const NCmd* command = actions.GetCount() > 0 ? actions[0]->GetCommand() : nullptr;
        if (command != nullptr && command->GetId() == kClearHistoryCommand)
        {
            start = i;
            break;
        }
    }
    for (int i = start; i >= 0; --i)
    {
        const NDynamicArray<NAction*>& actions = group(i);
        if (actions.GetCount() == 0)
            continue;
        // The last action stands for the group, and its kind decides about the filter;
        // ListUndoSteps uses the first action for both.
        const NAction* last = actions[actions.GetCount() - 1];
        if (filter == kFilterOnlyEdit && last->GetKind() != kEditKind)
            continue;
        out.push_back(last);
    }
}

void UndoLineText(const NAction& action, NBigString& out)
{
    NString time;
    action.GetTime().GetFixedTimeText(time, true);
    out.AssignConcat(time, NStr("  "), action.GetCommandName());
}

void ListUndoSteps(int groupCount, const ActionGroupAccess& group, bool truncated, bool undo,
                   int filter, std::vector<std::string>& lines, std::vector<int>& batches)
{
    lines.clear();
    batches.clear();
    for (int i = 0; i < groupCount; ++i)
    {
        const NDynamicArray<NAction*>& actions = group(i);
        if (actions.GetCount() == 0 || !actions[0]->IsUndoable())
            continue;
        const NAction& first = *actions[0];
        if (filter == kFilterOnlyEdit && first.GetKind() != kEditKind)
            continue;
        NBigString text(128);
        UndoLineText(first, text);
        lines.emplace_back(text.GetText(), std::size_t(text.GetLength()));
        // lines and batches grow together, so a line's index also finds its batch; skipped groups
        // leave no gap in either.
        batches.push_back(first.GetBatch());
    }
    if (undo && truncated)
    {
        lines.emplace_back("Truncate history");
        batches.push_back(-1);
    }
}

void SetUpFilterControls(QControlsSupervisor& window, int filter,
                         void (*callback)(QControlsSupervisor*, QControl*))
{
    const QControl::Anchors leftBottom{true, false, false, true};
    if (QStaticText* label = window.GetStaticText(1002))
    {
        label->SetText(NStr("Filter:"));
        label->SetAnchors(leftBottom);
    }
    if (QPopUpList* list = window.GetPopUpList(1350))
    {
        list->Clear();
        // The positions must equal kFilterAll (0) and kFilterOnlyEdit (1), since filter is used
        // below as the selected position.
        list->InsertItem(NStr("All"), 0);
        list->InsertItem(NStr("Only Edit"), 1);
        list->SetSelection(filter);
        list->SetActionCallback(callback);
        list->SetAnchors(leftBottom);
    }
}

void WriteFileInfoElement(NOutputXML& writer, int kind)
{
    // The file information is first collected in a temporary description through the adapter, then
    // written under the writer's node in one go.
    NDescription description;
    DescriptionEntries entries(description);
    WriteFileInfo(entries, kind);
    (void)description.WriteXml(writer.GetNode(), false);
}

bool WriteActionList(const NBaseString& rootName, const std::vector<const NAction*>& actions,
                     NBigString& out)
{
    out.Clear();
    // The braces matter: with parentheses the line would declare a function with a parameter
    // rootName of type NTagName.
    NOutputXML writer{NTagName(rootName)};
    WriteFileInfoElement(writer, int(DocumentKind::History));
    for (const NAction* action : actions)
        action->WriteXML(writer);
    return writer.WriteToString(out);
}

std::unique_ptr<NOutputXML> WriteActionsPrintDocument(
    const NBaseString& rootName, const std::vector<const NAction*>& actions)
{
    auto out = std::make_unique<NOutputXML>(NTagName(rootName));
    WriteFileInfoElement(*out, int(DocumentKind::History));
    XMLNode root = out->GetNode();
    for (const NAction* action : actions)
    {
        // Unlike in WriteActionList, each action gets the same tag here, and the command's name
        // goes into an attribute.
        XMLNode element = root.AddElement(Tag("Action"));
        (void)element.SetAttribute(Tag("Name"), action->GetCommandName());
        for (const NParameter* parameter : action->GetParameters())
            WriteParameterElement(element, *parameter);
    }
    return out;
}

std::unique_ptr<NOutputXML> WriteElementsPrintDocument(const NBaseString& rootName,
                                                       const std::vector<XMLNode>& elements)
{
    auto out = std::make_unique<NOutputXML>(NTagName(rootName));
    WriteFileInfoElement(*out, int(DocumentKind::History));
    XMLNode root = out->GetNode();
    for (const XMLNode& source : elements)
    {
        XMLNode element = root.AddElement(Tag("Action"));
        NString name;
        // The action's name is looked up for the element, while WriteElementParameter takes the
        // parameter names from the child elements themselves.
        GetScriptActionText(source, name);
        (void)element.SetAttribute(Tag("Name"), name);
        NDynamicArray<XMLNode*> children;
        source.GetChildren(children);
        for (XMLNode* child : children)
        {
            WriteElementParameter(element, *child);
            delete child;
        }
    }
    return out;
}

void CollectSelectedActions(QTreeCtrl& tree, std::vector<const NAction*>& out)
{
    out.clear();
    QTreeItem* root = tree.GetFirstItem();
    if (root == nullptr)
        return;
    QTreeItemArray items;
    root->GetChildren(items, ActionItemType::kScriptableAction,
                      QTreeItem::kSelectedOnly | QTreeItem::kExactType);
    // The tree query picks by selection and type; whether the command is scriptable is checked in
    // ActionsOfItems.
    ActionsOfItems(items, true, out);
}

void ActionsOfItems(const NDynamicArray<QTreeItem*>& items, bool scriptableOnly,
                    std::vector<const NAction*>& out)
{
    out.clear();
    for (QTreeItem* item : items)
    {
        auto* action = dynamic_cast<ActionItem*>(item);
        if (action == nullptr)
            continue;
        const NCmd* command = action->GetAction().GetCommand();
        // An action without a command counts as not scriptable, but is kept when scriptableOnly is
        // false.
        if (scriptableOnly && (command == nullptr || !command->IsScriptable()))
            continue;
        out.push_back(&action->GetAction());
    }
}

void GetScriptTemplateFolder(NFilePath& out)
{
    if (const Application* application = Application::Get())
    {
        application->GetApplicationPreferences().GetTemplateFolder(16, out);
        return;
    }
    // Without an Application there are no preferences to ask, so the folder is derived from the
    // program's path; if that cannot be had either, out becomes a default path.
    NFilePath program;
    if (!GetProgramPath(program))
    {
        out = NFilePath();
        return;
    }
    NFilePath folder;
    program.GetFolder(folder);
    out = NFilePath(folder, NStr("Template"));
    out.Append(NStr("Script"));
}
