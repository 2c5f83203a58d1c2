#include "native/XSaveFileDialog.h"

#include "base/QBusyState.h"
#include "native/XText.h"
#include "native/XWindowPeer.h"
#include "ui/ModalPopUpContext.h"
#include "ui/QCursor.h"

#include <wx/filedlg.h>

bool XSaveFileDialog::RunSaveFileDialog(const QSaveFileDialog::Request& request, NFilePath& path,
                                        int& typeIndex)
{
    long style = wxFD_SAVE;
    if (request.overwritePrompt)
        style |= wxFD_OVERWRITE_PROMPT;
    // The dialog is answered with the mouse even during a busy section.
    (void)QCursor::GetArrowCursor().Apply();
    bool chosen = false;
    {
        ModalPopUpContext context;
        wxFileDialog dialog(XWindowPeer::GetDialogParent(request.parent), ToWxString(request.title),
                            ToWxString(request.folder.GetString()), ToWxString(request.defaultName),
                            MakeWildcard(request.types), style);
        if (dialog.ShowModal() == wxID_OK)
        {
            chosen = true;
            path.Set(NFilePath::Empty(), FromWxString(dialog.GetPath()));
            typeIndex = dialog.GetFilterIndex();
        }
    }
    if (QBusyState::IsBusy())
        ShowWaitCursor();
    return chosen;
}

wxString XSaveFileDialog::MakeWildcard(const NDynamicArray<NFileType::Type>& types)
{
    wxString wildcard;
    for (const NFileType::Type type : types)
    {
        const NFileType::Info& info = NFileType::GetInfo(type);
        if (!wildcard.empty())
            wildcard += '|';
        wildcard += ToWxString(info.description) + '|' + ToWxString(info.pattern);
    }
    return wildcard;
}
