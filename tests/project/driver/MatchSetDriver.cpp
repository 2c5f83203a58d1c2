// Reads a match-set file of the project in a folder and writes it again: the second process of
// the match-set round-trip tests. Usage: MatchSetDriver <project folder> <match-set file>.
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "project/MatchSetFile.h"
#include "project/NPopulation.h"
#include "project/NProject.h"

int main(int argc, char** argv)
{
    if (argc != 3)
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
    root->SetModified(true);
    return root->WriteFile() ? 0 : 4;
}
