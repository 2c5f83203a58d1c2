#pragma once

#include "ui/QDialog.h"

class NBaseString;
class NFilePath;
class NString;

/// The properties of an MS-Run file (resource 10183): its two paths and a new file name. It only
/// checks the name; the caller renames the files. User-interface thread only.
class GelPropertiesDlg : public QDialog
{
public:
    static constexpr int kResourceId = 10183;
    static constexpr int kRunPathId = 1300;
    static constexpr int kImagePathId = 1301;
    static constexpr int kNameId = 1302;

    GelPropertiesDlg();

    /// Runs until the typed name is accepted or the user cancels (false). The old name typed back
    /// accepts without renaming; a new name needs allowRename (else refusal is shown), the name
    /// rule and, for both files, no other file of that exact name: then rename is set and
    /// newName holds the name. Every refusal shows the dialog again with the typing.
    bool Run(const NFilePath& runPath, const NFilePath& imagePath, NString& newName,
             bool allowRename, const NBaseString& refusal, bool& rename);
};
