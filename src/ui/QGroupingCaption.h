#pragma once

#include "ui/QStaticText.h"

/// A group box: a frame with a title around related controls.
class QGroupingCaption : public QStaticText
{
public:
    using RuntimeClass = TRuntimeClass<QGroupingCaption, QStaticText>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    QGroupingCaption(QStaticTextPeer* peer, QControlsSupervisor* supervisor, int identifier);
};
