#include "view/QViewServices.h"

namespace
{
QViewServices* s_services = nullptr; // not owned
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
