#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

/// Where the labels of a 1D plot's origin, marker and their distance go along the marker band:
/// each centred on its position and kept inside the plot along the data axis, the distance
/// between the two, and the two moved aside when the distance label (grown by 5 pixels at each
/// end) or each other would be covered.
struct PositionLabelLayout
{
    /// Pixel of the label line across the band: top + 13 (labels written along x, their bottom
    /// on it) or right - 9 (labels turned, their left edge on it).
    static constexpr int kHorizontalLine = 13;
    static constexpr int kVerticalLine = 9;
    /// Room kept on each side of the distance label.
    static constexpr int kDistanceMargin = 5;

    /// local: the plotter's rectangle; a, b: data pixels of the origin and the marker; sizes:
    /// (text width, text height) of each label, a width of 0 for a label that does not exist.
    void Place(bool horizontal, const QRect& local, int a, int b, const QPoint& originSize,
               const QPoint& markerSize, const QPoint& distanceSize);

    QRect origin = kEmptyRect;
    QRect marker = kEmptyRect;
    QRect distance = kEmptyRect;
    /// What the labels cover together.
    QRect area = kEmptyRect;
};
