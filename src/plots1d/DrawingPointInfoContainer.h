#pragma once

#include "base/NString.h"
#include "base/QColor.h"
#include "msrun/GelID.h"

#include <memory>
#include <vector>

/// The data points of the plot under the pointer, as they are highlighted on the MS-Run
/// images: one per curve with a point near the pointer.
class DrawingPointInfoContainer
{
public:
    /// One point: its MS-Run, the line across the extracted band through the point and the
    /// band of the shown interval (pairs of MS-Run axis values), the curve's colour and texts.
    class DrawingPointInfo
    {
    public:
        virtual ~DrawingPointInfo() = default;

        GelID runId;
        double lineStart[2] = {0, 0};
        double lineEnd[2] = {0, 0};
        double bandStart[2] = {0, 0};
        double bandEnd[2] = {0, 0};
        int verticalData = 0;
        QColor colour;
        NString label;
        NString tipText;
    };

    DrawingPointInfoContainer() = default;
    DrawingPointInfoContainer(const DrawingPointInfoContainer&) = delete;
    DrawingPointInfoContainer& operator=(const DrawingPointInfoContainer&) = delete;
    virtual ~DrawingPointInfoContainer() = default;

    void Add(std::unique_ptr<DrawingPointInfo> info) { m_points.push_back(std::move(info)); }
    /// Deletes every point.
    void Clear() { m_points.clear(); }
    [[nodiscard]] int GetCount() const { return int(m_points.size()); }
    [[nodiscard]] DrawingPointInfo& Get(int index) const { return *m_points[std::size_t(index)]; }

private:
    std::vector<std::unique_ptr<DrawingPointInfo>> m_points;
};
