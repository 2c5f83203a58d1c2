#pragma once

#include "ui/QStaticText.h"

class QCaptionPeer;
class QPixmap;

/// A static control of a window: a text, an icon, a bitmap or a frame.
class QCaption : public QStaticText
{
public:
    using RuntimeClass = TRuntimeClass<QCaption, QStaticText>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    QCaption(QCaptionPeer* peer, QControlsSupervisor* supervisor, int identifier);

    /// A bitmap caption shows the pixmap's bitmap and is repainted at once; a pixmap without a
    /// bitmap changes nothing.
    void ShowPixmap(const QPixmap& pixmap);
};
