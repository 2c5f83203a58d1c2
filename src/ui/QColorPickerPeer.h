#pragma once

#include "base/QColor.h"
#include "ui/QControlPeer.h"

/// The native side of a colour picker button.
class QColorPickerPeer : public QControlPeer
{
public:
    /// Red, green and blue of the colour shown; the flag byte is 0.
    [[nodiscard]] virtual QColor GetColor() = 0;
    /// Shows red, green and blue of color; not a user action.
    virtual void SetColor(const QColor& color) = 0;
    /// Clicks the button as the user would: the user picks a colour and the control hears of a
    /// change as of a real one.
    virtual void Press() = 0;
};
