#pragma once

#include "base/NFolder.h"
#include "base/NStringArray.h"
#include "base/NTime.h"
#include "project/NPopulationContainer.h"
#include "project/ProjectDescription.h"
#include "project/ProjectID.h"
#include "project/ViewManager.h"

#include <memory>

class FilePathConvert;
class ImportFileManager;

/// A project file's description with its registered identity and the time of the file.
class NProjectBase : public ProjectDescription
{
public:
    NProjectBase();
    ~NProjectBase() override;

    [[nodiscard]] ProjectID& GetProjectID() { return m_projectID; }
    [[nodiscard]] const ProjectID& GetProjectID() const { return m_projectID; }
    [[nodiscard]] const NTime& GetTimeStamp() const { return m_timeStamp; }
    void SetTimeStamp(const NTime& time) { m_timeStamp = time; }

private:
    ProjectID m_projectID;
    NTime m_timeStamp;
};

/// A project: its description, its root match sets and the names used in them, its folders.
class NProject : public NProjectBase
{
public:
    /// A new project (modified, not read) with a new registered identifier; name and comment
    /// are set when not empty.
    NProject(const NBaseString& name, const NBaseString& comment);
    /// Destroys the match sets and clears the object of the registry entry.
    ~NProject() override;

    /// The description's Clear, then every match set is destroyed.
    void Clear() override;
    /// The identity is bound to path with the identifier its entry holds (kind 21).
    void SetPath(const NFilePath& path) override;
    /// The identity is bound to identifier with the path its entry holds, and the entry's
    /// object becomes this project.
    void SetGlobalID(const GlobalID& identifier) override;

    /// Clear; creator and date now; the time stamp now; the current version (17, or 18 with an
    /// imported-file list).
    void InitNew();
    [[nodiscard]] bool IsModified() const;
    void SetModified(bool modified) { m_modified = modified; }
    [[nodiscard]] bool IsRead() const { return m_read; }

    [[nodiscard]] NStringArray& GetMatchSetNames() { return m_matchSetNames; }
    [[nodiscard]] NStringArray& GetClassNames() { return m_classNames; }
    [[nodiscard]] NPopulationContainer& GetContainer() { return m_container; }
    [[nodiscard]] const NPopulationContainer& GetContainer() const { return m_container; }
    [[nodiscard]] ViewManager& GetView() { return m_view; }
    [[nodiscard]] const FilePathConvert* GetPathConverter() const { return m_converter.get(); }
    /// Keeps a clone of converter (null: none).
    void SetPathConverter(const FilePathConvert* converter);
    [[nodiscard]] ImportFileManager* GetImportFileManager() const { return m_imports.get(); }

    // Folders.
    /// The folder of the project file; a folder named after the project without a path.
    void GetProjectFolder(NFolder& out) const;
    void GetRawImagesFolder(NFolder& out) const;
    void GetMatchSetFolder(NFolder& out) const;
    void GetImportFolder(NFolder& out) const;
    /// The path becomes folder/name.prj.
    void SetPathInFolder(const NFilePath& folder);
    /// "Raw Images", "MatchSet" and, when asked, "Import"; false at the first that fails.
    bool CreateFolders(bool withImport);

private:
    ViewManager m_view;
    NStringArray m_matchSetNames;
    NStringArray m_classNames;
    NPopulationContainer m_container;
    std::unique_ptr<FilePathConvert> m_converter;
    bool m_read = false;
    bool m_modified = true;
    std::unique_ptr<ImportFileManager> m_imports;
};

/// folder/name.prj.
void MakeProjectFilePath(const NFilePath& folder, const NBaseString& name, NFilePath& out);
/// The file lies directly in a folder named exactly "Raw Images", whose parent is the project
/// folder.
bool FindProjectFolderOfImage(const NFilePath& path, NFilePath& folder);
/// The file lies directly in a folder named exactly "MatchSet"; the project folder is its
/// parent, name (when not null) the project folder's name.
bool FindProjectFolderOfMatchSetFile(const NFilePath& path, NFilePath& folder, NString* name);
/// The first folder above path named "MatchSet" (ignoring case) whose parent holds a
/// "Raw Images" folder; that parent is the project folder.
bool FindProjectFolderAbove(const NFilePath& path, NFilePath& folder, NString* name);
/// The image's project folder (first rule) is the one above the match-set file (third rule).
[[nodiscard]] bool IsSameProject(const NFilePath& imagePath, const NFilePath& matchSetPath);
