#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

class NBaseView;
class QDrawContext;

/// The selection box of an MS-Run pane: a rectangle of image pixels and an optional anchor
/// point. It is held and invalidated here; it is not drawn yet.
class SelectionBox
{
public:
    /// Half the side of the square around the anchor's view point.
    static constexpr int kAnchorHit = 8;

    /// Empty, no anchor; owner gives the view coordinates.
    explicit SelectionBox(const NBaseView& owner) : m_owner(owner) {}
    SelectionBox(const SelectionBox&) = delete;
    SelectionBox& operator=(const SelectionBox&) = delete;

    void Clear();
    void Set(const QRect& rect, const QPoint& anchor);
    [[nodiscard]] const QRect& GetRect() const { return m_rect; }
    /// kUnsetPoint when there is none.
    [[nodiscard]] const QPoint& GetAnchor() const { return m_anchor; }
    [[nodiscard]] bool HasAnchor() const { return !(m_anchor == kUnsetPoint); }
    /// Non-empty and not a single pixel.
    [[nodiscard]] bool IsProper() const;
    /// Empty and without anchor.
    [[nodiscard]] bool IsCleared() const { return m_rect.IsEmpty() && !HasAnchor(); }
    /// The square around the anchor's view point; empty without an anchor.
    [[nodiscard]] QRect GetAnchorHitRect() const;
    /// What the box covers in the owner's view: its pixels in full and the anchor's square.
    [[nodiscard]] QRect GetRedrawRect() const;
    void Draw(QDrawContext& /*context*/) {}

private:
    const NBaseView& m_owner;
    QRect m_rect = kEmptyRect;
    QPoint m_anchor = kUnsetPoint;
};
