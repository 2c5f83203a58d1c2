#include "display/SelectionBox.h"

#include "view/NBaseView.h"

void SelectionBox::Clear()
{
    m_rect = kEmptyRect;
    m_anchor = kUnsetPoint;
}

void SelectionBox::Set(const QRect& rect, const QPoint& anchor)
{
    m_rect = rect;
    m_anchor = anchor;
}

bool SelectionBox::IsProper() const
{
    return !m_rect.IsEmpty() && !(m_rect.left == m_rect.right && m_rect.top == m_rect.bottom);
}

QRect SelectionBox::GetAnchorHitRect() const
{
    if (!HasAnchor())
        return kEmptyRect;
    const QPoint p = m_owner.ModelToViewPoint(m_anchor);
    return QRect(p.x - kAnchorHit, p.y - kAnchorHit, p.x + kAnchorHit, p.y + kAnchorHit);
}

QRect SelectionBox::GetRedrawRect() const
{
    QRect r = m_rect.IsEmpty() ? kEmptyRect : m_owner.ModelToViewArea(m_rect);
    const QRect anchor = GetAnchorHitRect();
    if (r.IsEmpty())
        return anchor;
    if (!anchor.IsEmpty())
        r.Unite(anchor);
    return r;
}
