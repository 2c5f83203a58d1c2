#pragma once

#include "base/NString.h"
#include "view/NOverlay.h"

class NSelectableObjectsContainer;

/// One point of a plot that the user selects, steps through and sees outlined: a small shape
/// at a model point, in the container's shape, colour and radius. Its parent is its container.
/// User-interface thread only.
class NSelectableObject : public NOverlay
{
public:
    using RuntimeClass = TRuntimeClass<NSelectableObject, NOverlay>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Colour-table entries of the current object's frame.
    static constexpr int kFrameColor = 1;
    static constexpr int kFrameGapColor = 44;
    /// Room between the object's bounds and the current object's frame.
    static constexpr int kFrameMargin = 9;

    /// key: the plot's index of the object; point in the pane's model coordinates.
    NSelectableObject(int key, const QPoint& point);
    /// Hidden and deselected, then the removal reported to the container.
    ~NSelectableObject() override;

    /// The point inflated by the container's radius (model coordinates).
    [[nodiscard]] QRect GetBounds() const;
    [[nodiscard]] QRect GetBoundsIn(NBaseView& view) const override;
    [[nodiscard]] bool HitTest(const QPoint& point, NBaseView& view) const override;
    /// Whether GetBounds and rect share a pixel.
    [[nodiscard]] bool IntersectsRect(const QRect& rect) const;
    /// The container's colour for the selected bit, and its radius.
    void GetPen(int& colour, int& radius) const;
    void Draw(QDrawContext& context, const QDrawArea& area) override;
    /// For a selected object: a frame 9 pixels around its bounds (solid when focused, dotted
    /// otherwise) and a small cross at its point.
    void DrawCurrentFrame(QDrawContext& context, bool focused);
    /// The container re-sorts when the selection changed, and hears of the change.
    void OnStateChanged(int previousState) override;

    [[nodiscard]] int GetKey() const { return m_key; }
    [[nodiscard]] const QPoint& GetPoint() const { return m_point; }
    /// Moves the point (model coordinates); the caller invalidates.
    void SetPoint(const QPoint& point) { m_point = point; }
    [[nodiscard]] NSelectableObjectsContainer* GetContainer() const;

protected:
    /// The point in the mapping view of the context (the model point without one).
    [[nodiscard]] QPoint MappedPoint(const QDrawContext& context) const;

private:
    int m_key;
    QPoint m_point;
};

/// A selectable object with a text above its shape.
class NSelectableObjectWithText : public NSelectableObject
{
public:
    /// Colour-table entry of the text's background (transparent).
    static constexpr int kTextBackground = 44;

    /// The text is measured now in the default font.
    NSelectableObjectWithText(int key, const QPoint& point, const NBaseString& text);

    [[nodiscard]] QRect GetBoundsIn(NBaseView& view) const override;
    void Draw(QDrawContext& context, const QDrawArea& area) override;

    [[nodiscard]] const QPoint& GetTextSize() const { return m_textSize; }

private:
    NString m_text;
    QPoint m_textSize;
};
