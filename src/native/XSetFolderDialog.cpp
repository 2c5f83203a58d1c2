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
        // request.newFolder cannot be honoured: the GTK chooser always offers a new folder.
        wxDirDialog dialog(XWindowPeer::GetDialogParent(request.parent),
                           ToWxString(request.prompt), ToWxString(request.folder.GetString()),
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        dialog.SetTitle(ToWxString(request.title));
        if (dialog.ShowModal() == wxID_OK)
        {
            folder.Set(NFilePath::Empty(), FromWxString(dialog.GetPath()));
            chosen = !folder.IsEmpty();
        }
    }
    if (QBusyState::IsBusy())
        ShowWaitCursor();
    return chosen;
}
