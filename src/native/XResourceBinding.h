#pragma once

#include "resources/DialogTemplate.h"

#include <wx/font.h>
#include <wx/gdicmn.h>

#include <vector>

class QBaseWindow;
class QControl;
struct XBindContext;
class wxWindow;

/// Builds the controls of a window's client panel from its dialog resource in one pass: each
/// control template becomes its wx control and Q control (the native control class's Bind), in
/// template order, which is also the tab order. User-interface thread only.
class XResourceBinding
{
public:
    /// Dialog base units in pixels.
    struct BaseUnits
    {
        int x = 0;
        int y = 0;
    };

    /// A control made by the binding: its resource identifier and the wx window it created.
    struct BoundControl
    {
        int identifier;
        wxWindow* window; // the panel's child; not owned
    };

    /// The dialog resource with that identifier; a missing one raises the assertion (resources
    /// are compiled in, so a missing one is a wrong call).
    [[nodiscard]] static const DialogTemplate& FindTemplate(int identifier);

    /// The font of the dialog's controls: the toolkit's user-interface font at the template's
    /// point size.
    [[nodiscard]] static wxFont GetTemplateFont(const DialogTemplate& dialog);
    /// The fixed base units when set, else measured in the template font: x is the average
    /// width of "A".."Z""a".."z", y the font's height.
    [[nodiscard]] static BaseUnits GetBaseUnits(const DialogTemplate& dialog);
    /// Fixed base units for every later binding ({0, 0}: measure again); answers the ones it
    /// replaces. Geometry tests set them.
    static BaseUnits SetFixedBaseUnits(const BaseUnits& units);
    /// The template's client size in pixels.
    [[nodiscard]] static wxSize GetClientSize(const DialogTemplate& dialog, const BaseUnits& units);

    /// Binds every control of dialog into context.parent for context.window, whose supervisor
    /// becomes the current one: a control that starts a group ends the current radio group;
    /// hidden and disabled controls start so. Then every control is told that binding is
    /// complete and there is no current supervisor. The wx window made for each control (the
    /// last one its class made) is appended to bound.
    static void BindControls(XBindContext& context, const DialogTemplate& dialog,
                             std::vector<BoundControl>& bound);
    /// Binds one control by its class and kind; a class or button style outside the binding
    /// table raises the assertion.
    static QControl* BindControl(XBindContext& context, const ControlTemplate& control);

    /// Makes buttons, entries, combo boxes and spin buttons of the toolkit's theme as compact
    /// as controls laid out in dialog units need; once per process, before the first binding.
    static void InstallCompactStyle();
};
