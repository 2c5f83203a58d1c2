/*
 * Keeps the state common to an MS-Run: identities, record, properties, contrast and an image that
 * may be absent, which is why the image queries check the holder first.
 */
#include "msrun/_BaseGel.h"

#include "msrun/FileIDManager.h"
#include "msrun/GelInfo.h"
#include "numeric/MappingImageToPixmap.h"

#include <utility>

// m_properties is initialised from m_ownProperties, so that member must stay declared before it.
_BaseGel::_BaseGel(const GelID& id, std::int32_t kind)
    : m_id(id), m_info(std::make_unique<GelInfo>()), m_baseId(id), m_kind(kind),
      m_ownProperties(std::make_unique<NGelProperties>()), m_properties(m_ownProperties.get()),
      m_contrast(std::make_unique<MappingImageToPixmap>())
{
    GetFileIDManager().SetKind(id.GetEntry(), kind);
}

_BaseGel::~_BaseGel() = default;

const GelImageInfo* _BaseGel::GetImageSize() const
{
    return m_image ? &m_image->GetInfo() : nullptr;
}

std::int32_t _BaseGel::GetDataVersion() const
{
    return m_info->dataVersion;
}

void _BaseGel::ResetContrastMapping()
{
    if (!m_image)
        return;
    const GelImageInfo& info = m_image->GetInfo();
    m_contrast->Assign(MappingImageToPixmap(info.minimum, info.maximum));
}

std::unique_ptr<GelImage_big> _BaseGel::ReplaceImageHolder(std::unique_ptr<GelImage_big> image)
{
    // After the swap the parameter holds the previous image, and its ownership passes to the
    // caller.
    std::swap(m_image, image);
    return image;
}
