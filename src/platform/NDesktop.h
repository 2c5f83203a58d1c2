#pragma once

#include "base/QColor.h"
#include "base/QRect.h"

#include <vector>

class NBaseString;
class NString;

/// What the desktop shows and tells outside the program's windows: the plain alert box, the beep,
/// the work area and the visual theme. The native layer installs its own; without one a headless
/// desktop answers (alerts go to the standard error stream).
class NDesktop
{
public:
    NDesktop() = default;
    NDesktop(const NDesktop&) = delete;
    NDesktop& operator=(const NDesktop&) = delete;
    virtual ~NDesktop() = default;

    /// A box without owner titled "Critical Alert": the text, a warning icon and one OK button.
    virtual void ShowCriticalAlert(const NBaseString& text) = 0;
    /// The standard simple beep.
    virtual void Beep() = 0;
    /// The screen without the panels, right and bottom inclusive.
    virtual QRect GetWorkArea() = 0;
    /// The work area of every monitor; by default the one work area.
    [[nodiscard]] virtual std::vector<QRect> GetWorkAreas();
    /// The colour scheme's name of the visual theme in use; false when no theme is active.
    virtual bool GetThemeColorName(NString& out) = 0;
    /// The colours of push buttons: face, highlight (lit edge) and shadow. Without a toolkit, a
    /// light grey face with white highlight and mid-grey shadow.
    virtual void GetButtonColors(QColor& face, QColor& highlight, QColor& shadow);

    /// The installed desktop, else the headless one.
    [[nodiscard]] static NDesktop& Get();
    /// Installs desktop (null returns to the headless one) and answers the one it replaces (null
    /// for the headless one); not owned.
    static NDesktop* Install(NDesktop* desktop);
};
