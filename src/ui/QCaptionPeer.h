#pragma once

#include "ui/QStaticTextPeer.h"

class QPixmap;

/// The native side of a caption: a static text, icon, bitmap or frame.
class QCaptionPeer : public QStaticTextPeer
{
public:
    /// A bitmap caption shows the pixmap's bitmap instead of its former image and is repainted
    /// at once; a pixmap without a bitmap, or a caption of another style, changes nothing.
    virtual void ShowPixmap(const QPixmap& pixmap) = 0;
};
