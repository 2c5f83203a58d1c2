#pragma once

#include "ui/QSaveFileDialog.h"

#include <wx/string.h>

/// Save-file dialogs as wxFileDialog: one filter entry per file type ("description|pattern"),
/// run inside a modal scope (ModalPopUpContext) over the parent's native window or the main
/// frame, with the arrow cursor showing.
class XSaveFileDialog : public QSaveFileDialog::Presenter
{
public:
    bool RunSaveFileDialog(const QSaveFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override;

    /// The dialog's wildcard for the types: "description|pattern|description|pattern...".
    [[nodiscard]] static wxString MakeWildcard(const NDynamicArray<NFileType::Type>& types);
};
