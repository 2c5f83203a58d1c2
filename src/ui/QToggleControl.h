#pragma once

#include "ui/QControl.h"

/// A check box. Abstract.
class QToggleControl : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QToggleControl, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The box is ticked.
    [[nodiscard]] virtual bool IsChecked() = 0;
    /// Ticks the box when checked is true; not a user action.
    virtual void SetChecked(bool checked) = 0;

protected:
    using QControl::QControl;
};
