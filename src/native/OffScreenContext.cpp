/*
 * Lends a view to an off-screen surface: Begin saves its placement and changes it, End puts it
 * back, and the destructor calls End.
 */
#include "native/OffScreenContext.h"

#include "view/NBaseView.h"

OffScreenContext::OffScreenContext(NBaseView& view, const QPoint& position, const QPoint& size)
{
    Begin(view, position, size);
}

OffScreenContext::~OffScreenContext()
{
    End();
}

void OffScreenContext::Begin(NBaseView& view, const QPoint& position, const QPoint& size)
{
    // Must precede the saving, or the off-screen placement would be saved as the original.
    End();
    const NBaseView* parent = view.GetParentView();
    const QPoint parentOrigin = parent != nullptr ? parent->GetOrigin() : QPoint(0, 0);
    m_view = &view;
    m_savedRootPane = view.GetRootPane();
    // Saved relative to the parent, the form MoveTo is given.
    m_savedPosition = view.GetOrigin() - parentOrigin;
    m_savedRect = view.GetRect();
    view.MoveTo(position - parentOrigin);
    view.SetRootPane(m_savedRootPane, QRect(0, 0, size.x - 1, size.y - 1));
}

void OffScreenContext::End()
{
    if (m_view == nullptr)
        return;
    NBaseView& view = *m_view;
    // Cleared first, so a second End does nothing.
    m_view = nullptr;
    view.SetRootPane(m_savedRootPane, m_savedRect);
    view.MoveTo(m_savedPosition);
}
