/*
 * Folds several undo records into one that owns them and applies them as a unit, ready to be
 * applied again in the opposite direction.
 */
#include "command/BatchUndo.h"

#include "base/NException.h"

#include <algorithm>

BatchUndo::BatchUndo(NCmd* command, const NBaseString& name, int kind) : NUndo(command)
{
    SetCommandName(name);
    SetKind(kind);
}

BatchUndo::~BatchUndo()
{
    m_children.DeleteAll();
}

void BatchUndo::Apply()
{
    for (int i = m_children.GetCount() - 1; i >= 0; --i)
        m_children[i]->Apply();
    // Children A, B, C have just run as C, B, A; stored in that order, they run as A, B, C next
    // time.
    std::reverse(m_children.begin(), m_children.end());
}

void BatchUndo::SaveState() {}

void BatchUndo::AddChild(std::unique_ptr<NUndo> child)
{
    // Ownership is given up only after Add succeeds; if it fails, child still deletes the record.
    if (!m_children.Add(child.get()))
        throw QMemoryException();
    child.release();
}
