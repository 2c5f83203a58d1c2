/*
 * Keeps small bitmaps in a native image list and remembers which resource has which index.
 * AddImage looks in the records first and loads only what is not found; Draw works by index alone.
 */
#include "native/QImageList.h"

#include "native/QResourcePixmap.h"
#include "native/XWxBitmap.h"
#include "ui/QResource.h"

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/imaglist.h>

QImageList::QImageList(int width, int height)
    : m_list(std::make_unique<wxImageList>(width, height, true, 32)), m_bitmaps(2),
      m_width(width), m_height(height)
{
}

QImageList::~QImageList()
{
    // The array holds plain pointers, so the records made in AddImage are deleted here.
    for (QImage* image : m_bitmaps)
        delete image;
}

int QImageList::AddImage(const QResource& resource)
{
    const int found = FindBitmap(resource);
    if (found >= 0)
        return found;
    QResourcePixmap pixmap;
    if (!pixmap.Load(resource, false))
        return -1;
    const wxBitmap bitmap = ToWxBitmap(pixmap);
    if (!bitmap.IsOk())
        return -1;
    // White becomes the mask colour, which the transparent drawing in Draw relies on.
    const int index = m_list->Add(bitmap, *wxWHITE);
    // Recorded only once the native list has accepted the bitmap, so FindBitmap never returns a
    // failed index.
    if (index >= 0)
        (void)m_bitmaps.Add(new QImage(resource.GetIdentifier(), index));
    return index;
}

int QImageList::FindBitmap(const QResource& resource) const
{
    for (const QImage* image : m_bitmaps)
        if (image->GetId() == resource.GetIdentifier())
            return image->GetIndex();
    return -1;
}

bool QImageList::Draw(wxDC* dc, int index, const QPoint& point) const
{
    if (dc == nullptr || index < 0 || index >= m_list->GetImageCount())
        return false;
    return m_list->Draw(index, *dc, point.x, point.y, wxIMAGELIST_DRAW_TRANSPARENT);
}
