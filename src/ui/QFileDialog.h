#pragma once

#include "base/NDynamicArray.h"
#include "base/NFilePath.h"
#include "base/NFileType.h"
#include "base/NString.h"

class NFilePathArray;
class QBaseWindow;

/// What the open-file and save-file dialogs share: the request handed to the native dialog, the
/// installable presenter that shows it, and the folders the dialogs start in and remember. The
/// process's current folder is never changed: the folder a dialog ended in is kept here.
class QFileDialog
{
public:
    /// What the native dialog is asked to show.
    struct Request
    {
        QBaseWindow* parent = nullptr; // null: the main frame; not owned
        NString title;
        NString defaultName;                  // file name offered, without extension (save)
        NString defaultExtension;             // added to a typed name without one (save)
        NFilePath folder;                     // where the dialog starts
        NDynamicArray<NFileType::Type> types; // one filter entry each
        int typeIndex = 0;                    // the preselected entry
        int maximumCount = 1;                 // files that may be chosen (open)
        bool overwritePrompt = false;         // asks before replacing an existing file (save)
    };

    /// Shows file dialogs; the window layer installs the native one, tests their own.
    class Presenter
    {
    public:
        Presenter() = default;
        Presenter(const Presenter&) = delete;
        Presenter& operator=(const Presenter&) = delete;
        virtual ~Presenter() = default;

        /// Shows a save dialog until the user closes it. True on OK, with the chosen path and the
        /// index (0-based, into request.types) of the filter entry the user ended with.
        virtual bool RunSaveFileDialog(const Request& request, NFilePath& path, int& typeIndex) = 0;
        /// Shows an open dialog for existing files until the user closes it. True on OK, with
        /// the chosen paths appended in the dialog's order and the filter entry's index.
        virtual bool RunLoadFileDialog(const Request& request, NFilePathArray& paths,
                                       int& typeIndex) = 0;
    };

    /// The installed presenter, or null; not owned.
    [[nodiscard]] static Presenter* GetPresenter();
    /// Installs presenter (null for none) and answers the one it replaces.
    static Presenter* Install(Presenter* presenter);

    /// The folder the last file dialog ended in: its start folder, then the chosen file's folder.
    /// Before any dialog, the process's current folder.
    [[nodiscard]] static NFilePath GetCurrentFolderPath();
    /// Makes folder the one the dialogs count as current.
    static void SetCurrentFolderPath(const NFilePath& folder);

    /// The folder a dialog for types starts in: the remembered folder of the first type, or the
    /// general default folder for an empty list. It also becomes the current folder.
    static NFilePath EnterStartFolder(const NDynamicArray<NFileType::Type>& types);
    /// The folder of the chosen path becomes the current folder and is remembered for type when
    /// it has an entry of its own, else as the general default folder.
    static void RememberDialogFolder(NFileType::Type type, const NFilePath& chosenPath);
};
