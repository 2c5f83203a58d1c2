#include "project/NFileDetails.h"

#include "base/NFile.h"

void NFileDetails::SetFile(const NFilePath& path)
{
    m_path = path;
    Refresh();
}

void NFileDetails::Refresh()
{
    // Both give the null time (1970-01-01 UTC) when the file cannot be read.
    m_path.GetLastWriteTime(m_lastWrite);
    m_path.GetCreationTime(m_creation);
    m_size = NFile::GetSize(m_path);
}
