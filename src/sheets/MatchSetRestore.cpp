// Rebuilding match-set and analysis-set sheets from stored stacks.

#include "sheets/MatchSetSheet.h"

#include "base/NStr.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "sheets/SheetsManager.h"

#include <algorithm>
#include <vector>

namespace
{
NProject* FindWorkspaceProject(const GlobalID& identifier)
{
    ProjectsManager* projects = GetProjectsManager();
    return projects != nullptr ? projects->FindByIdentifier(identifier) : nullptr;
}

// The untyped data must point to a GelID. Kind and identifier must both agree.
bool LeafHasIdentity(const NPopulationLeaf& leaf, const void* data)
{
    const auto& id = *static_cast<const GelID*>(data);
    return leaf.GetDataID().GetKind() == id.GetKind() &&
           leaf.GetDataID().GetIdentifier() == id.GetIdentifier();
}

/// The class named name (ignoring case): the top classes first, then each top class's subtree.
NClass* FindClassByName(NClass& top, const NBaseString& name)
{
    // All top classes are tested before any subtree, so a top class wins over a deeper class of
    // the same name, even one under an earlier top class.
    for (NClass* cls : top.GetChildren())
        if (cls->GetName().Matches(name, false))
            return cls;
    for (NClass* cls : top.GetChildren())
    {
        // A copy of the child list serves as the queue, so taking entries off it leaves the class
        // tree alone.
        std::vector<NClass*> pending(cls->GetChildren());
        while (!pending.empty())
        {
            NClass* next = pending.front();
            pending.erase(pending.begin());
            if (next->GetName().Matches(name, false))
                return next;
            // Children join at the back, which makes the search go level by level: with A and B
            // below the top class and A1 below A, the order is A, B, A1.
            pending.insert(pending.end(), next->GetChildren().begin(), next->GetChildren().end());
        }
    }
    return nullptr;
}
} // namespace

// Matches the ClassGelPredicate form, so FindClassGel can take it; identity must point to a GelID.
// An entry without a leaf never matches.
bool ClassGelHasIdentity(const NClass::ClassGel& entry, const void* identity)
{
    const NPopulationLeaf* leaf = entry.GetLeaf();
    return leaf != nullptr && LeafHasIdentity(*leaf, identity);
}

// Answers the first entry the predicate accepts, in the order CollectGels delivers them; data is
// handed to the predicate untouched. With recurse false the search is meant for the class's own
// entries.
NClass::ClassGel* FindClassGel(NClass& cls, bool recurse, ClassGelPredicate predicate,
                               const void* data)
{
    std::vector<NClass::ClassGel*> entries;
    cls.CollectGels(entries, recurse);
    for (NClass::ClassGel* entry : entries)
        if (predicate(*entry, data))
            return entry;
    return nullptr;
}

// Finds the stored MS-Runs again as leaves of the open projects, then opens the sheet on the node
// that holds them all. The stored sheet name plays no part.
MatchSetSheet* RestoreMatchSetSheet(const NBaseString& /*name*/,
                                    const NDynamicArray<Sheet::StackData*>& stacks)
{
    std::vector<NPopulation*> found;
    bool projectFound = false;
    for (int s = stacks.GetCount() - 1; s >= 0; --s)
        for (int i = 0; i < stacks[s]->GetGelCount(); ++i)
        {
            const Sheet::StackData::GelData& gel = stacks[s]->GetGel(i);
            NProject* project = FindWorkspaceProject(gel.projectIdentifier);
            projectFound = project != nullptr;
            if (project == nullptr)
                continue;
            const NPopulationContainer& container = project->GetContainer();
            for (int r = 0; r < container.GetCount(); ++r)
                if (NPopulationLeaf* leaf =
                        NPopulation::FindLeaf(container.GetAt(r), true, LeafHasIdentity, &gel.id))
                {
                    found.push_back(leaf);
                    // One leaf per stored MS-Run is enough, so the first match set that holds it
                    // ends the search through the project's roots.
                    break;
                }
        }
    if (!projectFound || found.empty())
        return nullptr;
    NPopulation* node = NPopulation::FindCommonAncestor(found);
    // A sheet is opened on a set, not on a leaf, so a leaf as common ancestor gives way to its
    // parent.
    if (node != nullptr && node->IsLeaf())
        node = node->GetParent();
    return node != nullptr ? OpenMatchSetSheet(node) : nullptr;
}

// Each stored stack stands for one class, found by the stack's name and confirmed by its first
// MS-Run. Stacks are read last to first, so stacks A, B, C hand their classes over as C, B, A.
AnalysisSetSheet* RestoreAnalysisSetSheet(const NBaseString& name,
                                          const NDynamicArray<Sheet::StackData*>& stacks)
{
    NDynamicArray<NClass*> classes;
    for (int s = stacks.GetCount() - 1; s >= 0; --s)
    {
        // An empty stack has no MS-Run to name its project or confirm its class, so it is passed
        // over.
        if (stacks[s]->GetGelCount() == 0)
            continue;
        const Sheet::StackData::GelData& gel = stacks[s]->GetGel(0);
        NProject* project = FindWorkspaceProject(gel.projectIdentifier);
        if (project == nullptr)
            continue;
        const NPopulationContainer& container = project->GetContainer();
        for (int r = 0; r < container.GetCount(); ++r)
        {
            NPopulation::RootData* data = container.GetAt(r)->GetRootData();
            if (data == nullptr)
                continue;
            NClass* cls = FindClassByName(data->GetClassRoot(), stacks[s]->GetName());
            // The name alone could fit classes in several match sets of the project; the class
            // must also list the stack's first MS-Run. The roots are all tried, so one stack can
            // contribute more than one class, while AddUnique keeps a class from entering twice.
            if (cls != nullptr &&
                FindClassGel(*cls, false, ClassGelHasIdentity, &gel.id) != nullptr)
                (void)classes.AddUnique(cls);
        }
    }
    return OpenAnalysisSetSheet(name, classes);
}
