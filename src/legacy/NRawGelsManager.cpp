/*
 * Holds an old project's raw MS-Runs in two stores, the DIGE groups and a folder tree, and finds
 * them by identifier and kind. FindGel tries the DIGE groups first and falls back to the tree.
 * Read fills only the tree and adds to what is there, so Clear has to come first when reloading.
 */
#include "legacy/NRawGelsManager.h"

#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"

namespace deprecated
{

const NRuntimeInfo NDige::DigeGel::s_runtimeInfo("deprecated::NDige::DigeGel");

std::unique_ptr<NGelData> NDige::DigeGel::Copy() const
{
    // The constructor used here is private, so std::make_unique could not reach it.
    return std::unique_ptr<NGelData>(new DigeGel(this));
}

NDigeManager::NDigeManager()
{
    SetName(NStr("DIGE MS-Runs"));
}

NDigeManager::~NDigeManager() = default;

void NDigeManager::Clear()
{
    m_diges.clear();
}

NRawGelsManager::NRawGelsManager()
{
    m_root.SetName(NStr("MS-Runs"));
}

void NRawGelsManager::Clear()
{
    // Match-set entries hold plain pointers from FindGel into these stores; none may be used after
    // this.
    m_dige.Clear();
    m_root.ClearContent();
}

bool NRawGelsManager::Read(NInputXML& reader, ShowProgress* progress)
{
    const XMLNode start = reader.GetNode();
    if (!reader.EnterNode(NTagName(NStr("Folder")), true))
        return false;
    const bool read = m_root.Read(reader, progress);
    reader.SetNode(start);
    return read;
}

NGelData* NRawGelsManager::FindGel(const GlobalID& identifier, std::int32_t kind) const
{
    if (identifier.IsNil())
        return nullptr;
    for (int d = 0; d < m_dige.GetDigeCount(); ++d)
    {
        const NDige& dige = m_dige.GetDige(d);
        for (int g = 0; g < dige.GetGelCount(); ++g)
        {
            NDige::DigeGel& gel = dige.GetGel(g);
            if (gel.GetIdentifier() == identifier &&
                (kind == -1 || gel.GetGelID().GetKind() == kind))
                return &gel;
        }
    }
    return m_root.FindGel(identifier, kind);
}

NGelData* NRawGelsManager::FindGel(const FileID& identity) const
{
    return FindGel(identity.GetIdentifier(), identity.GetKind());
}

} // namespace deprecated
