#pragma once

#include "ui/QDialog.h"

#include <memory>
#include <string>
#include <vector>

class ActionHistory;
class QControl;
class QControlsSupervisor;
class Sheet;

/// "Undo List" or "Redo List": the steps of the sheet and all its panes that can be undone (or
/// redone), newest (or next) first, filtered by the shared undo filter; the user picks the step
/// down to which "Undo" (or "Redo") goes. User-interface thread only; modal.
class UndoDialog : public QDialog
{
public:
    static constexpr int kResourceId = 10069;
    static constexpr int kListId = 1100;

    UndoDialog(Sheet& sheet, bool undo);
    ~UndoDialog() override;

    /// False when nothing is listed, the dialog was cancelled or no line is left to choose;
    /// otherwise the chosen line's batch (-1: "Truncate history") and the kind mask (16 with
    /// "Only Edit", else 31).
    bool Run(int& batch, int& mask);
    /// Lists the history's steps anew with the filter, selecting the first line.
    void Fill();

    [[nodiscard]] const std::vector<std::string>& GetLines() const { return m_lines; }
    [[nodiscard]] const std::vector<int>& GetBatches() const { return m_batches; }

private:
    static void OnFilterChanged(QControlsSupervisor* supervisor, QControl* control);
    static void OnListAction(QControlsSupervisor* supervisor, QControl* control);

    bool m_undo;
    std::unique_ptr<ActionHistory> m_history; // the live records
    std::vector<std::string> m_lines;
    std::vector<int> m_batches;
};

/// Installs the Undo dialog as the chooser of "Undo" and "Redo" (the program's start-up).
void InstallUndoDialogChooser();
/// Takes it out again when it is the installed one.
void UninstallUndoDialogChooser();
