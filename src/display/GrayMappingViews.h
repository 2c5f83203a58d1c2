#pragma once

#include "base/NDynamicArray.h"
#include "numeric/GrayMapping.h"
#include "view/QRootPane.h"

#include <cstdint>
#include <memory>

class IntensityHistogram;
class MappingImageToPixmap;

/// What the contrast window's views read of the window and tell it.
class GrayMappingEditor
{
public:
    virtual ~GrayMappingEditor() = default;
    /// The mapping being edited.
    [[nodiscard]] virtual const MappingImageToPixmap& GetEditedMapping() const = 0;
    [[nodiscard]] virtual const IntensityHistogram& GetHistogram() const = 0;
    /// A handle drag gave the window new min and max values.
    virtual void OnHandlesDragged(std::int32_t minGray, std::int32_t maxGray) = 0;
};

/// The histogram of the contrast window with the chosen window shaded and the transfer curve.
/// User-interface thread only.
class HistogramView : public NView
{
public:
    static constexpr int kWindowColor = 15;
    static constexpr int kBarColor = 1;
    static constexpr int kCurveColor = 18;

    HistogramView(NBaseView* parent, GrayMappingEditor& editor);

    /// The histogram's first and last value (bending 1); the bins and the curve follow.
    void SetRange(std::int32_t first, std::int32_t last);
    void RecomputeBins();
    /// The curve of the edited mapping between its handle columns.
    void RecomputeCurve();
    void OnResized() override;
    void Draw(QDrawContext& context, const QRect& rect) override;

    [[nodiscard]] const QRect& GetInner() const { return m_inner; }
    [[nodiscard]] const NDynamicArray<std::int32_t>& GetBins() const { return m_bins; }
    /// One x per inner row from the bottom; empty when first is not below last.
    [[nodiscard]] const NDynamicArray<std::int32_t>& GetCurve() const { return m_curve; }
    /// The handle columns relative to the inner left.
    void GetWindowColumns(int& xl, int& xr) const;

private:
    GrayMappingEditor& m_editor;
    QRect m_inner;
    GrayMapping m_mapping{0, 65535, 1.0f};
    NDynamicArray<std::int32_t> m_bins;
    NDynamicArray<std::int32_t> m_curve;
};

/// The bar under the histogram: the colour ramp of the edited mapping between two handles
/// for min and max grey, dragged with the mouse. User-interface thread only.
class ContrastMappingRangeControl : public NView
{
public:
    static constexpr int kCursor = 11;

    ContrastMappingRangeControl(NBaseView* parent, GrayMappingEditor& editor);
    ~ContrastMappingRangeControl() override;

    /// The fractions of the two handles (0..1, ordered); the positions follow.
    void SetFractions(double f1, double f2);
    [[nodiscard]] double GetMinFraction() const { return m_f1; }
    [[nodiscard]] double GetMaxFraction() const { return m_f2; }
    [[nodiscard]] int GetMinPosition() const { return m_xmin; }
    [[nodiscard]] int GetMaxPosition() const { return m_xmax; }
    [[nodiscard]] const QRect& GetBar() const { return m_bar; }

    void OnResized() override;
    void Draw(QDrawContext& context, const QRect& rect) override;
    /// Cursor 11 between xmin - 6 and xmax + 6.
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    /// Left presses in the bar: the drag of ContrastMappingRules::HandleDrag until release.
    bool OnMouseDown(const NMouseEvent& event) override;
    /// One step of a drag (bar columns): the positions and fractions, then the window's values.
    void DragTo(const QPoint& point);
    /// Starts a drag at point without running the mouse loop; DragTo follows.
    bool BeginDrag(const QPoint& point);

private:
    void PlaceHandles();

    GrayMappingEditor& m_editor;
    QRect m_bar;
    QRect m_handleRow;
    int m_xmin = 0;
    int m_xmax = 0;
    double m_f1 = 0.0;
    double m_f2 = 1.0;
    struct Drag;
    std::unique_ptr<Drag> m_drag;
};

/// The root pane of the histogram and the range control, at the window's static 1201.
class GrayMappingRootView : public QRootPane
{
public:
    /// The range control's height at the bottom.
    static constexpr int kRangeHeight = 20;

    GrayMappingRootView(QBaseWindow& window, const QResource& placeholder,
                        GrayMappingEditor& editor);
    ~GrayMappingRootView() override;

    void GetChildren(RBaseArray& children) const override;
    void OnResized() override;

    [[nodiscard]] HistogramView& GetHistogram() const { return *m_histogram; }
    [[nodiscard]] ContrastMappingRangeControl& GetRange() const { return *m_range; }

    /// The layout of the two children in a root of size.
    static void LayOut(HistogramView& histogram, ContrastMappingRangeControl& range,
                       const QPoint& size);

private:
    std::unique_ptr<HistogramView> m_histogram;
    std::unique_ptr<ContrastMappingRangeControl> m_range;
    NVisualObject* m_children[2];
};

/// The 256 colours of the edited mapping's colour table, at the window's static 1200.
class ColorListView : public QRootPane
{
public:
    ColorListView(QBaseWindow& window, const QResource& placeholder, GrayMappingEditor& editor);
    void Draw(QDrawContext& context, const QRect& rect) override;

    /// The strip drawn into bounds (frame, then the colours inset by 1).
    static void DrawStrip(QDrawContext& context, const QRect& bounds,
                          const MappingImageToPixmap& mapping);

private:
    GrayMappingEditor& m_editor;
};

/// Draws the two-pixel frame: outer top and left white, bottom and right black, inner ring in
/// the background colour.
void DrawContrastFrame(QDrawContext& context, const QRect& bounds, const QColor& background);
