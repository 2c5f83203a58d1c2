#pragma once

#include "ui/QFileDialog.h"

/// The save-file dialog: offers a list of file types, starts in the folder remembered for the
/// first one and remembers the folder of the chosen file for next time. The dialog itself comes
/// from the installed presenter.
class QSaveFileDialog
{
public:
    using Request = QFileDialog::Request;
    using Presenter = QFileDialog::Presenter;

    /// For one type, whose extension is the default extension.
    QSaveFileDialog(const NBaseString& title, const NBaseString& defaultName, QBaseWindow* parent,
                    NFileType::Type type, bool overwritePrompt);
    /// TakeInitialPath for the type, then as above with the default name it gives.
    QSaveFileDialog(const NBaseString& title, const NFilePath& initialPath, QBaseWindow* parent,
                    NFileType::Type type, bool overwritePrompt);
    /// For a list of types: no default extension.
    QSaveFileDialog(const NBaseString& title, const NBaseString& defaultName, QBaseWindow* parent,
                    const NDynamicArray<NFileType::Type>& types, bool overwritePrompt);
    /// TakeInitialPath for the list's first type, then as above.
    QSaveFileDialog(const NBaseString& title, const NFilePath& initialPath, QBaseWindow* parent,
                    const NDynamicArray<NFileType::Type>& types, bool overwritePrompt);

    void SetFileType(NFileType::Type type);
    void SetFileTypes(const NDynamicArray<NFileType::Type>& types);

    /// Runs the dialog; false when cancelled, without a presenter, or with an empty path. On OK
    /// the chosen type is the type of the user's filter entry and the chosen file's folder is
    /// remembered for it (as the general default folder when it has no entry of its own).
    [[nodiscard]] bool Run();

    [[nodiscard]] const NFilePath& GetPath() const { return m_path; }
    /// kNoType until a run succeeds, and after one with an empty type list.
    [[nodiscard]] NFileType::Type GetChosenType() const { return m_chosenType; }
    [[nodiscard]] const Request& GetRequest() const { return m_request; }

    /// The installed presenter, or null; not owned.
    [[nodiscard]] static Presenter* GetPresenter() { return QFileDialog::GetPresenter(); }
    /// Installs presenter (null for none) and answers the one it replaces.
    static Presenter* Install(Presenter* presenter) { return QFileDialog::Install(presenter); }

private:
    /// The request without types; the default extension is type's (none for kNoType).
    void CreatePeer(const NBaseString& title, const NBaseString& defaultName, NFileType::Type type,
                    QBaseWindow* parent, bool overwritePrompt);
    /// A non-empty initial path gives the default name (its name without extension) and the
    /// remembered folder of type (its folder part; none forgets that type's folder).
    static NString TakeInitialPath(const NFilePath& initialPath, NFileType::Type type);

    Request m_request;
    NFileType::Type m_chosenType = NFileType::kNoType;
    NFilePath m_path;
};

/// Runs a save dialog for type; on OK copies the chosen path to path.
[[nodiscard]] bool AskSaveFilePath(QBaseWindow* parent, const NBaseString& title,
                                   const NBaseString& defaultName, NFileType::Type type,
                                   NFilePath& path, bool overwritePrompt);
