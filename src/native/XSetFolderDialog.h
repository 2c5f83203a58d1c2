#pragma once

#include "ui/QSetFolderDialog.h"

/// Folder dialogs as wxDirDialog (existing folders only), run inside a modal scope
/// (ModalPopUpContext) over the parent's native window or the main frame.
class XSetFolderDialog : public QSetFolderDialog::Presenter
{
public:
    bool RunFolderDialog(const QSetFolderDialog::Request& request, NFilePath& folder) override;
};
