#include "native/XSetFolderDialog.h"

#include "base/QBusyState.h"
#include "native/XText.h"
#include "native/XWindowPeer.h"
#include "ui/ModalPopUpContext.h"
#include "ui/QCursor.h"

#include <wx/dirdlg.h>

bool XSetFolderDialog::RunFolderDialog(const QSetFolderDialog::Request& request,
                                       NFilePath& folder)
{
    // The dialog is answered with the mouse even during a busy section.
    (void)QCursor::GetArrowCursor().Apply();
    bool chosen = false;
    {
        ModalPopUpContext context;
        wxDirDialog dialog(XWindowPeer::GetDialogParent(request.parent),
                           ToWxString(request.prompt), ToWxString(request.folder.GetString()),
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        dialog.SetTitle(ToWxString(request.title));
        if (dialog.ShowModal() == wxID_OK)
        {
            chosen = true;
            folder.Set(NFilePath::Empty(), FromWxString(dialog.GetPath()));
        }
    }
    if (QBusyState::IsBusy())
        ShowWaitCursor();
    return chosen;
}
