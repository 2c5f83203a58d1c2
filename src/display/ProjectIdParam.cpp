/*
 * Defines the list that carries a project identifier as text and converts both ways: WritePane
 * looks the identifier up through the pane's project link and passes it to WriteIdentifier, Read
 * parses it back.
 */
#include "display/ProjectIdParam.h"

#include "display/GelProjectLink.h"
#include "msrun/FileIDManager.h"
#include "msrun/GlobalID.h"
#include "msrun/GlobalIdParam.h"

#include <new>

ProjectIdParam::ProjectIdParam()
{
    SetName(NStr("Project"));
    AddDef(GlobalIdParam::Create);
}

std::unique_ptr<NParameter::Def> ProjectIdParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) ProjectIdParam());
}

const ProjectIdParam& ProjectIdParam::Instance()
{
    static const ProjectIdParam instance;
    return instance;
}

void ProjectIdParam::WritePane(GelPane* pane, NParameter& list)
{
    GlobalID identifier;
    Gel* gel = nullptr;
    std::int32_t entry = 0;
    const FileIDManager& manager = GetFileIDManager();
    // ForPane supplies gel, so the link is tested before gel is dereferenced. Entry 0 and entries
    // at or beyond the manager's count leave the identifier nil.
    if (GelProjectLink* link = GelProjectLink::ForPane(pane, gel);
        link != nullptr && link->GetProjectEntry(*gel, entry) && entry > 0 &&
        entry < manager.GetCount())
        identifier = manager.GetElem(entry).identifier;
    WriteIdentifier(identifier, list);
}

bool ProjectIdParam::Read(NParameter& list, GlobalID& identifier)
{
    if (!identifier.FromString(list.GetAt(0)->GetAt(0)->GetString()))
        identifier = GlobalID();
    return true;
}

void ProjectIdParam::WriteIdentifier(const GlobalID& identifier, NParameter& list)
{
    list.GetAt(0)->GetAt(0)->SetString(identifier.GetText());
}
