#pragma once

#include "display/BaseGelPaneGridRuler.h"

#include <vector>

/// The grid attached to the screen: the visible area divided into equal parts, each line
/// labelled with the image value under it.
class FixedGelPaneGridRuler : public BaseGelPaneGridRuler
{
public:
    FixedGelPaneGridRuler();

    void GetSubdivisions(int& horizontal, int& vertical) const override;
    void Draw(GelPane& pane, QDrawContext& context, const QRect& area) override;
    void Configure(GelPane& pane, const QRect& rect, int horizontal, int vertical) override;

    /// The line positions along length pixels from start with labels extent pixels long:
    /// min(subdivisions, length / (2 extent)) lines at start + (j + 1)(length - 1) / (n + 1).
    [[nodiscard]] static std::vector<int> LinePositions(int start, int length, int extent,
                                                        int subdivisions);

private:
    int m_horizontalSubdivisions = 10;
    int m_verticalSubdivisions = 10;
};
