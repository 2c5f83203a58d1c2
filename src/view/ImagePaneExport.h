#pragma once

/// What the image export needs of a view that shows an MS-Run image: the size of one of the
/// image's pixels. A TIFF export of such a view is a palette image with that resolution.
class ImagePaneExport
{
public:
    virtual ~ImagePaneExport() = default;

    /// Width and height of one image pixel in micrometres; false when the MS-Run has no image.
    [[nodiscard]] virtual bool GetImagePixelSize(float& width, float& height) const = 0;
};
