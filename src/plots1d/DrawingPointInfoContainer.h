#pragma once

#include "base/NString.h"
#include "base/QColor.h"
#include "base/QRect.h"

#include <memory>
#include <vector>

class Gel;
class GelPane;

/// The curve points under the pointer of a 1D plot, marked on every visible image pane of their
/// MS-Run: the extracted band, the point's line across it (or an X for a one-pixel band), an
/// arrow at the pane's edge when the point lies outside the visible part, and a label.
class DrawingPointInfoContainer
{
public:
    struct DrawingPointInfo
    {
        const Gel* run = nullptr; // checked against the open MS-Runs before use
        double lineStart[2] = {0, 0}; // axis values (m/z, retention time)
        double lineEnd[2] = {0, 0};
        double bandStart[2] = {0, 0};
        double bandEnd[2] = {0, 0};
        int verticalData = 0;
        QColor colour;
        NString label;
        NString tipText;
    };

    virtual ~DrawingPointInfoContainer() = default;

    void Add(std::unique_ptr<DrawingPointInfo> info) { m_points.push_back(std::move(info)); }
    void Clear() { m_points.clear(); }
    [[nodiscard]] int GetCount() const { return int(m_points.size()); }
    [[nodiscard]] const DrawingPointInfo& Get(int index) const
    {
        return *m_points[std::size_t(index)];
    }

    /// Every point, last to first, on every visible pane of its MS-Run; hidden, the container
    /// is emptied afterwards.
    void ShowOnImages(bool show);
    /// The marks of info on pane; hidden, the pane's own content is drawn again over the
    /// rectangle they covered. Answers that rectangle (pane coordinates; empty: nothing).
    static QRect DrawOnPane(GelPane& pane, const DrawingPointInfo& info, bool show);

private:
    std::vector<std::unique_ptr<DrawingPointInfo>> m_points;
};
