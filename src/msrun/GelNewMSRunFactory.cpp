/*
 * Builds a new MS-Run over a freshly written image and saves it, then points its image holder at
 * the file's new path once that file has been renamed. Create must come before Placed, which works
 * on the MS-Run left in m_gel.
 */
#include "msrun/GelNewMSRunFactory.h"

#include "base/NException.h"
#include "msrun/GelImage.h"
#include "numeric/MappingImageToPixmap.h"

GelNewMSRunFactory::GelNewMSRunFactory(std::unique_ptr<MSImageAxes> axes, bool rowValueTable)
    : m_axes(std::move(axes)), m_rowValueTable(rowValueTable)
{
}

bool GelNewMSRunFactory::Create(const NFilePath& path, NewMSRunImage image, int partMask)
{
    CreateGelForNewFile(path, m_gel);
    Gel& gel = *m_gel;
    if (image.scaled)
        gel.SetIntensityScale(image.factor, image.offset);
    auto holder = std::make_unique<GelImage_big>();
    (void)holder->SetDataAccess(std::move(image.access));
    const MappingImageToPixmap mapping(image.mappingLow, image.mappingHigh);
    gel.SetImage(std::move(holder), &mapping);
    // Moving the axes out makes HasAxes answer false from here on, so the factory passes them to
    // one MS-Run only.
    if (m_axes)
        gel.SetAxes(std::move(m_axes));
    gel.SetSelectionBox(gel.GetImageRect());
    return gel.SaveNew(partMask, image.file);
}

bool GelNewMSRunFactory::Placed(const NFilePath& path)
{
    try
    {
        if (!m_gel->MoveImageTo(path))
            return false;
    }
    catch (const NIOException&)
    {
        return false;
    }
    m_gel->RefreshFileTime();
    return true;
}
