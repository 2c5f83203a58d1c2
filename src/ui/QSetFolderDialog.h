#pragma once

#include "base/NFilePath.h"
#include "base/NString.h"

class QBaseWindow;

/// The folder dialog: the user picks an existing folder. The dialog itself comes from the
/// installed presenter.
class QSetFolderDialog
{
public:
    /// What the native dialog is asked to show.
    struct Request
    {
        QBaseWindow* parent = nullptr; // null: the main frame; not owned
        NString title;
        NString prompt;    // the text above the folder tree
        NFilePath folder;  // where the dialog starts
        /// Asks for a button that makes a new folder; the GTK chooser always offers one, so the
        /// native dialog cannot leave it out.
        bool newFolder = true;
    };

    /// Shows folder dialogs; the window layer installs the native one, tests their own.
    class Presenter
    {
    public:
        Presenter() = default;
        Presenter(const Presenter&) = delete;
        Presenter& operator=(const Presenter&) = delete;
        virtual ~Presenter() = default;
        /// Shows the dialog until the user closes it; true on OK with the chosen folder.
        virtual bool RunFolderDialog(const Request& request, NFilePath& folder) = 0;
    };

    /// An empty initial folder opens where the last file dialog ended (QFileDialog).
    QSetFolderDialog(const NBaseString& title, const NBaseString& prompt,
                     const NFilePath& initialFolder, QBaseWindow* parent);
    /// For the Run form that takes the request.
    QSetFolderDialog() = default;

    /// Runs the dialog; false when cancelled, without a presenter, or with an empty folder.
    [[nodiscard]] bool Run();
    /// Runs the dialog with title, the caption above the folder tree, the start folder (empty:
    /// where the last file dialog ended) and the new-folder button as asked; the chosen folder
    /// is kept. False as Run().
    [[nodiscard]] bool Run(const NBaseString& title, const NBaseString& caption,
                           const NFilePath& startFolder, bool newFolder, QBaseWindow* parent);
    [[nodiscard]] const NFilePath& GetFolder() const { return m_folder; }

    /// The installed presenter, or null; not owned.
    [[nodiscard]] static Presenter* GetPresenter();
    /// Installs presenter (null for none) and answers the one it replaces.
    static Presenter* Install(Presenter* presenter);

private:
    Request m_request;
    NFilePath m_folder;
};
