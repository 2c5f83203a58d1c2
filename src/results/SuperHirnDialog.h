#pragma once

#include "results/SuperHirnRun.h"
#include "ui/QDialog.h"

class QControl;
class QControlsSupervisor;

namespace SuperHirn
{
/// "Import MS-Runs and run superHirn" (resource 10209): the parameter file, the source folder
/// and the project. What was chosen is remembered for the program run.
class DialogParameters : public QDialog
{
public:
    static constexpr int kResourceId = 10209;
    static constexpr int kParameterFileId = 1300;
    static constexpr int kSourceFolderId = 1301;
    static constexpr int kProjectId = 1350;
    static constexpr int kFileButtonId = 4;
    static constexpr int kFolderButtonId = 5;

    DialogParameters();

    /// Shows the dialog until both paths are given or the user cancels; true with the values
    /// in parameters.
    bool Run(RunParameters& parameters);

    /// The "..." buttons.
    void ChooseParameterFile();
    void ChooseSourceFolder();

    /// Forgets what was chosen (tests).
    static void ResetMemory();

private:
    static void OnFileButton(QControlsSupervisor* supervisor, QControl* control);
    static void OnFolderButton(QControlsSupervisor* supervisor, QControl* control);
};
} // namespace SuperHirn
