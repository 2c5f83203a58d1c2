#pragma once

class AdaptiveGelPaneGridRuler;

/// The nearest of the two round candidates around |x| (1, 2, 5 or 10 times its decade), with
/// the sign of x; a tie takes the upper one. decade receives floor(log10(|x|)).
[[nodiscard]] double NiceStep(double x, int* decade = nullptr);

/// One direction of the adaptive grid: the value range over its pixels, the round step between
/// lines, the first and last line and which lines carry labels. Axis 0 places vertical lines
/// (x positions of the view), axis 1 horizontal ones.
class GridRulerAxis
{
public:
    GridRulerAxis(AdaptiveGelPaneGridRuler& ruler, int index) : m_ruler(ruler), m_index(index) {}
    GridRulerAxis(const GridRulerAxis&) = delete;
    GridRulerAxis& operator=(const GridRulerAxis&) = delete;

    /// Stores the range and counts, measures the label of the last line value in the ruler
    /// font and computes the lines over the pane's length along this axis.
    void Setup(double start, double end, int pixelLength, int requestedCount);
    /// The lines of the stored range over paneLength pixels with labels at least labelSpacing
    /// apart. No line when the pane is under 5 pixels or the range is empty.
    void ComputeLines(int paneLength, int labelSpacing);

    /// Whether the axis shows the image's x quantity (else its y quantity).
    [[nodiscard]] bool ShowsImageX() const;
    [[nodiscard]] int GetIndex() const { return m_index; }
    [[nodiscard]] double GetStart() const { return m_start; }
    [[nodiscard]] double GetEnd() const { return m_end; }
    [[nodiscard]] double GetFirstLine() const { return m_firstLine; }
    [[nodiscard]] double GetLastLine() const { return m_lastLine; }
    [[nodiscard]] int GetPixelLength() const { return m_pixelLength; }
    [[nodiscard]] int GetRequestedCount() const { return m_requestedCount; }
    [[nodiscard]] int GetLineCount() const { return m_lineCount; }
    [[nodiscard]] int GetLabelMask() const { return m_labelMask; }
    [[nodiscard]] double GetStep() const { return m_step; }
    /// The decade of the step last computed for the quantity this axis shows.
    [[nodiscard]] int GetLabelDigits() const;
    [[nodiscard]] double GetLineValue(int i) const { return m_firstLine + i * m_step; }

private:
    AdaptiveGelPaneGridRuler& m_ruler; // owns the axis
    int m_index;
    double m_start = 0.0;
    double m_end = 1.0;
    double m_firstLine = 0.0;
    double m_lastLine = 0.0;
    int m_pixelLength = 10;
    int m_requestedCount = 1;
    int m_lineCount = 0;
    int m_labelMask = 0;
    double m_step = 0.0;
    int m_xLabelDigits = 2;
    int m_yLabelDigits = 2;
};
