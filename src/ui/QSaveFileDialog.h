#pragma once

#include "base/NDynamicArray.h"
#include "base/NFilePath.h"
#include "base/NFileType.h"
#include "base/NString.h"

class QBaseWindow;

/// The save-file dialog: offers a list of file types, starts in the folder remembered for the
/// first one and remembers the folder of the chosen file for next time. The dialog itself comes
/// from the installed presenter.
class QSaveFileDialog
{
public:
    /// What the native dialog is asked to show.
    struct Request
    {
        QBaseWindow* parent = nullptr; // null: the main frame; not owned
        NString title;
        NString defaultName;                  // file name offered, without extension
        NFilePath folder;                     // where the dialog starts
        NDynamicArray<NFileType::Type> types; // one filter entry each, the first preselected
        bool overwritePrompt = false;         // asks before replacing an existing file
    };

    /// Shows save-file dialogs; the window layer installs the native one, tests their own.
    class Presenter
    {
    public:
        Presenter() = default;
        Presenter(const Presenter&) = delete;
        Presenter& operator=(const Presenter&) = delete;
        virtual ~Presenter() = default;

        /// Shows the dialog until the user closes it. True on OK, with the chosen path and the
        /// index (0-based, into request.types) of the filter entry the user ended with.
        virtual bool RunSaveFileDialog(const Request& request, NFilePath& path, int& typeIndex) = 0;
    };

    /// A non-empty initial path gives the default name (its name without extension) and the
    /// remembered folder of the first type (its folder part; none forgets that type's folder).
    QSaveFileDialog(const NBaseString& title, const NFilePath& initialPath, QBaseWindow* parent,
                    const NDynamicArray<NFileType::Type>& types, bool overwritePrompt);

    /// Runs the dialog; false when cancelled, without a presenter, or with an empty path. On OK
    /// the chosen type is the type of the user's filter entry and the chosen file's folder is
    /// remembered for it (as the general default folder when it has no entry of its own).
    [[nodiscard]] bool Run();

    [[nodiscard]] const NFilePath& GetPath() const { return m_path; }
    /// kNoType until a run succeeds, and after one with an empty type list.
    [[nodiscard]] NFileType::Type GetChosenType() const { return m_chosenType; }

    /// The installed presenter, or null; not owned.
    [[nodiscard]] static Presenter* GetPresenter();
    /// Installs presenter (null for none) and answers the one it replaces.
    static Presenter* Install(Presenter* presenter);

private:
    void TakeInitialPath(const NFilePath& initialPath);

    Request m_request;
    NFileType::Type m_chosenType = NFileType::kNoType;
    NFilePath m_path;
};
