#pragma once

#include "base/NDynamicArray.h"
#include "base/NFileType.h"
#include "command/NParameterList.h"

class NFilePath;
class NFilePathArray;

/// The file a command works on: an unnamed list with "File Path". Taken from the running
/// script, else asked for in a load-file dialog, and recorded with the command's run.
class FilePathParam : public NParameterList::Def
{
public:
    /// Shows load-file dialogs; the file dialog layer installs the native one, tests their own.
    class Presenter
    {
    public:
        Presenter() = default;
        Presenter(const Presenter&) = delete;
        Presenter& operator=(const Presenter&) = delete;
        virtual ~Presenter() = default;

        /// Shows a load-file dialog without parent window; the chosen files, none on cancel.
        virtual void RunLoadFileDialog(const NBaseString& title,
                                       const NDynamicArray<NFileType::Type>& types,
                                       NFilePathArray& chosen) = 0;
    };

    FilePathParam();
    [[nodiscard]] static const FilePathParam& Instance();

    /// The script's path while a script gives one; otherwise the path asked for, then recorded.
    /// False when the user cancels.
    [[nodiscard]] static bool GetPath(NFilePath& path, const NBaseString& title,
                                      const NDynamicArray<NFileType::Type>& types);
    /// The first file chosen in a load-file dialog (the installed presenter's, else the window
    /// layer's open dialog); false when none was chosen.
    [[nodiscard]] static bool AskPath(NFilePath& path, const NBaseString& title,
                                      const NDynamicArray<NFileType::Type>& types);
    /// Records path as the "File Path" of the command being recorded.
    static void RecordPath(const NFilePath& path);

    /// Installs presenter (null for none) and answers the one it replaces; not owned.
    static Presenter* Install(Presenter* presenter);
};
