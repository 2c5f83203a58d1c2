#include "view/QViewServices.h"

namespace
{
QViewServices* s_services = nullptr; // not owned
PaneAreaCopier s_copier = nullptr;
} // namespace

QViewServices* QViewServices::Install(QViewServices* services)
{
    QViewServices* previous = s_services;
    s_services = services;
    return previous;
}

QViewServices* QViewServices::Get()
{
    return s_services;
}

QCursor::State SetViewCursor(int entry)
{
    if (s_services == nullptr)
        return QCursor::State{QCursor::GetCurrent(), nullptr};
    return s_services->SetTableCursor(entry);
}

bool IsSelectionOutlinerOn()
{
    return s_services == nullptr || s_services->IsSelectionOutlinerOn();
}

bool AreMassSpectraVertical()
{
    return s_services != nullptr && s_services->AreMassSpectraVertical();
}

PaneAreaCopier InstallPaneAreaCopier(PaneAreaCopier copier)
{
    const PaneAreaCopier previous = s_copier;
    s_copier = copier;
    return previous;
}

bool CopyPaneArea(NBaseView& view, const QRect& area)
{
    return s_copier != nullptr && s_copier(view, area);
}
