#pragma once

#include "base/NFilePathArray.h"
#include "ui/QFileDialog.h"

/// The open-file dialog: the user picks one or more existing files of a list of file types. It
/// starts in the folder remembered for the first type and remembers the chosen files' folder.
/// The dialog itself comes from the installed presenter.
class QLoadFileDialog
{
public:
    /// maximumCount: how many files the user may choose (1: single selection).
    QLoadFileDialog(const NBaseString& title, QBaseWindow* parent, NFileType::Type type,
                    int maximumCount);
    QLoadFileDialog(const NBaseString& title, QBaseWindow* parent,
                    const NDynamicArray<NFileType::Type>& types, int maximumCount);
    virtual ~QLoadFileDialog();
    QLoadFileDialog(const QLoadFileDialog&) = delete;
    QLoadFileDialog& operator=(const QLoadFileDialog&) = delete;

    void SetFileType(NFileType::Type type);
    /// One filter entry per type, the first preselected.
    void SetFileTypes(const NDynamicArray<NFileType::Type>& types);

    /// Runs the dialog in the first type's remembered folder; false when cancelled, without a
    /// presenter, or with no file chosen. On OK the paths hold at most the maximum count of the
    /// chosen files, in natural order, and their folder is remembered for the first type (as the
    /// general default folder when it has no entry of its own).
    [[nodiscard]] bool Run();
    /// Run, starting in folder.
    [[nodiscard]] bool RunInFolder(const NFilePath& folder);

    /// The filter entry the user ended with, an index into the type list.
    [[nodiscard]] int GetChosenTypeIndex() const { return m_request.typeIndex; }
    void SetChosenTypeIndex(int index) { m_request.typeIndex = index; }
    /// Empty after a cancelled run.
    [[nodiscard]] const NFilePathArray& GetPaths() const { return m_paths; }
    [[nodiscard]] const QFileDialog::Request& GetRequest() const { return m_request; }

private:
    [[nodiscard]] bool RunFrom(const NFilePath& folder);

    QFileDialog::Request m_request;
    NFilePathArray m_paths;
};
