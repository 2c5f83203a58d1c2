#pragma once

#include "msrun/GelID.h"

#include <memory>
#include <vector>

class LandmarkManager;

/// A copy of the listed rows of a landmark manager. Each anchor keeps its column's MS-Run
/// identity, so that a restore finds the column again after MS-Runs were added or removed.
class LandmarkManagerSnapShot
{
public:
    struct LandmarkAnchor
    {
        int x = 0;
        int y = 0;
        int state = 0;
        int annotationId = -1;
        int spotId = -1;
        GelID gel;
    };

    class Row
    {
    public:
        virtual ~Row() = default;
        std::vector<LandmarkAnchor> anchors; // one per column
    };

    /// The rows of manager; none for null.
    explicit LandmarkManagerSnapShot(const LandmarkManager* manager);
    virtual ~LandmarkManagerSnapShot();

    /// Replaces manager's rows by the copy: each anchor goes to the column of its MS-Run;
    /// anchors of MS-Runs the manager no longer lists are skipped.
    void Restore(LandmarkManager& manager) const;

    [[nodiscard]] const std::vector<std::unique_ptr<Row>>& GetRows() const { return m_rows; }

private:
    std::vector<std::unique_ptr<Row>> m_rows;
};
