#pragma once

#include "base/NFilePath.h"
#include "base/NStringArray.h"
#include "legacy/NClass.h"
#include "legacy/NPop.h"
#include "legacy/NRawGelsManager.h"
#include "legacy/NSet.h"
#include "project/NProject.h"
#include "project/ViewManager.h"

#include <memory>
#include <vector>

class FilePathConvert;
class NInputXML;
class Workspace_V2;

/// A second-generation project (format versions 13 to 16) read for its conversion: its raw
/// MS-Runs, old match sets, old classes, reports and documents. It is never written, and
/// nothing it reads is written back.
class Project_V2 : public NProjectBase, public ViewManager
{
public:
    /// The format version a project of the old model takes.
    static constexpr std::int32_t kVersion = 17;

    /// A new identifier registered as a project (kind 21, no path) with this project as its
    /// object.
    explicit Project_V2(Workspace_V2* workspace);
    ~Project_V2() override;

    /// The description cleared with the current user as creator, the time now, every part
    /// emptied and named again, version 17.
    void Reset();
    /// Reads the file (root "Project") under the progress "Read Project"; on failure the
    /// project is reset. The XML layer tells why a file does not parse.
    bool ReadFile(const NFilePath& path);
    /// Reads the project from the reader's root element; false when the description, the
    /// MS-Run folders or the class tree do not read. A match-set root that does not read is
    /// told in the "Read project" box and the reading goes on.
    bool Read(NInputXML& reader);

    /// Keeps a copy of mapper (null: none).
    void SetPathMapper(const FilePathConvert* mapper);
    [[nodiscard]] const FilePathConvert* GetPathMapper() const { return m_mapper.get(); }

    [[nodiscard]] NStringArray& GetMatchSetNames() { return m_matchSetNames; }
    [[nodiscard]] NStringArray& GetClassNames() { return m_classNames; }
    [[nodiscard]] Workspace_V2* GetWorkspace() const { return m_workspace; }
    [[nodiscard]] NSet& GetReports() { return m_reports; }
    [[nodiscard]] NSet& GetDocuments() { return m_documents; }
    [[nodiscard]] deprecated::NRawGelsManager& GetRawGels() { return m_rawGels; }
    [[nodiscard]] deprecated::NPop& GetMatchSetRoot() { return m_matchSetRoot; }
    [[nodiscard]] deprecated::NClass& GetClassRoot() { return m_classRoot; }

private:
    /// The identity takes the identifier and path of the description, this project its object.
    void BindRegistry();
    void RelocateRawRuns(const FilePathConvert& mapper);

    NStringArray m_matchSetNames;
    NStringArray m_classNames;
    std::unique_ptr<FilePathConvert> m_mapper;
    Workspace_V2* m_workspace; // not owned
    NSet m_reports;
    NSet m_documents;
    deprecated::NRawGelsManager m_rawGels;
    deprecated::NPop m_matchSetRoot;
    deprecated::NClass m_classRoot;
};

/// The number of "Gel" elements below element, at every depth.
[[nodiscard]] int CountGelElements(const XMLNode& element);

/// The owner of second-generation projects during a conversion; never read from a file.
class Workspace_V2 : public ProjectDescription
{
public:
    Workspace_V2();
    ~Workspace_V2() override;

    /// The projects deleted.
    void Reset();
    Project_V2& AddProject(std::unique_ptr<Project_V2> project);
    [[nodiscard]] int GetProjectCount() const { return int(m_projects.size()); }

private:
    std::vector<std::unique_ptr<Project_V2>> m_projects;
};
