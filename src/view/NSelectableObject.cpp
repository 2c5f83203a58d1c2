/*
 * Draws, hit-tests and frames one point, asking the parent container for radius, colour and shape
 * each time they are needed. Without a container these fall back to 0. Hit tests and Draw use the
 * point mapped into a view, while rectangle selection and the current frame use model coordinates.
 * State changes travel upwards, from OnStateChanged and the destructor to the container. The text
 * variant extends the bounds in a view, not the model bounds.
 */
#include "view/NSelectableObject.h"

#include "ui/QFont.h"
#include "view/NBaseView.h"
#include "view/NSelectableObjectsContainer.h"
#include "view/QDrawContext.h"

namespace
{
QRect Around(const QPoint& point, int radius)
{
    // Both edges belong to the rectangle: point (10, 20) with radius 3 gives (7, 17, 13, 23),
    // which is 7 pixels wide, and radius 0 gives a single pixel.
    return QRect(point.x - radius, point.y - radius, point.x + radius, point.y + radius);
}

const QFont& DefaultFont()
{
    // Shared by measuring and drawing, so a size taken in the constructor still fits the text when
    // it is drawn.
    static const QFont font;
    return font;
}
} // namespace

const NRuntimeInfo NSelectableObject::s_runtimeInfo("NSelectableObject");

int NSelectableObject::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NSelectableObject::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NSelectableObject::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NSelectableObject::NSelectableObject(int key, const QPoint& point)
    : NOverlay(nullptr), m_key(key), m_point(point)
{
}

NSelectableObject::~NSelectableObject()
{
    // Done here because virtual calls from a base destructor would no longer reach this class's
    // overrides. The -1 below takes the place of a new state and marks the removal.
    ChangeState(kClearBoth);
    if (NSelectableObjectsContainer* container = GetContainer())
        container->OnChildStateChanged(*this, GetState(), -1);
}

NSelectableObjectsContainer* NSelectableObject::GetContainer() const
{
    NVisualObject* parent = GetParent();
    return parent != nullptr ? static_cast<NSelectableObjectsContainer*>(
                                   parent->RuntimeCast(NSelectableObjectsContainer::s_runtimeInfo))
                             : nullptr;
}

QRect NSelectableObject::GetBounds() const
{
    const NSelectableObjectsContainer* container = GetContainer();
    return Around(m_point, container != nullptr ? container->GetRadius() : 0);
}

QRect NSelectableObject::GetBoundsIn(NBaseView& view) const
{
    const NSelectableObjectsContainer* container = GetContainer();
    // The radius is added after the mapping, so the shape keeps its pixel size whatever the view's
    // scale.
    return Around(view.ModelToViewPoint(m_point),
                  container != nullptr ? container->GetRadius() : 0);
}

bool NSelectableObject::HitTest(const QPoint& point, NBaseView& view) const
{
    // Uses the virtual GetBoundsIn, so the text of an NSelectableObjectWithText can be hit too.
    // IntersectsRect uses GetBounds, which leaves the text out.
    return GetBoundsIn(view).Contains(point);
}

bool NSelectableObject::IntersectsRect(const QRect& rect) const
{
    const QRect bounds = GetBounds();
    return bounds.left <= rect.right && rect.left <= bounds.right && bounds.top <= rect.bottom &&
           rect.top <= bounds.bottom;
}

void NSelectableObject::GetPen(int& colour, int& radius) const
{
    const NSelectableObjectsContainer* container = GetContainer();
    colour = container != nullptr ? container->GetObjectColour(IsSelected()) : 0;
    radius = container != nullptr ? container->GetRadius() : 0;
}

QPoint NSelectableObject::MappedPoint(const QDrawContext& context) const
{
    const NBaseView* view = context.GetMappingView();
    return view != nullptr ? view->ModelToViewPoint(m_point) : m_point;
}

void NSelectableObject::Draw(QDrawContext& context, const QDrawArea& /*area*/)
{
    int colour = 0;
    int radius = 0;
    GetPen(colour, radius);
    const QPoint p = MappedPoint(context);
    const QRect rect = Around(p, radius);
    const NSelectableObjectsContainer* container = GetContainer();
    const int shape = container != nullptr ? container->GetShape() : 0;
    // The circle takes its colour as an argument and returns before the pen is set. A shape that
    // is neither circle nor square, such as the 0 used without a container, becomes a cross.
    if (shape == NSelectableObjectsContainer::kCircle)
    {
        context.DrawEllipseFrame(rect, colour, 1);
        return;
    }
    context.SetPen(colour, 1);
    if (shape == NSelectableObjectsContainer::kSquare)
        context.DrawRectangle(rect);
    else
        context.DrawCross(p, radius);
}

void NSelectableObject::DrawCurrentFrame(QDrawContext& context, bool focused)
{
    if (!IsSelected())
        return;
    if (focused)
        context.SetPen(kFrameColor, 1);
    else
        context.SetStyledPen(kFrameColor, kFrameGapColor, QDrawContext::kPenDot);
    QRect frame = GetBounds();
    // Negative insets enlarge: radius 3 at (100, 50) gives bounds (97, 47, 103, 53) and a frame of
    // (88, 38, 112, 62).
    frame.Inset(-kFrameMargin, -kFrameMargin);
    context.DrawRectangle(frame);
    context.DrawCross(m_point, 1);
}

void NSelectableObject::OnStateChanged(int previousState)
{
    // The exclusive or leaves the bits that differ, so a new order is requested only when the
    // selected bit flipped, not when other bits changed.
    if (((previousState ^ GetState()) & kSelected) != 0)
        RequestParentChildOrder();
    if (NSelectableObjectsContainer* container = GetContainer())
        container->OnChildStateChanged(*this, previousState, GetState());
}

NSelectableObjectWithText::NSelectableObjectWithText(int key, const QPoint& point,
                                                     const NBaseString& text)
    : NSelectableObject(key, point), m_text(text)
{
    DefaultFont().GetTextSize(m_textSize.x, m_textSize.y, m_text);
}

QRect NSelectableObjectWithText::GetBoundsIn(NBaseView& view) const
{
    QRect bounds = NSelectableObject::GetBoundsIn(view);
    const NSelectableObjectsContainer* container = GetContainer();
    const int radius = container != nullptr ? container->GetRadius() : 0;
    const QPoint p = view.ModelToViewPoint(GetPoint());
    // The text box ends right above the shape: at (100, 50), with radius 3 and a 40 by 12 text, it
    // covers (80, 35, 119, 46) and the shape starts at row 47.
    const QPoint topLeft(p.x - m_textSize.x / 2, p.y - (m_textSize.y + radius));
    bounds.Unite(QRect(topLeft.x, topLeft.y, topLeft.x + m_textSize.x - 1,
                       topLeft.y + m_textSize.y - 1));
    return bounds;
}

void NSelectableObjectWithText::Draw(QDrawContext& context, const QDrawArea& area)
{
    NSelectableObject::Draw(context, area);
    int colour = 0;
    int radius = 0;
    GetPen(colour, radius);
    const QPoint p = MappedPoint(context);
    context.SetFont(DefaultFont());
    // Three pixels lower than the box in GetBoundsIn: in the example there, the text takes rows 38
    // to 49, within the united bounds of rows 35 to 53.
    context.DrawTextInBox(QPoint(p.x - m_textSize.x / 2, p.y - (m_textSize.y + radius - 3)),
                          m_textSize, m_text, colour, kTextBackground, 0);
}
