/*
 * Keeps an image's size record in step with the data access it owns, and answers two questions
 * about a file on disk from its saved identifier and its header.
 */
#include "msrun/GelImage.h"

#include "msrun/GelID.h"
#include "msrun/GlobalID.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageFile.h"

GelImage_big::GelImage_big() = default;

GelImage_big::~GelImage_big() = default;

const GelImageInfo& GelImage_big::SetDataAccess(std::unique_ptr<MSDataAccess> access)
{
    m_access = std::move(access);
    // Without an access the record keeps the numbers of the previous one.
    if (m_access)
    {
        m_info.width = m_access->GetWidth();
        m_info.height = m_access->GetHeight();
        m_info.maximum = m_access->GetMaximum();
        m_info.minimum = m_access->GetMinimum();
    }
    return m_info;
}

std::int32_t ReadFileKind(const NFilePath& path)
{
    GlobalID identifier;
    std::int32_t kind = -1;
    return GelID().ReadStoredIdentifier(path, identifier, kind) ? kind : -1;
}

bool IsMSImageFile(const NFilePath& path)
{
    MSImageFile::Header header;
    return MSImageFile::IsMSImageFile(path, header);
}
