/*
 * Keeps copied actions as XML elements under one root in a single static document. SetActions and
 * SetNodes drop the held document first, build a new one and store it last. A copy of an empty
 * list also stores a document, so IsEmpty is then false although GetNodes yields nothing.
 */
#include "app/ActionClipboard.h"

#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "command/NAction.h"
#include "ui/QOutputServices.h"

namespace
{
const NTagName& ScriptTag()
{
    static const NTagName tag(NStr("Script"));
    return tag;
}
} // namespace

std::unique_ptr<NOutputXML>& ActionClipboard::Document()
{
    static std::unique_ptr<NOutputXML> document;
    return document;
}

void ActionClipboard::SetActions(const std::vector<const NAction*>& actions)
{
    Document().reset();
    auto document = std::make_unique<NOutputXML>(ScriptTag());
    for (const NAction* action : actions)
        action->WriteXML(*document);
    NBigString text(1024);
    // The document is held even when its text cannot be written or does not reach the system
    // clipboard.
    if (document->WriteToString(text))
        (void)PutTextOnClipboard(text);
    Document() = std::move(document);
}

void ActionClipboard::SetNodes(const std::vector<XMLNode>& nodes)
{
    Document().reset();
    auto document = std::make_unique<NOutputXML>(ScriptTag());
    for (const XMLNode& node : nodes)
        (void)document->GetNode().AppendCopy(node);
    Document() = std::move(document);
}

void ActionClipboard::GetNodes(std::vector<XMLNode>& nodes)
{
    nodes.clear();
    if (Document() == nullptr)
        return;
    NDynamicArray<XMLNode*> children;
    Document()->GetNode().GetChildren(children);
    for (XMLNode* child : children)
    {
        // The child pointers are owned here: each node is copied into the result, then deleted.
        nodes.push_back(*child);
        delete child;
    }
}

bool ActionClipboard::IsEmpty()
{
    return Document() == nullptr;
}

void ActionClipboard::Clear()
{
    Document().reset();
}
