#pragma once

#include "import/ImportQuestions.h"
#include "importwin/ParsingList.h"
#include "ui/QWindow.h"

#include <cstddef>

class ImportFileManager;
class NLCMSPreferences;
class NFilePathArray;
class QTableControl;

/// The "Import MS-Datas" window: the import list in a table with its toolbar (add, remove,
/// start, stop). One instance in the program, created on first use; closing it stops and
/// empties the list and keeps the window. User-interface thread only.
class ParsingListDialogNew : public QWindow, private ParsingList::Display, private ImportQuestions
{
public:
    static constexpr int kResourceId = 10138;
    static constexpr int kTableId = 1100;
    static constexpr int kAddCommand = 39001;
    static constexpr int kStartCommand = 39600;
    static constexpr int kStopCommand = 39601;
    static constexpr int kRemoveCommand = 39602;

    /// Opens a finished MS-Run file in the image-pool sheet; installed by the image pool.
    using OpenFunction = void (*)(const NFilePath& path);

    /// The one window, made on first use.
    [[nodiscard]] static ParsingListDialogNew* GetInstance();
    /// The window when it exists, else null.
    [[nodiscard]] static ParsingListDialogNew* FindInstance();
    /// Whether the window runs an import (the disk watch waits while it does).
    [[nodiscard]] static bool IsImportRunning();
    static void SetOpenInImagePool(OpenFunction open);
    /// Writes the workspace once an import has added files to the pool, so that a crash keeps
    /// them listed; installed by the shell, null: nothing.
    using SaveFunction = void (*)();
    static void SetWorkspaceSave(SaveFunction save);
    /// The LC-MS preferences (mass step, "EndImportMessage"); not owned, null for the defaults.
    static void SetPreferences(const NLCMSPreferences* preferences);
    /// The same, and a queued file's destination folder is remembered in them as the import
    /// output folder.
    static void SetPreferences(NLCMSPreferences* preferences);
    static void SetPreferences(std::nullptr_t);

    ~ParsingListDialogNew() override;

    /// AddFiles; when one was added, clears the selection, shows the window and focuses the
    /// table.
    bool AddFilesAndShow(const NFilePathArray& paths, int fileType);
    bool AddFiles(const NFilePathArray& paths, int fileType);
    /// One file of file type 10, 49, 50, 51 or an import type; true when a row was added.
    bool AddFile(const NFilePath& path, int fileType);
    bool Start(ParsingList::FinishedCallback finished = {});
    void Stop();
    void RemoveFile();

    /// The imported-file list that receives the results, and whose folder they go to (default:
    /// the workspace's); not owned.
    void SetImportFileManager(ImportFileManager* manager) { m_imports = manager; }
    [[nodiscard]] ParsingList& GetList() { return m_list; }
    [[nodiscard]] QTableControl& GetTable() const { return *m_table; }

    bool DoCommand(QMessage& message) override;
    [[nodiscard]] bool CanClose() override;
    void CloseWindow() override;

private:
    ParsingListDialogNew();

    void ShowRow(int index, const ParsingListRow& row) override;
    void UpdateButtons(bool startEnabled, bool stopEnabled) override;
    void ShowEndMessage(const NBaseString& failures) override;
    ImportQuestions& GetQuestions() override { return *this; }
    bool ConfirmOverwrite(const NFilePath& path) override;
    void RegisterResults(const std::vector<NFilePath>& paths) override;
    void ImportEnded() override;
    /// AddFile without the save of the MS-Run files it put into the pool.
    bool AddOneFile(const NFilePath& path, int fileType);
    /// The installed save, when files went into the pool since the last one.
    void SaveRegistered();
    bool AskImageRange(const NFilePath& path, int& first, int& last, bool& summary) override;

    /// Widens the window until the table shows every column whole, within the work area.
    /// The columns take at least their titles' widths first.
    void WidenToColumns();
    [[nodiscard]] ImportFileManager* GetImports() const;
    /// "Change" in the overwrite question: the "Save File Name" dialog on a free name in the
    /// imported-files folder until the user chooses a free path there; false when cancelled.
    bool ChooseDestination(ImportFileManager& imports, const NFilePath& source, bool voyager,
                           NString& name);
    /// Whether name in folder, or its first numbered file for voyager, is taken (on the disk
    /// or by a queued file).
    [[nodiscard]] bool IsTaken(const NFilePath& folder, const NBaseString& name,
                               bool voyager) const;
    /// Registers and opens the MS-Run files of a finished file.
    void OpenResult(std::unique_ptr<ParsedFileInformation> information);
    void AddFromDialog();

    ParsingList m_list{*this};
    QTableControl* m_table = nullptr; // owned by the window's controls
    ImportFileManager* m_imports = nullptr; // not owned
    bool m_registered = false; // files went into the pool since the last save
    bool m_destroying = false;
};
