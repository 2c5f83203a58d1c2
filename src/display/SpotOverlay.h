#pragma once

#include "base/NModificationNotifier.h"
#include "base/NString.h"
#include "base/QRect.h"
#include "view/NOverlay.h"

#include <array>
#include <climits>
#include <memory>
#include <utility>

class BaseSpot;
class Charge;
class Isotope;
class QDrawContext;
class SpotOverlayManager;

/// The display state of one peak in one pane: visible and selected bits, the peak's colour
/// and shape in the layer's mode. Its effective state is its own state; the layer counts it.
/// User-interface thread only.
class BaseSpotOverlay : public NOverlay
{
public:
    using RuntimeClass = TRuntimeClass<BaseSpotOverlay, NOverlay>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Colour-table entries of the peaks.
    static constexpr int kSelectedColor = 4;
    static constexpr int kFlaggedColor = 63;
    static constexpr int kEnabledColor = 2;
    static constexpr int kDisabledColor = 3;
    static constexpr int kOverlappedColor = 5;
    static constexpr int kMatchedLinkColor = 63;
    static constexpr int kBarColor = 9;
    static constexpr int kTransparentColor = 44;

    /// State 0; the layer places it.
    BaseSpotOverlay(SpotOverlayManager& layer, BaseSpot& spot);
    /// Leaves the layer (its slot cleared, its state uncounted).
    ~BaseSpotOverlay() override;

    /// ApplyEvent with links synchronised.
    void ChangeState(int event) override;
    /// Counts the change in the layer; a selection change refreshes the outlines and tells the
    /// sheet and the listeners.
    void OnStateChanged(int previousState) override;
    /// The own state alone.
    bool UpdateFromParent() override;

    /// The peak's rectangle in pane coordinates.
    [[nodiscard]] virtual QRect GetBounds() const;
    /// Draws the peak in mode with colour (pane coordinates of the context).
    virtual void DrawShape(QDrawContext& context, int mode, int colour);
    /// Asks the memory for what DrawShape reads past the peak itself, a few draws ahead of it.
    virtual void PrefetchShape() const {}
    /// The first and last pane row DrawShape may draw on, in any mode (first > last: none).
    [[nodiscard]] virtual std::pair<int, int> GetShapeRows() const;
    /// How far (pane rows) a shape may draw above or below its rectangle and position: the
    /// crosses of half size 4.
    static constexpr int kShapeRowReach = 4;
    /// The event's own state, stored when it differs, then the area invalidated.
    virtual void ApplyEvent(int event, bool syncLinks);
    /// ApplyEvent of this overlay alone: a group's members are left to their own events.
    void ApplyOwnEvent(int event);

    /// The peak's hit tests on image coordinates, by position in mode 2.
    [[nodiscard]] bool ContainsPoint(const QPoint& point, int mode) const;
    [[nodiscard]] bool IntersectsRect(const QRect& rect, int mode) const;
    /// The colour-table entry of the overlay's state.
    [[nodiscard]] int GetColour() const;
    /// Invalidates the overlay's area in the pane, small areas widened to 10 pixels.
    void InvalidateArea();
    /// Label indices: the match index and the peak identifier.
    static constexpr int kMatchLabel = 0;
    static constexpr int kPeakLabel = 1;
    /// Colour-table entries of the label texts and their boxes.
    static constexpr int kPeakLabelColor = 1;
    static constexpr int kMatchLabelColor = 7;
    static constexpr int kLabelBoxColor = 16;
    /// What a pane answers for a point it does not show.
    static constexpr int kNotShown = -32000;

    /// Shows or hides a label; a match label is not shown for a peak without a match. A change
    /// invalidates the label's rectangle and updates the layer's counts.
    void SetLabel(int index, bool shown);
    [[nodiscard]] bool IsLabelShown(int index) const
    {
        return m_labels[std::size_t(index)] != nullptr;
    }
    /// Takes the text of a shown label again (a match label of a peak that lost its match is
    /// hidden); the old and new rectangles are invalidated.
    void RefreshLabel(int index);
    /// The label's rectangle in pane coordinates; empty when hidden or not shown.
    [[nodiscard]] QRect GetLabelRect(int index) const;
    /// Draws the shown labels that meet rect, the peak label first.
    void DrawLabels(QDrawContext& context, const QRect& rect);

    /// A linked annotation's selection changed; no annotation is linked to a peak yet, so
    /// selected sends event 4 and unselected event 5.
    void FollowAnnotationSelection(bool selected);

