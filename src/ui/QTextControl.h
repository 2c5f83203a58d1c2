#pragma once

#include "base/NRuntimeInfo.h"

class NBaseString;
class NString;
class QControl;

/// What every control with a text offers: edit fields, captions, push, radio and toggle
/// controls. Text set from code is not a user action.
class QTextControl
{
public:
    using RuntimeClass = TRuntimeClass<QTextControl>;
    static const NRuntimeInfo s_runtimeInfo;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    QTextControl() = default;
    QTextControl(const QTextControl&) = delete;
    QTextControl& operator=(const QTextControl&) = delete;
    virtual ~QTextControl() = default;

    virtual void GetText(NString& out) = 0;
    virtual void SetText(const NBaseString& text) = 0;

    /// The control this text belongs to; checked.
    [[nodiscard]] QControl* AsControl();
};
