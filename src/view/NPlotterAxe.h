#pragma once

#include "base/QColor.h"
#include "view/NView.h"

#include <vector>

class NBaseString;
class NPlotterPane;
class QFont;

/// A linear axis of a plot pane: it computes a tick scale from a data range and the pixels
/// available, maps values to pixels of the pane and back, and draws its line, major and minor
/// ticks and number labels. It is a child view of its pane, placed around it by ComputeScale.
/// User-interface thread only.
class NPlotterAxe : public NView
{
public:
    using RuntimeClass = TRuntimeClass<NPlotterAxe, NView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// A child of pane (which owns it and lists it) with the default settings and range (0, 1).
    NPlotterAxe(NPlotterPane* pane, bool horizontal, bool farSide);

    /// Stores the range and |minimumStep|; the scale is computed by ComputeScale.
    void SetRange(double start, double end, double minimumStep);
    /// minorTicks at least 0; the spacing only when positive.
    void SetTickSpacing(int minorTicks, int minimumSpacing);
    /// A negative length is stored as -1.
    void SetLength(int length);
    void SetOffset(int offset) { m_offset = offset; }
    void SetSecondOffset(int offset) { m_secondOffset = offset; }
    /// Values are labelled relative to origin, and the ticks fall on origin plus whole steps;
    /// pixel conversions stay absolute. Takes effect at the next ComputeScale.
    void SetValueOrigin(double origin) { m_valueOrigin = origin; }
    [[nodiscard]] double GetValueOrigin() const { return m_valueOrigin; }
    /// The axis whose scale this one follows (not owned); null: none.
    void SetLinkedAxis(NPlotterAxe* axis) { m_linked = axis; }

    /// The length from the pane's size, then ComputeScale.
    void Layout() override;
    /// The tick step, scale and pixels per unit from the range and length; then the axis view
    /// is placed around the pane. A range that is not finite is taken as (0, 1).
    void ComputeScale();
    /// The "nice" tick step for a raw step: 1, 2 or 5 times a power of ten, with the raw step's
    /// sign; below 0.001 in size, 0.001 (-0.001 on a vertical axis).
    [[nodiscard]] double NiceStep(double rawStep) const;

    [[nodiscard]] double GetScaleMin() const { return m_scaleStart; }
    [[nodiscard]] double GetScaleMax() const { return m_scaleEnd; }
    [[nodiscard]] double GetTickStep() const { return m_tickStep; }
    [[nodiscard]] double GetPixelsPerUnit() const { return m_pixelsPerUnit; }
    /// The linked axis's count when linked.
    [[nodiscard]] int GetTickCount() const;
    [[nodiscard]] double TickValue(int i) const;
    [[nodiscard]] int TickPixel(int i) const;
    [[nodiscard]] double MinorStep() const;
    /// A value to a pixel of the pane along the axis.
    [[nodiscard]] int ValueToPixel(double value) const;
    [[nodiscard]] double PixelToValue(int pixel) const;

    void Draw(QDrawContext& context, const QRect& rect) override;
    virtual void DrawTick(QDrawContext& context, double value, bool major);
    virtual void DrawLabel(QDrawContext& context, int i, const NBaseString& text);
    /// The tick value as text, valid until the next label.
    [[nodiscard]] virtual const NBaseString& GetLabel(int i);

    /// Rectangles of the pane's coordinates where no label is drawn (titles beside the axis).
    void SetLabelKeepOut(std::vector<QRect> rects) { m_keepOut = std::move(rects); }
    /// The boxes of the labels that Draw writes, in the pane's coordinates: no two of them
    /// overlap and none meets a keep-out rectangle. Labels that would are left out, the ones
    /// kept spaced evenly.
    [[nodiscard]] std::vector<QRect> GetLabelRects();

    /// The largest width and height among the labels.
    [[nodiscard]] QPoint GetMaxLabelSize();
    /// Vertical axes: whether the labels are on the left of the line.
    [[nodiscard]] bool LabelsOnLeft() const { return m_farSide == labelsInside; }
    [[nodiscard]] bool IsHorizontal() const { return m_horizontal; }
    [[nodiscard]] int GetLength() const { return m_length; }
    [[nodiscard]] int GetOffset() const { return m_offset; }
    [[nodiscard]] int GetSecondOffset() const { return m_secondOffset; }
    [[nodiscard]] const QPoint& GetLabelOffset() const { return m_labelOffset; }
    [[nodiscard]] double GetRangeStart() const { return m_rangeStart; }
    [[nodiscard]] double GetRangeEnd() const { return m_rangeEnd; }
    /// The plot the axis belongs to; null for an axis alone.
    [[nodiscard]] NPlotterPane* GetPlotter() const { return m_pane; }

    /// The font of the axis labels, program-wide.
    [[nodiscard]] static const QFont& GetLabelFont();

    // Set directly by the plots.
    bool centred = false;
    bool shown = true;
    bool labelsInside = false;
    int labelDigits = 2;

private:
    /// Whether the pane's first axis is the horizontal one.
    [[nodiscard]] bool PaneFirstHorizontal() const;
    /// value of this range mapped into the linked axis's range, and back.
    [[nodiscard]] double ToLinked(double value) const;
    [[nodiscard]] double FromLinked(double value) const;
    /// The clip widened for labels drawn inside.
    [[nodiscard]] QRect GetLabelClip(const QRect& clip);
    void PlaceAroundPane();
    /// The box label i takes, in the coordinates Draw writes it in.
    [[nodiscard]] QRect LabelBox(int i, const NBaseString& text) const;
    /// From the coordinates Draw writes labels in to the pane's.
    [[nodiscard]] QPoint LabelShift() const;
    /// Which labels are drawn: true at the index of each one kept.
    [[nodiscard]] std::vector<bool> ChooseLabels();

    NPlotterPane* m_pane; // not owned: the parent
    double m_rangeStart = 0;
    double m_rangeEnd = 1;
    double m_scaleStart = 0;
    double m_scaleEnd = 1;
    int m_length = 10;
    double m_pixelsPerUnit = 1;
    int m_minorTicks = 1;
    int m_minimumSpacing = 10;
    int m_tickCount = 0;
    double m_tickStep = 1;
    double m_minimumStep = 0;
    double m_valueOrigin = 0;
    int m_offset = 0;
    int m_secondOffset = 0;
    bool m_horizontal;
    bool m_farSide;
    NPlotterAxe* m_linked = nullptr; // not owned
    QColor m_labelBackground;
    QPoint m_labelOffset;
    std::vector<QRect> m_keepOut; // in the pane's coordinates
};
