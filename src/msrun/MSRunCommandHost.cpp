/*
 * Maps between a gel and the identity that commands carry. The identity is a copy of the gel's
 * entry number, kind and two flags; finding the gel again uses the entry number alone.
 */
#include "msrun/MSRunCommandHost.h"

#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"

NUndoList& MSRunCommandHost::GetGelUndoList(Gel& gel)
{
    return gel.GetUndoList();
}

NAction::GelIdentity MSRunCommandHost::GetGelIdentity(Gel& gel)
{
    const GelID& id = gel.GetId();
    NAction::GelIdentity identity;
    identity.index = id.GetEntry();
    identity.kind = id.GetKind();
    identity.status[0] = id.GetFlag(0);
    identity.status[1] = id.GetFlag(1);
    return identity;
}

Gel* MSRunCommandHost::GetOpenGel(const NAction::GelIdentity& identity)
{
    const FileIDManager& files = GetFileIDManager();
    // With a count of 5, indices 1 to 4 pass; 0 is refused.
    if (identity.index <= 0 || identity.index >= files.GetCount())
        return nullptr;
    const FileIDManager::Elem& entry = files.GetElem(identity.index);
    if (entry.kind != 1 || entry.object == nullptr)
        return nullptr;
    return static_cast<Gel*>(entry.object);
}
