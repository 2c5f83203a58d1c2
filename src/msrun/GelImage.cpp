#include "msrun/GelImage.h"

#include "msrun/MSDataAccess.h"

GelImage_big::GelImage_big() = default;

GelImage_big::~GelImage_big() = default;

const GelImageInfo& GelImage_big::SetDataAccess(std::unique_ptr<MSDataAccess> access)
{
    m_access = std::move(access);
    if (m_access)
    {
        m_info.width = m_access->GetWidth();
        m_info.height = m_access->GetHeight();
        m_info.maximum = m_access->GetMaximum();
        m_info.minimum = m_access->GetMinimum();
    }
    return m_info;
}
