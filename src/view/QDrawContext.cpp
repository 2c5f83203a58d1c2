#include "view/QDrawContext.h"

#include "view/NBaseView.h"
#include "view/NDrawable.h"

namespace
{
QDrawContext::Factory* s_factory = nullptr; // not owned
} // namespace

QDrawContext::QDrawContext(NBaseView* view)
{
    if (view != nullptr)
        ClipToView(*view);
}

std::unique_ptr<QDrawContext> QDrawContext::Create(NBaseView& view)
{
    return s_factory != nullptr ? s_factory->Create(view) : nullptr;
}

QDrawContext::Factory* QDrawContext::Install(Factory* factory)
{
    Factory* previous = s_factory;
    s_factory = factory;
    return previous;
}

void QDrawContext::ClipToView(NBaseView& view)
{
    SetView(view, view.GetBounds());
}

void QDrawContext::SetView(NBaseView& view, const QRect& clip)
{
    m_view = &view;
    m_mappingView = &view;
    SetOrigin(view.GetOrigin());
    SetClip(clip);
}

void QDrawContext::DrawDrawable(const QRect& area, NDrawable& drawable)
{
    QDrawArea drawArea;
    drawArea.view =
        m_mappingView != nullptr ? drawable.GetBoundsIn(*m_mappingView).Intersected(area) : area;
    if (drawArea.view.IsEmpty())
        return;
    drawArea.model =
        m_mappingView != nullptr ? m_mappingView->ViewToModelArea(drawArea.view) : drawArea.view;
    drawable.Draw(*this, drawArea);
}
