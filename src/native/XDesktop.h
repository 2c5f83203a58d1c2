#pragma once

#include "platform/NDesktop.h"

/// The desktop as wx shows it: alerts on the standard error stream and in a box that is safe to
/// show in any state of the program, the display's bell and work area. No visual-style colour
/// scheme exists here, so no theme is reported.
class XDesktop : public NDesktop
{
public:
    void ShowCriticalAlert(const NBaseString& text) override;
    void Beep() override;
    QRect GetWorkArea() override;
    /// The client area of every display, in the toolkit's order.
    std::vector<QRect> GetWorkAreas() override;
    bool GetThemeColorName(NString& out) override;
    /// The toolkit's button face, highlight and shadow colours.
    void GetButtonColors(QColor& face, QColor& highlight, QColor& shadow) override;
};
