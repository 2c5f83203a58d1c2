#pragma once

#include "ui/QSaveFileDialog.h"

#include <wx/string.h>

/// Open-file and save-file dialogs as wxFileDialog: one filter entry per file type
/// ("description|pattern"), run inside a modal scope (ModalPopUpContext) over the parent's native
/// window or the main frame, with the arrow cursor showing. The process's current folder is
/// never changed.
class XSaveFileDialog : public QFileDialog::Presenter
{
public:
    bool RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override;
    /// Existing files only; several when the request's maximum is above 1.
    bool RunLoadFileDialog(const QFileDialog::Request& request, NFilePathArray& paths,
                           int& typeIndex) override;

    /// The dialog's wildcard for the types: "description|patterns|description|patterns...".
    /// The chooser matches case-sensitively, so each pattern is offered as written and with
    /// every letter as a class of both its cases ("*.[pP][nN][gG]").
    [[nodiscard]] static wxString MakeWildcard(const NDynamicArray<NFileType::Type>& types);
    /// path with the extension of the chosen type (else the default extension) added when the
    /// name has none; unchanged when neither gives a plain extension.
    [[nodiscard]] static wxString CompleteExtension(const QFileDialog::Request& request,
                                                    int typeIndex, const wxString& path);
};
