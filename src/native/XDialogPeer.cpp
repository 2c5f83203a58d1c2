/*
 * Builds a window peer of the dialog kind and forwards its default-button calls to inherited
 * accessors.
 */
#include "native/XDialogPeer.h"

XDialogPeer::XDialogPeer(QBaseWindow& dialog, wxWindow* owner, const DialogTemplate* resource)
    : XWindowPeer(dialog, owner, resource, Kind::Dialog)
{
}

int XDialogPeer::GetDefaultButtonId()
{
    return GetDefaultId();
}

void XDialogPeer::SetDefaultButtonId(int identifier)
{
    SetDefaultId(identifier);
}
