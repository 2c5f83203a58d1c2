/*
 * Builds one list entry: a project already open and visible has its description copied from
 * memory, and m_needsConversion then stays false; for other paths the project file is read.
 */
#include "project/NProjectFile.h"

#include "project/NProject.h"
#include "project/NWorkspace.h"

NProjectFile::NProjectFile(const NFilePath& path)
{
    SetFile(path);
    NWorkspace* workspace = GetWorkspace();
    if (NProject* project = workspace != nullptr ? workspace->GetProjects().FindByPath(path) : nullptr;
        project != nullptr && workspace->IsVisible(project))
    {
        m_description.Assign(*project, true);
        return;
    }
    if (!ReadProjectInfo(path, m_description, m_needsConversion))
        m_description.SetName(NString());
}

NProjectFile::~NProjectFile() = default;
