/*
 * Test helpers for code that runs file dialogs and remembers folders. The presenter installs
 * itself in QFileDialog for its lifetime, logs each request and answers from public fields that a
 * test sets before the dialog runs. The folder guard saves the remembered folders and the current
 * dialog folder, starts the test from a known state and restores the saved values when it ends.
 * Both change state shared beyond the object, so nested instances have to end in reverse order of
 * creation.
 */
#pragma once

#include "base/NFilePathArray.h"
#include "ui/QFileDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

inline std::string Std(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

inline NFilePath Path(const char* text)
{
    return NFilePath(NFilePath::Empty(), NStr(text));
}

inline std::string ProcessFolder()
{
    // With a null buffer getcwd allocates the result itself, so it has to be released with free,
    // not delete. A failed call gives null, which becomes an empty string.
    const std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
    return folder ? std::string(folder.get()) : std::string();
}

/// Answers every file dialog with a scripted choice (none: cancel), keeps what it was asked, and
/// checks that no run moved the process's current folder.
class ScriptedFileDialogs : public QFileDialog::Presenter
{
public:
    ScriptedFileDialogs() : m_previous(QFileDialog::Install(this)) {}
    ~ScriptedFileDialogs() override { QFileDialog::Install(m_previous); }

    struct Asked
    {
        std::string title;
        std::string defaultName;
        std::string defaultExtension;
        std::string folder;
        std::vector<NFileType::Type> types;
        int typeIndex;
        int maximumCount;
        bool overwritePrompt;
    };

    bool RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        Record(request);
        // An empty list is the cancel answer here, and the cancel flag is not read. On cancel,
        // path and typeIndex keep the caller's values; otherwise only the first scripted path
        // counts.
        if (answerPaths.empty())
            return false;
        path = Path(answerPaths[0].c_str());
        typeIndex = answerIndex;
        return true;
    }

    bool RunLoadFileDialog(const QFileDialog::Request& request, NFilePathArray& paths,
                           int& typeIndex) override
    {
        Record(request);
        // Only the flag cancels an open dialog: with cancel false and no scripted paths it is
        // accepted, and nothing is added to paths.
        if (cancel)
            return false;
        for (const std::string& path : answerPaths)
            (void)paths.Add(Path(path.c_str()));
        typeIndex = answerIndex;
        return true;
    }

    std::vector<Asked> asked;
    std::vector<std::string> answerPaths; // none: a save dialog is cancelled
    int answerIndex = 0;
    bool cancel = false; // an open dialog is cancelled

private:
    void Record(const QFileDialog::Request& request)
    {
        // The reference is the folder at construction, so a test that changes the process folder
        // itself has to do so before it creates this object.
        EXPECT_EQ(ProcessFolder(), m_processFolder);
        asked.push_back({Std(request.title), Std(request.defaultName),
                         Std(request.defaultExtension), Std(request.folder.GetString()),
                         std::vector<NFileType::Type>(request.types.begin(), request.types.end()),
                         request.typeIndex, request.maximumCount, request.overwritePrompt});
    }

    QFileDialog::Presenter* m_previous;
    std::string m_processFolder = ProcessFolder();
};

/// Keeps the remembered folders of types and the general default folder, puts them back
/// afterwards; the types start without folders of their own and the general folder is
/// /home/u/Documents.
class RememberedFolders
{
public:
    explicit RememberedFolders(std::vector<NFileType::Type> types)
        : m_types(std::move(types)), m_general(Folders().GetFolder(NFileType::kAllFiles)),
          m_current(QFileDialog::GetCurrentFolderPath())
    {
        // A type without a folder of its own gets no entry in m_saved, so the destructor leaves it
        // without one.
        for (const NFileType::Type type : m_types)
            if (Folders().HasFolder(type))
                m_saved.push_back({type, Folders().GetFolder(type)});
        Reset();
    }
    ~RememberedFolders()
    {
        // Removing every type first drops folders the test gave to types that had none before; the
        // saved ones are then set again.
        for (const NFileType::Type type : m_types)
            Folders().RemoveType(type);
        for (const auto& [type, folder] : m_saved)
            Folders().SetFolder(type, folder);
        Folders().SetFolder(NFileType::kAllFiles, m_general);
        QFileDialog::SetCurrentFolderPath(m_current);
    }
    // A copy would restore the same folders a second time, possibly over later changes.
    RememberedFolders(const RememberedFolders&) = delete;
    RememberedFolders& operator=(const RememberedFolders&) = delete;

    void Reset()
    {
        for (const NFileType::Type type : m_types)
            Folders().RemoveType(type);
        Folders().SetFolder(NFileType::kAllFiles, Path("/home/u/Documents"));
    }

    static std::string FolderOf(NFileType::Type type)
    {
        return Std(Folders().GetFolder(type).GetString());
    }
    static NFileType::DefaultFolderManager& Folders()
    {
        return NFileType::DefaultFolderManager::Get();
    }

private:
    std::vector<NFileType::Type> m_types;
    NFilePath m_general;
    NFilePath m_current;
    std::vector<std::pair<NFileType::Type, NFilePath>> m_saved;
};
