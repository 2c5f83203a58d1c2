// Reads the matches of a match-set file of the project in a folder into pair tables, after
// reversing the order of every node's children, and prints each match of the root's table on a
// line: its peaks as "<MS-Run file name>:<position>", sorted. The second process of the stored
// pair-table tests. Usage: MatchTablesDriver <project folder> <match-set file>.
// With --landmarks first, it loads the landmarks of the match set instead and prints each
// landmark on a line, its placed anchors as "<data file name>:<x>,<y>,<peak>" in column order;
// with --write last it then writes the match-set file again.
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "match/LandmarkManager.h"
#include "msrun/GelID.h"
#include "match/PopulationPairTable.h"
#include "project/MatchSetFile.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NodePairTable.h"
#include "project/PopulationLoader.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
void ReverseChildren(NPopulation* node)
{
    std::vector<NPopulation*> children = node->GetChildren();
    for (NPopulation* child : children)
    {
        int index = 0;
        (void)child->Tree<NPopulation>::MoveTo(node, index);
        ReverseChildren(child);
    }
}

void CollectPeaks(const PopulationPairTable& table, int row, std::vector<std::string>& out)
{
    for (int c = 0; c < table.GetColumnCount(); ++c)
    {
        NPopulation* child = table.GetColumns()[std::size_t(c)];
        const PopulationPairTable* sub = PopulationPairTable::Of(child);
        for (const std::int32_t v : table.GetRow(row).cells[std::size_t(c)])
            if (child->IsLeaf())
            {
                NString name;
                child->GetFileName(name);
                out.push_back(std::string(name.GetText()) + ":" + std::to_string(v));
            }
            else if (sub != nullptr && v >= 0 && v < sub->GetRowCount())
                CollectPeaks(*sub, v, out);
    }
}
} // namespace

int PrintLandmarks(NPopulation* root, bool write)
{
    LandmarkManager::InstallLoaderHolders();
    PopulationLoader loader;
    if (!loader.Load(root, PopulationLoader::kLandmarks))
        return 6;
    auto* manager = static_cast<LandmarkManager*>(root->GetRootData()->landmarkManager);
    if (manager == nullptr)
        return 7;
    for (int r = 0; r < manager->GetRowCount(); ++r)
    {
        std::string line;
        const LandmarkManager::Row& row = *manager->GetRow(r);
        for (int c = 0; c < int(row.anchors.size()); ++c)
        {
            const LandmarkManager::LandmarkAnchor& anchor = row.anchors[std::size_t(c)];
            if (anchor.state != LandmarkManager::Placed)
                continue;
            NString name;
            manager->GetGelID(c).GetPath().GetNameOf(name);
            line += (line.empty() ? "" : " ") + std::string(name.GetText()) + ":" +
                    std::to_string(anchor.x) + "," + std::to_string(anchor.y) + "," +
                    std::to_string(anchor.spotId);
        }
        std::printf("%s\n", line.c_str());
    }
    if (write && !root->WriteFile())
        return 8;
    return 0;
}

int main(int argc, char** argv)
{
    const bool landmarks = argc >= 2 && std::string(argv[1]) == "--landmarks";
    const bool write = landmarks && std::string(argv[argc - 1]) == "--write";
    if (landmarks)
    {
        ++argv;
        argc -= write ? 2 : 1;
    }
    if (argc != 3)
        return 2;
    (void)NodePairTable::Install(&PopulationPairTable::Make);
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
    if (landmarks)
        return PrintLandmarks(root, write);
    ReverseChildren(root);
    std::vector<NPopulation*> built;
    if (!NPopulation::LoadPairTables(root, built))
        return 4;
    const PopulationPairTable* table = PopulationPairTable::Of(root);
    if (table == nullptr)
        return 5;
    std::vector<std::string> lines;
    for (int r = 0; r < table->GetRowCount(); ++r)
    {
        std::vector<std::string> peaks;
        CollectPeaks(*table, r, peaks);
        std::sort(peaks.begin(), peaks.end());
        std::string line;
        for (const std::string& p : peaks)
            line += (line.empty() ? "" : " ") + p;
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    NPopulation::DeletePairTables(built);
    return 0;
}
