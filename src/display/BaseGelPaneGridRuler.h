#pragma once

#include "base/QRect.h"
#include "display/GelPaneGridRuler.h"

#include <memory>

class GelPane;
class GridLineSettings;
class NString;
class QFont;

/// What both grid rulers share: the pane they draw over, the image rectangle they were last
/// configured with and their kind (0 adaptive, 1 fixed).
class BaseGelPaneGridRuler : public GelPaneGridRuler
{
public:
    static constexpr int kAdaptive = 0;
    static constexpr int kFixed = 1;
    /// The ruler font's size.
    static constexpr int kFontSize = 12;
    /// Colour-table entries: the dotted lines, their gaps, the label text and its background.
    static constexpr int kLineColor = 26;
    static constexpr int kGapColor = 27;
    static constexpr int kLabelTextColor = 1;
    static constexpr int kLabelBackground = 28;
    /// Pen style of the dotted lines.
    static constexpr int kDottedPen = 2;

    ~BaseGelPaneGridRuler() override;

    virtual void GetSubdivisions(int& horizontal, int& vertical) const = 0;
    [[nodiscard]] virtual bool IsAxisBound() const;
    virtual void Draw(GelPane& pane, QDrawContext& context, const QRect& area) = 0;
    virtual void Configure(GelPane& pane, const QRect& rect, int horizontal, int vertical) = 0;
    /// Configure with the current counts.
    virtual void Refresh(GelPane& pane, const QRect& rect);

    /// Draws over the pane last configured; nothing before.
    void Draw(QDrawContext& context, const QRect& rect) override;
    [[nodiscard]] QRect GetLabelBand(bool top) const override { return m_labelBands[top ? 0 : 1]; }

    [[nodiscard]] int GetKind() const { return m_kind; }
    [[nodiscard]] GelPane* GetPane() const { return m_pane; }
    [[nodiscard]] const QRect& GetRect() const { return m_rect; }

    /// The ruler of settings' grid type for pane: current when it is of that kind, else a new
    /// one; configured with the pane's visible image rectangle and the settings' counts.
    [[nodiscard]] static std::unique_ptr<GelPaneGridRuler>
    MakeFor(GelPane& pane, std::unique_ptr<GelPaneGridRuler> current,
            const GridLineSettings& settings);
    /// The pane's local bounds in image coordinates.
    [[nodiscard]] static QRect GetVisibleImageRect(const GelPane& pane);
    [[nodiscard]] static const QFont& GetFont();
    /// Whether a grid can be drawn over the pane at all: 5 pixels or more each way, an image
    /// of at least two pixels each way.
    [[nodiscard]] static bool CanShowGrid(const GelPane& pane);

    /// The value of image pixel coordinate c of the x quantity (x) or the y quantity in unit
    /// (0 "m/z and Time", 1 "Pixels", 2 "m/z and SpectrumID"; 0 for any other).
    [[nodiscard]] static double PixelToUnit(const GelPane& pane, int unit, bool x, int c);
    /// Back: the image pixel coordinate of value v.
    [[nodiscard]] static int UnitToPixel(const GelPane& pane, int unit, bool x, double v);

protected:
    explicit BaseGelPaneGridRuler(int kind) : m_kind(kind) {}

    /// The part of the pane a grid is laid out over when area of it is drawn: the pane's shown
    /// bounds, or area itself when it reaches beyond them (a drawing of more than is shown).
    [[nodiscard]] static QRect GetShownArea(const GelPane& pane, const QRect& area);

    /// The context's clip narrowed to a view rectangle while it lives.
    class ClipScope
    {
    public:
        ClipScope(QDrawContext& context, const QRect& area);
        ~ClipScope();
        ClipScope(const ClipScope&) = delete;
        ClipScope& operator=(const ClipScope&) = delete;

    private:
        QDrawContext& m_context;
        QRect m_saved;
    };

    /// The dotted pen and the ruler font.
    static void SetPenAndFont(QDrawContext& context);
    /// text at point in its own extent, in the label colours; nothing for an empty text. The
    /// box joins the band of the top edge (top) or of the left edge.
    void DrawLabel(QDrawContext& context, const QPoint& point, const NString& text, bool top);
    /// A drawing starts with no labels.
    void ClearLabelBands();

    GelPane* m_pane = nullptr; // not owned
    QRect m_rect{0, 0, -1, -1};
    int m_kind;
    QRect m_labelBands[2] = {kEmptyRect, kEmptyRect}; // top edge, left edge
};
