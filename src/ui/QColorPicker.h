#pragma once

#include "base/QColor.h"
#include "ui/QControl.h"

class QColorPickerPeer;

/// A button that shows a colour and lets the user pick another.
class QColorPicker : public QPushControl
{
public:
    using RuntimeClass = TRuntimeClass<QColorPicker, QPushControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    QColorPicker(QColorPickerPeer* peer, QControlsSupervisor* supervisor, int identifier);

    /// Clicks the button as the user would (the user picks a colour).
    void Click() override;

    /// Shows red, green and blue of color (its flag byte is ignored); not a user action.
    void SetColor(const QColor& color);
    /// The colour shown, with flag byte 0; black without a native window.
    [[nodiscard]] QColor GetColor() const;

private:
    [[nodiscard]] QColorPickerPeer* GetPickerPeer() const;
};
