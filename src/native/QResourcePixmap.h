#pragma once

#include "native/QPixmap.h"

class QResource;

/// A pixmap loaded from one of the program's bitmap resources.
class QResourcePixmap : public QPixmap
{
public:
    /// Loads the bitmap with the resource's identifier; its size becomes the bitmap's. With
    /// mapSystemColours the greys (128, 128, 128), (192, 192, 192) and (223, 223, 223) become
    /// the system's 3D shadow, face and light colours. False, and cleared, when there is no
    /// such bitmap or it cannot be decoded.
    [[nodiscard]] bool Load(const QResource& resource, bool mapSystemColours);
};
