// Reads a match-set file of the project in a folder and writes it again: the second process of
// the match-set round-trip tests. With "--runs" the MS-Run of every leaf is opened and its data
// file saved as well. Usage: MatchSetDriver <project folder> <match-set file> [--runs].
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "project/MatchSetFile.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"

#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "--runs") == 0))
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
    if (argc == 4)
    {
        std::vector<NPopulationLeaf*> leaves;
        root->CollectAllLeaves(leaves, true);
        std::vector<Ptr<Gel>> runs(leaves.size());
        for (std::size_t i = 0; i < leaves.size(); ++i)
            if (!NPopulationLeaf::OpenGel(*leaves[i], runs[i]) ||
                !NPopulationLeaf::SaveMSRun(*leaves[i]))
                return 5;
    }
    root->SetModified(true);
    return root->WriteFile() ? 0 : 4;
}
