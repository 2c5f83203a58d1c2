/*
 * Defines the "GelProject" parameter list and fills it from a pane. The identifier comes from the
 * installed GelProjectLink, while ProjectIdParam does the actual writing and reading, so both
 * lists share one format.
 */
#include "display/GelProjectIdParam.h"

#include "display/GelProjectLink.h"
#include "display/ProjectIdParam.h"
#include "msrun/GlobalID.h"
#include "msrun/GlobalIdParam.h"

#include <new>

GelProjectIdParam::GelProjectIdParam()
{
    SetName(NStr("GelProject"));
    AddDef(GlobalIdParam::Create);
}

std::unique_ptr<NParameter::Def> GelProjectIdParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) GelProjectIdParam());
}

const GelProjectIdParam& GelProjectIdParam::Instance()
{
    static const GelProjectIdParam instance;
    return instance;
}

void GelProjectIdParam::WritePane(GelPane* pane, NParameter& list)
{
    GlobalID identifier;
    Gel* gel = nullptr;
    // A failed lookup may have touched identifier, so it is reset before being written; without a
    // link it still has its default value.
    if (GelProjectLink* link = GelProjectLink::ForPane(pane, gel);
        link != nullptr && !link->GetIdentifierInProject(*gel, identifier))
        identifier = GlobalID();
    ProjectIdParam::WriteIdentifier(identifier, list);
}

bool GelProjectIdParam::Read(NParameter& list, GlobalID& identifier)
{
    // The same layout as the project's list.
    return ProjectIdParam::Read(list, identifier);
}
