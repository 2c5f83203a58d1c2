#pragma once

#include "project/NFileDetails.h"
#include "project/ProjectDescription.h"

/// One project file of a project list: its details and its description, the open project's own
/// when the workspace shows that project, else the one read from the file.
class NProjectFile : public NFileDetails
{
public:
    /// A file whose description does not read gets an empty name.
    explicit NProjectFile(const NFilePath& path);
    virtual ~NProjectFile();

    [[nodiscard]] ProjectDescription& GetDescription() { return m_description; }
    [[nodiscard]] const ProjectDescription& GetDescription() const { return m_description; }
    /// The path the list's caller gives for the file (an archive's entry name, say).
    [[nodiscard]] const NFilePath& GetStoredPath() const { return m_storedPath; }
    void SetStoredPath(const NFilePath& path) { m_storedPath = path; }
    /// The file's version is neither 17 nor 18.
    [[nodiscard]] bool NeedsConversion() const { return m_needsConversion; }

private:
    ProjectDescription m_description;
    NFilePath m_storedPath;
    bool m_needsConversion = false;
};
