#pragma once

#include "GelWorld.h"
#include "match/PopulationPairTable.h"
#include "msrun/BaseSpot.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

/// A match-set tree over in-memory MS-Runs: leaves made on MS-Runs of a few peaks each, the
/// tables built as a loaded match set builds them.
class PairTableWorld
{
public:
    PairTableWorld() : root(new NPopulation(nullptr))
    {
        root->CreateRootData();
        root->SetName(NStr("root"));
    }
    PairTableWorld(const PairTableWorld&) = delete;
    PairTableWorld& operator=(const PairTableWorld&) = delete;
    ~PairTableWorld()
    {
        DropPairTables(root);
        for (auto& [name, gel] : gels)
            gel->SetLeaf(nullptr);
        delete root;
    }

    /// A node named name under parent.
    NPopulation* AddNode(NPopulation* parent, const std::string& name)
    {
        auto* node = new NPopulation(nullptr);
        node->SetName(NStr(name.c_str()));
        (void)parent->AddChild(node, Tree<NPopulation>::kLast);
        return node;
    }

    /// A leaf named name under parent on a new MS-Run of peakCount peaks.
    NPopulationLeaf* AddLeaf(NPopulation* parent, const std::string& name, int peakCount)
    {
        Ptr<Gel>& gel = gels[name];
        gel = MakeGel(name);
        NDynamicArray<BaseSpot*> peaks;
        for (int i = 0; i < peakCount; ++i)
            (void)peaks.Add(MakeIsotope(100 + 10 * i, 100 + 10 * i));
        gel->GetSpotsManager()->AddSpots(peaks, false);
        gel->GetSpotsManager()->Reindex();
        auto* leaf = new NPopulationLeaf(gel->GetId(), gel->GetId(), nullptr);
        leaf->SetName(NStr(name.c_str()));
        gel->SetLeaf(leaf);
        (void)parent->AddChild(leaf, Tree<NPopulation>::kLast);
        return leaf;
    }

    /// An MS-Run of peakCount peaks that no leaf of the tree holds.
    void AddLooseGel(const std::string& name, int peakCount)
    {
        Ptr<Gel>& gel = gels[name];
        gel = MakeGel(name);
        NDynamicArray<BaseSpot*> peaks;
        for (int i = 0; i < peakCount; ++i)
            (void)peaks.Add(MakeIsotope(100 + 10 * i, 100 + 10 * i));
        gel->GetSpotsManager()->AddSpots(peaks, false);
        gel->GetSpotsManager()->Reindex();
    }

    /// Peak at position of the MS-Run of leaf name.
    BaseSpot* Peak(const std::string& name, int position)
    {
        return gels.at(name)->GetSpotsManager()->GetSpots()[position];
    }

    /// "a0 b1" style peak lists: a letter names a leaf, the digits a position.
    std::vector<BaseSpot*> Peaks(const std::string& list)
    {
        std::vector<BaseSpot*> out;
        std::size_t at = 0;
        while (at < list.size())
        {
            const std::size_t end = std::min(list.find(' ', at), list.size());
            const std::string word = list.substr(at, end - at);
            if (!word.empty())
                out.push_back(Peak(word.substr(0, 1), std::stoi(word.substr(1))));
            at = end + 1;
        }
        return out;
    }

    /// Records a match as the match set does: the edit, then the links.
    int Pair(const std::string& list, int mode = 0)
    {
        PopulationPairTable& table = *PopulationPairTable::Of(root);
        const int row = table.AddMatch(Peaks(list), mode);
        table.RebuildParentLinks();
        return row;
    }

    NPopulation* root;
    std::map<std::string, Ptr<Gel>> gels;
};

/// The rows of a table as "id:cell;cell;..." with each cell's entries ascending and blank
/// separated, so that cell order does not matter.
inline std::vector<std::string> RowsOf(const PopulationPairTable& table)
{
    std::vector<std::string> out;
    for (int r = 0; r < table.GetRowCount(); ++r)
    {
        const PopulationPairTable::PairRow& row = table.GetRow(r);
        std::string text = std::to_string(row.id) + ":";
        for (std::size_t c = 0; c < row.cells.size(); ++c)
        {
            std::vector<int> cell(row.cells[c].begin(), row.cells[c].end());
            std::sort(cell.begin(), cell.end());
            for (std::size_t i = 0; i < cell.size(); ++i)
                text += (i > 0 ? " " : "") + std::to_string(cell[i]);
            text += ";";
        }
        out.push_back(text);
    }
    return out;
}

/// The peaks below row of table, as sorted "<leaf name><position>" words: the match the row
/// stands for, whatever the order of the columns.
inline void CollectRowPeakNames(const PopulationPairTable& table, int row,
                                std::vector<std::string>& out)
{
    for (int c = 0; c < table.GetColumnCount(); ++c)
    {
        const NPopulation* child = table.GetColumns()[std::size_t(c)];
        const PopulationPairTable* sub = PopulationPairTable::Of(child);
        for (std::int32_t v : table.GetRow(row).cells[std::size_t(c)])
        {
            if (child->IsLeaf())
                out.push_back(std::string(child->GetName().GetText()) + std::to_string(v));
            else if (sub != nullptr && v >= 0 && v < sub->GetRowCount())
                CollectRowPeakNames(*sub, v, out);
        }
    }
}

inline std::vector<std::string> MatchesOf(const PopulationPairTable& table)
{
    std::vector<std::string> out;
    for (int r = 0; r < table.GetRowCount(); ++r)
    {
        std::vector<std::string> names;
        CollectRowPeakNames(table, r, names);
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& n : names)
            text += (text.empty() ? "" : " ") + n;
        out.push_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
}
