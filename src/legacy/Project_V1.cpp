/*
 * Loads a first-generation project from XML into memory. Read delegates to ReadFile, which resets
 * the project, fills the description and the three sets, then maps entry paths. Read then stamps
 * the project with the file's write time, or clears what a failed attempt left. The workspace only
 * owns the projects handed to it.
 */
#include "legacy/Project_V1.h"

#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "project/FilePathConvert.h"

namespace
{

constexpr std::int32_t kFirstGenerationVersion = 12;

} // namespace

Project_V1::Project_V1(Workspace_V1* workspace)
    : m_reports(NStr("Reports"), NSet::kReports), m_documents(NStr("Documents"), NSet::kDocuments),
      m_gels(NStr("Gels")), m_workspace(workspace)
{
    Reset();
}

Project_V1::~Project_V1() = default;

void Project_V1::Reset()
{
    Clear();
    m_readTime.SetNow();
    m_reports.Clear();
    m_documents.Clear();
    m_gels.Clear();
    m_reports.SetName(NStr("Reports"));
    m_gels.SetName(NStr("Gels"));
    m_documents.SetName(NStr("Documents"));
    SetVersion(kFirstGenerationVersion);
}

void Project_V1::SetPathMapper(const FilePathConvert* mapper)
{
    // The clone is independent of the caller's mapper and survives Reset. Set it before Read,
    // because paths are mapped only there.
    m_mapper = mapper == nullptr ? nullptr : mapper->Clone();
}

bool Project_V1::Read(const NFilePath& path)
{
    const bool read = ReadFile(path);
    if (read)
        path.GetLastWriteTime(m_readTime);
    else
        Reset();
    return read;
}

bool Project_V1::ReadFile(const NFilePath& path)
{
    NInputXML reader;
    if (!reader.Open(path, NTagName(NStr("Project")), true, false))
        return false;
    SetPath(path);
    Reset();
    // The first part that fails ends the read.
    if (!ProjectDescription::Read(reader) ||
        !ReadSetElement(NTagName(NStr("Reports")), reader, m_reports) ||
        !ReadSetElement(NTagName(NStr("Documents")), reader, m_documents) ||
        !ReadSetElement(NTagName(NStr("Gels")), reader, m_gels))
        return false;
    if (m_mapper)
    {
        m_reports.Relocate(*m_mapper);
        m_documents.Relocate(*m_mapper);
        m_gels.Relocate(*m_mapper);
    }
    return true;
}

Workspace_V1::Workspace_V1() = default;

Workspace_V1::~Workspace_V1() = default;

void Workspace_V1::Reset()
{
    m_projects.clear();
}

Project_V1& Workspace_V1::AddProject(std::unique_ptr<Project_V1> project)
{
    // Must not be null, since the return dereferences it. The reference survives vector growth, as
    // only the owning pointers move.
    m_projects.push_back(std::move(project));
    return *m_projects.back();
}
