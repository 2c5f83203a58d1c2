/*
 * Keeps the record of one command run: the command's name and kind, copies of its parameters,
 * nested actions and the undo list it belongs to. The constructor takes name and kind from the
 * command, and the Add methods then fill in what the action owns. The actions of one undo list are
 * chained through links inside the actions themselves, with the list pointing at the first, so
 * linking and unlinking must keep both neighbours and that pointer in step.
 */
#include "command/NAction.h"

#include "base/NException.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "command/NCmd.h"
#include "command/NParameter.h"
#include "command/NUndoList.h"

namespace
{
const NTagName& StopTag()
{
    static const NTagName tag(NStr("Stop"));
    return tag;
}
} // namespace

const NRuntimeInfo NAction::s_runtimeInfo("NAction");

int NAction::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NAction::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NAction::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NAction::NAction(NCmd* command) : m_command(command), m_objectWord("objects"), m_gelWord("MS-Runs")
{
    if (command != nullptr)
    {
        m_commandName = command->GetName().GetName();
        m_kind = command->GetKind();
    }
}

NAction::~NAction()
{
    m_subActions.DeleteAll();
    m_parameters.DeleteAll();
    // The chain must not keep a pointer to a dead action, so the action leaves it here.
    UnlinkOwner();
}

int NAction::GetItemCount() const
{
    return -1;
}

bool NAction::IsUndoable() const
{
    return false;
}

void NAction::Apply() {}

std::unique_ptr<NAction> NAction::Clone() const
{
    auto copy = std::make_unique<NAction>(m_command);
    copy->m_objectCount = m_objectCount;
    copy->m_gelIdentity = m_gelIdentity;
    // LinkOwner dereferences the list, so an action without an owner skips it; otherwise the copy
    // becomes a chain member in its own right.
    if (m_ownerList != nullptr)
        copy->LinkOwner(m_ownerList);
    copy->m_batch = m_batch;
    copy->m_time = m_time;
    copy->m_flags = m_flags;
    copy->m_commandName = m_commandName;
    copy->m_objectWord = m_objectWord;
    copy->m_gelWord = m_gelWord;
    copy->m_kind = m_kind;
    copy->m_stop = m_stop;
    for (const NAction* sub : m_subActions)
        copy->AddSubAction(sub->Clone());
    for (const NParameter* parameter : m_parameters)
        copy->AddParameter(*parameter);
    return copy;
}

void NAction::WriteXML(NOutputXML& writer) const
{
    // Without a name there is no element to write into (BeginNode would append nothing).
    if (m_commandName.IsEmpty())
        return;
    writer.BeginNode(NTagName(m_commandName));
    if (m_stop)
        (void)writer.GetNode().SetAttribute(StopTag(), NStr("1"));
    for (const NParameter* parameter : m_parameters)
        writer.WriteNamedParameters(parameter->GetDefinition().GetName(), *parameter);
    writer.EndNode();
}

void NAction::AddParameter(const NParameter& parameter)
{
    std::unique_ptr<NParameter> copy = parameter.Clone();
    if (copy == nullptr)
        return;
    // The array takes the raw pointer first and the unique_ptr lets go only afterwards, so a
    // failed Add still frees the copy.
    if (!m_parameters.Add(copy.get()))
        throw QMemoryException();
    copy.release();
}

void NAction::AddSubAction(std::unique_ptr<NAction> action)
{
    if (!m_subActions.Add(action.get()))
        throw QMemoryException();
    action.release();
}

GelPane* NAction::GetOwner() const
{
    return m_ownerList != nullptr ? m_ownerList->GetPane() : nullptr;
}

void NAction::LinkOwner(NUndoList* list)
{
    // Leaving the old chain also clears m_ownerPrevious, which must be null for a new first
    // action. Linking A and then B gives the order B, A.
    UnlinkOwner();
    m_ownerList = list;
    m_ownerNext = list->m_firstOwned;
    if (m_ownerNext != nullptr)
        m_ownerNext->m_ownerPrevious = this;
    list->m_firstOwned = this;
}

void NAction::UnlinkOwner()
{
    if (m_ownerList == nullptr)
        return;
    // No previous neighbour means this action is the first, so the list's own pointer has to move
    // on.
    if (m_ownerPrevious != nullptr)
        m_ownerPrevious->m_ownerNext = m_ownerNext;
    else
        m_ownerList->m_firstOwned = m_ownerNext;
    if (m_ownerNext != nullptr)
        m_ownerNext->m_ownerPrevious = m_ownerPrevious;
    m_ownerList = nullptr;
    m_ownerPrevious = nullptr;
    m_ownerNext = nullptr;
}

bool IsStopNode(const XMLNode& element)
{
    int value = 0;
    // A missing attribute counts as not stopped, the same as "0"; this matches WriteXML, which
    // leaves it out when the mark is unset.
    return element.GetAttributeInt(StopTag(), value) && value != 0;
}

void SetStopNode(bool stop, XMLNode& element)
{
    (void)element.SetAttribute(StopTag(), NStr(stop ? "1" : "0"));
}
