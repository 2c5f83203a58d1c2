// Reads a match-set file of the project in a folder and writes it again: the second process of
// the match-set round-trip tests. With "--runs" the MS-Run of every leaf is opened and its data
// file saved as well. With "--enabled" the MS-Run of every leaf is opened, the match set loaded,
// and each leaf's name and the identifiers of its enabled peaks printed on a line; nothing is
// written. Usage: MatchSetDriver <project folder> <match-set file> [--runs | --enabled].
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/MatchSetFile.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    const bool runs = argc == 4 && std::strcmp(argv[3], "--runs") == 0;
    const bool enabled = argc == 4 && std::strcmp(argv[3], "--enabled") == 0;
    if (argc != 3 && !runs && !enabled)
        return 2;
    NProject project(NStr("P"), NStr(""));
    NFilePath folder;
    folder.SetStoredText(NStr(argv[1]));
    project.SetPathInFolder(folder);
    NFilePath file;
    file.SetStoredText(NStr(argv[2]));
    NPopulation* root = ReadMatchSetFile(file, &project, nullptr);
    if (root == nullptr)
        return 3;
    project.GetContainer().Append(root);
    if (runs || enabled)
    {
        std::vector<NPopulationLeaf*> leaves;
        root->CollectAllLeaves(leaves, true);
        std::vector<Ptr<Gel>> opened(leaves.size());
        for (std::size_t i = 0; i < leaves.size(); ++i)
            if (!NPopulationLeaf::OpenGel(*leaves[i], opened[i]) ||
                (runs && !NPopulationLeaf::SaveMSRun(*leaves[i])))
                return 5;
        if (enabled)
        {
            if (!root->Load())
                return 6;
            for (NPopulationLeaf* leaf : leaves)
            {
                NString name;
                leaf->GetFileName(name);
                std::printf("%s:", name.GetText());
                const NDynamicArray<BaseSpot*>& spots =
                    leaf->GetOpenGel()->GetSpotsManager()->GetSpots();
                for (int k = 0; k < spots.GetCount(); ++k)
                    if (spots[k]->IsEnabled())
                        std::printf(" %d", int(spots[k]->GetId()));
                std::printf("\n");
            }
            root->Unload();
            return 0;
        }
    }
    root->SetModified(true);
    return root->WriteFile() ? 0 : 4;
}
