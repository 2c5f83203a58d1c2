#pragma once

#include "ui/QControl.h"
#include "ui/QTextControl.h"

class QStaticTextPeer;

/// What captions and group boxes share: a text the window sets and reads. Abstract.
class QStaticText : public QControl, public QTextControl
{
public:
    using RuntimeClass = TRuntimeClass<QStaticText, QControl, QTextControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    ~QStaticText() override = 0;

    void GetText(NString& out) override;
    void SetText(const NBaseString& text) override;
    /// SetText, then the native window is repainted at once.
    void SetTextAndRefresh(const NBaseString& text);

protected:
    QStaticText(QStaticTextPeer* peer, QControlsSupervisor* supervisor, int identifier);

    [[nodiscard]] QStaticTextPeer* GetStaticTextPeer() const;
};
