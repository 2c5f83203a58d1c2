/*
 * Both answers go from the MS-Run to its leaf and on to the project, and return false with the
 * output untouched when a link of that chain is absent.
 */
#include "sheets/LeafProjectLink.h"

#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"

bool LeafProjectLink::GetProjectEntry(Gel& gel, std::int32_t& entry)
{
    const NPopulationLeaf* leaf = gel.GetLeaf();
    const NProject* project = leaf != nullptr ? leaf->GetProject() : nullptr;
    // Entry 0 counts as having no project entry.
    if (project == nullptr || project->GetProjectID().GetEntry() == 0)
        return false;
    entry = project->GetProjectID().GetEntry();
    return true;
}

bool LeafProjectLink::GetIdentifierInProject(Gel& gel, GlobalID& identifier)
{
    const NPopulationLeaf* leaf = gel.GetLeaf();
    // A project is required here, but its entry may be 0.
    if (leaf == nullptr || leaf->GetProject() == nullptr)
        return false;
    identifier = leaf->GetDataID().GetIdentifier();
    return true;
}
