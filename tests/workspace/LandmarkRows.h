/*
 * Helpers for tests that work with landmark rows: one keeps the loader hooks installed for a
 * scope, one writes rows into a manager and one reads them back as text. Both row helpers find a
 * leaf's column through its data ID, so anchors can be compared by leaf name whatever the column
 * order.
 */
#pragma once

#include "match/LandmarkManager.h"
#include "project/NPopulationLeaf.h"

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

/// The loaders hold landmark managers while it lives.
struct LandmarkHolders
{
    LandmarkHolders() { LandmarkManager::InstallLoaderHolders(); }
    ~LandmarkHolders()
    {
        // The hooks are shared by the whole program, so they are cleared here and do not carry
        // over into the next test.
        LandmarkModel::InstallHolders(nullptr, nullptr);
        LandmarkModel::InstallMover(nullptr);
    }
};

/// The placed anchors of manager's rows as "name:x,y,peak" texts per row, named by leaf.
inline std::vector<std::string> AnchorsOf(const LandmarkManager& manager,
                                   const std::map<NPopulationLeaf*, std::string>& names)
{
    std::vector<std::string> out;
    for (int r = 0; r < manager.GetRowCount(); ++r)
    {
        // Sorted by name, because names is ordered by pointer and would give a varying text.
        std::map<std::string, std::string> placed;
        for (const auto& [leaf, name] : names)
        {
            // A leaf without a column in manager is left out. A row with no placed anchor still
            // adds an empty text, so that indexes match row numbers.
            const int column = manager.FindGelByFileID(leaf->GetDataID());
            const LandmarkManager::LandmarkAnchor* anchor =
                column >= 0 ? &manager.GetRow(r)->anchors[std::size_t(column)] : nullptr;
            if (anchor != nullptr && anchor->state == LandmarkManager::Placed)
                placed[name] = std::to_string(anchor->x) + "," + std::to_string(anchor->y) + "," +
                               std::to_string(anchor->spotId);
        }
        std::string text;
        for (const auto& [name, at] : placed)
            text += (text.empty() ? "" : " ") + name + ":" + at;
        out.push_back(text);
    }
    return out;
}

/// Appends a row of manager with the anchors of the leaves placed at (x, y) on a peak.
inline void AddPlacedRow(LandmarkManager& manager,
                         const std::vector<std::pair<NPopulationLeaf*, std::array<int, 3>>>& placed)
{
    // The row gets one anchor per column, so each leaf passed in must already have its column in
    // manager.
    auto row = std::make_unique<LandmarkManager::Row>(manager, manager.GetGelCount());
    for (const auto& [leaf, at] : placed)
    {
        LandmarkManager::LandmarkAnchor& anchor =
            row->anchors[std::size_t(manager.FindGelByFileID(leaf->GetDataID()))];
        anchor.x = at[0];
        anchor.y = at[1];
        anchor.spotId = at[2];
        anchor.state = LandmarkManager::Placed;
    }
    manager.AppendRow(std::move(row));
}
