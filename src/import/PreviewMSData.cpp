/*
 * Gives a probe its path and a fresh, zeroed information record.
 */
#include "import/PreviewMSData.h"

void PreviewMSData::Init(const NFilePath& path)
{
    m_path = path;
    m_info = std::make_unique<InfoParam>();
}
