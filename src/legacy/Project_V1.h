#pragma once

#include "base/NFilePath.h"
#include "base/NTime.h"
#include "legacy/NSet.h"
#include "project/NProject.h"

#include <memory>
#include <vector>

class FilePathConvert;
class Workspace_V1;

/// A first-generation project (format version 12 or lower) read for its conversion: its
/// reports, documents and MS-Run sets. It is never written.
class Project_V1 : public NProjectBase
{
public:
    explicit Project_V1(Workspace_V1* workspace);
    ~Project_V1() override;

    /// The description cleared, the read time now, the sets named again and version 12.
    void Reset();
    /// Reads the file (root "Project"): description, "Reports", "Documents" and "Gels"; with a
    /// path mapper, every entry takes its mapped path. On failure the project is reset.
    bool Read(const NFilePath& path);

    /// Keeps a copy of mapper (null: none).
    void SetPathMapper(const FilePathConvert* mapper);
    [[nodiscard]] const FilePathConvert* GetPathMapper() const { return m_mapper.get(); }
    [[nodiscard]] Workspace_V1* GetWorkspace() const { return m_workspace; }
    [[nodiscard]] NSet& GetReports() { return m_reports; }
    [[nodiscard]] NSet& GetDocuments() { return m_documents; }
    [[nodiscard]] NGelSet& GetGels() { return m_gels; }
    [[nodiscard]] const NTime& GetReadTime() const { return m_readTime; }

private:
    bool ReadFile(const NFilePath& path);

    NSet m_reports;
    NSet m_documents;
    NGelSet m_gels;
    NTime m_readTime;
    std::unique_ptr<FilePathConvert> m_mapper;
    Workspace_V1* m_workspace; // not owned
};

/// The owner of first-generation projects during a conversion; never read from a file.
class Workspace_V1 : public ProjectDescription
{
public:
    Workspace_V1();
    ~Workspace_V1() override;

    /// The projects deleted.
    void Reset();
    Project_V1& AddProject(std::unique_ptr<Project_V1> project);
    [[nodiscard]] int GetProjectCount() const { return int(m_projects.size()); }

private:
    std::vector<std::unique_ptr<Project_V1>> m_projects;
};
