#pragma once

#include "base/NDynamicArray.h"
#include "base/QPoint.h"

#include <memory>

class QResource;
class wxDC;
class wxImageList;

/// A bitmap of an image list: its resource identifier and its index in the native list.
class QImage
{
public:
    QImage(int identifier, int index) : m_identifier(identifier), m_index(index) {}

    [[nodiscard]] int GetId() const { return m_identifier; }
    [[nodiscard]] int GetIndex() const { return m_index; }

private:
    int m_identifier;
    int m_index;
};

/// A native list of small images of one size, loaded from the bitmap resources; each resource
/// is loaded once and keeps its index. White pixels are transparent.
class QImageList
{
public:
    QImageList(int width, int height);
    ~QImageList();
    QImageList(const QImageList&) = delete;
    QImageList& operator=(const QImageList&) = delete;

    /// The index of the resource's bitmap, loaded and added on first use; -1 when there is no
    /// such bitmap or it cannot be added (nothing is recorded: a later call tries again).
    [[nodiscard]] int AddImage(const QResource& resource);
    /// The index recorded for the resource, or -1.
    [[nodiscard]] int FindBitmap(const QResource& resource) const;
    /// Draws the image at index with its top-left corner at point; false when dc is null or the
    /// index is not in the list.
    bool Draw(wxDC* dc, int index, const QPoint& point) const;

    /// The native list, for the controls that show its images.
    [[nodiscard]] wxImageList& GetNative() { return *m_list; }
    [[nodiscard]] int GetWidth() const { return m_width; }
    [[nodiscard]] int GetHeight() const { return m_height; }

private:
    std::unique_ptr<wxImageList> m_list;
    NDynamicArray<QImage*> m_bitmaps; // owned, in the order of adding
    int m_width;
    int m_height;
};