    [[nodiscard]] BaseSpot& GetSpot() const { return m_spot; }
    [[nodiscard]] SpotOverlayManager& GetLayer() const { return m_layer; }
    [[nodiscard]] NModificationNotifier::Object& GetNotifier() { return m_notifier; }
    /// The slot of the layer's overlay array that holds the overlay.
    [[nodiscard]] int GetSlot() const { return m_slot; }
    void SetSlot(int slot) { m_slot = slot; }

protected:
    /// The peak's image rectangle in pane coordinates (whole zoomed pixels).
    [[nodiscard]] QRect ToPane(const QRect& imageRect) const;
    [[nodiscard]] QPoint ToPane(const QPoint& imagePoint) const;
    /// ToPane of the one-pixel rectangle at the image pixel.
    [[nodiscard]] QRect PixelToPane(const QPoint& imagePixel) const;
    /// Whether the pane's frame shows part of the image rectangle (a point: a 1 x 1 one);
    /// what it does not show has no pane pixels to draw at.
    [[nodiscard]] bool IsFramed(const QRect& imageRect) const;
    /// The part of the pane that shows the image.
    [[nodiscard]] QRect ImageArea() const;

private:
    struct Label
    {
        NString text;
        int width = 0;
        int height = 0;
        int value = -1; // the number the text shows
    };

    /// The number a label shows: the peak's identifier, or its match index (-1: none).
    [[nodiscard]] int GetLabelValue(int index) const;
    /// The label's text, or false when it has none (a peak without a match).
    [[nodiscard]] bool MakeLabel(int index, Label& out) const;

    SpotOverlayManager& m_layer;
    BaseSpot& m_spot; // not owned
    std::array<std::unique_ptr<Label>, 2> m_labels;
    NModificationNotifier::Object m_notifier;
    int m_slot = -1;
};

/// The overlay of a charge group: dotted links between neighbouring members; every event but
/// the toggle reaches the members' overlays in the same pane first.
class ChargeOverlay : public BaseSpotOverlay
{
public:
    using RuntimeClass = TRuntimeClass<ChargeOverlay, BaseSpotOverlay>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    ChargeOverlay(SpotOverlayManager& layer, Charge& charge);

    void DrawShape(QDrawContext& context, int mode, int colour) override;
    void PrefetchShape() const override;
    [[nodiscard]] std::pair<int, int> GetShapeRows() const override;
    void ApplyEvent(int event, bool syncLinks) override;
    /// The link between members k and k + 1 in colour, by position in modes 2 and 4.
    void DrawLink(QDrawContext& context, int k, int mode, int colour);

private:
    /// What a link reads of a member: its rectangle and whether the frame shows the member.
    struct LinkEnd
    {
        const BaseSpot* spot = nullptr;
        QRect bounds;
        bool framed = false;
    };

    /// The run from a to b of the link between members k and k + 1, with the group's centre row
    /// when known (kUnknownRow: not yet); false when the link is not drawn.
    bool LinkRun(int k, int mode, int& row, QPoint& a, QPoint& b) const;
    /// The link end of a member, placed by position or not.
    [[nodiscard]] LinkEnd MakeLinkEnd(const BaseSpot& member, bool byPosition) const;
    /// LinkRun between two members' ends.
    bool LinkRun(const LinkEnd& lower, const LinkEnd& upper, bool byPosition, int& row, QPoint& a,
                 QPoint& b) const;
    static constexpr int kUnknownRow = INT_MIN;

public:

    [[nodiscard]] Charge& GetCharge() const;
};

/// The overlay of an isotope peak: its rectangles outlined, filled or as their union's outline,
/// one-pixel bars, and the position cross.
class IsotopeOverlay : public BaseSpotOverlay
{
public:
    using RuntimeClass = TRuntimeClass<IsotopeOverlay, BaseSpotOverlay>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    IsotopeOverlay(SpotOverlayManager& layer, Isotope& isotope);

    void DrawShape(QDrawContext& context, int mode, int colour) override;
    void PrefetchShape() const override;

    [[nodiscard]] Isotope& GetIsotope() const;

private:
    /// The outline of the rectangles' union; true when an edge piece came after the last bar.
    /// transparentGaps: the dot pen leaves its gaps as they are.
    bool DrawUnionOutline(QDrawContext& context, int colour, bool dotted, bool transparentGaps);
};
