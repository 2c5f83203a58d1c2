#pragma once

#include "ui/QControl.h"

/// A rich-edit field. It has no operations of its own: its users work on the native rich-edit
/// control of its peer. User-interface thread only.
class QRichEditCtrl : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QRichEditCtrl, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    QRichEditCtrl(QControlPeer* peer, QControlsSupervisor* supervisor, int identifier);
};
