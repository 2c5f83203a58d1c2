/*
 * Turns a dialog template into live controls. The template's font gives the base units, the base
 * units turn dialog units into pixels, and BindControls walks the templates in order, handing each
 * to BindControl, which picks the native class. The radio group in the context carries over from
 * one control to the next, and the supervisor is the current one just for the length of the walk.
 * The fixed base units and the compact style are state of the whole process, so they affect later
 * dialogs too.
 */
#include "native/XResourceBinding.h"

#include "base/NString.h"
#include "base/ReportAssertion.h"
#include "native/XBindContext.h"
#include "native/XCaption.h"
#include "native/XColorPicker.h"
#include "native/XEditField.h"
#include "native/XGroupingCaption.h"
#include "native/XPopUpList.h"
#include "native/XProgressCtrl.h"
#include "native/XPushText.h"
#include "native/XRadioText.h"
#include "native/XRichEditCtrl.h"
#include "native/XScrollList.h"
#include "native/XSlider.h"
#include "native/XTextEdit.h"
#include "native/XToggleText.h"
#include "native/XToolkitFunction.h"
#include "native/XTrackBar.h"
#include "native/XTreeCtrl.h"
#include "resources/ResourceRegistry.h"
#include "ui/QControl.h"
#include "ui/QControlsSupervisor.h"

#include <wx/dcscreen.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <cstring>
#include <string>

namespace
{
/// The source named by the binding's own assertions.
constexpr const char* kBindingSource = "Vexo/QSources/XWindow";

XResourceBinding::BaseUnits s_fixedUnits; // {0, 0}: measure

// The line comes in as an argument because __LINE__ written in here would name this function and
// not the place that failed.
[[noreturn]] void RaiseBindingAssertion(const char* message, int line)
{
    ReportAssertion(message, kBindingSource, __DATE__, line);
}

// Compares just the 11 letters of the word, so a text that goes on after it matches too. A null
// text does not match.
bool IsColorPickerText(const char* text)
{
    return text != nullptr && std::strncmp(text, "ColorPicker", 11) == 0;
}

// What the compact style changes: GTK's themes give buttons, entries and combo boxes minimum
// heights of some 30 px, while controls laid out in dialog units are 18 to 23 px high.
constexpr const char* kCompactCss =
    "button, entry, combobox, combobox button, combobox entry, spinbutton, spinbutton entry, "
    "spinbutton button {"
    " min-height: 0; padding-top: 1px; padding-bottom: 1px; }\n"
    "button { padding-left: 6px; padding-right: 6px; }\n"
    "entry { padding-left: 4px; padding-right: 4px; }\n"
    // wx gives every button at least the height of a button box's child, 27 px by default.
    "buttonbox { -GtkButtonBox-child-min-height: 0; }\n"
    "checkbutton, radiobutton { min-height: 0; padding-top: 0; padding-bottom: 0; }\n"
    // Along the track the padding stays: it keeps room for half the knob at either end.
    "scale { min-height: 0; min-width: 0; }\n"
    "scale.horizontal { padding-top: 0; padding-bottom: 0; }\n"
    "scale.vertical { padding-left: 0; padding-right: 0; }\n"
    "scale trough { margin: 0; }\n"
    "scale slider { min-height: 12px; min-width: 12px; margin: 0; }\n";

/// GTK's functions, reached through the toolkit that wx has loaded already; no GTK headers or
/// link of our own are needed.
void InstallCss(const char* css)
{
    using NewProvider = void* (*)();
    using LoadData = int (*)(void* provider, const char* data, long length, void** error);
    using DefaultScreen = void* (*)();
    using AddProvider = void (*)(void* screen, void* provider, unsigned priority);
    using Unref = void (*)(void* object);
    using FreeError = void (*)(void* error);
    // All six functions are looked up before the first is called, so a toolkit that lacks one is
    // left untouched and no half-made provider remains.
    auto newProvider = ToolkitFunction<NewProvider>("gtk_css_provider_new");
    auto loadData = ToolkitFunction<LoadData>("gtk_css_provider_load_from_data");
    auto defaultScreen = ToolkitFunction<DefaultScreen>("gdk_screen_get_default");
    auto addProvider = ToolkitFunction<AddProvider>("gtk_style_context_add_provider_for_screen");
    auto unref = ToolkitFunction<Unref>("g_object_unref");
    auto freeError = ToolkitFunction<FreeError>("g_error_free");
    if (newProvider == nullptr || loadData == nullptr || defaultScreen == nullptr ||
        addProvider == nullptr || unref == nullptr || freeError == nullptr)
        return; // not GTK 3: the toolkit's own sizes stay
    void* screen = defaultScreen();
    if (screen == nullptr)
        return;
    void* provider = newProvider();
    if (provider == nullptr)
        return;
    void* error = nullptr;
    // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION: above the theme, below the user's own settings.
    constexpr unsigned kApplicationPriority = 600;
    // The length -1 tells GTK that the text ends at its null character. The provider joins the
    // screen only if the whole text was parsed.
    if (loadData(provider, css, -1, &error) != 0)
        addProvider(screen, provider, kApplicationPriority);
    // A failed parse leaves the theme as it is.
    if (error != nullptr)
        freeError(error);
    unref(provider); // the screen keeps its own reference
}
} // namespace

const DialogTemplate& XResourceBinding::FindTemplate(int identifier)
{
    const DialogTemplate* dialog = ResourceRegistry::Dialog(identifier);
    if (dialog == nullptr)
    {
        const std::string message = "No dialog resource " + std::to_string(identifier);
        ReportAssertion(message.c_str(), "native/XResourceBinding.cpp", __DATE__, __LINE__);
    }
    return *dialog;
}

wxFont XResourceBinding::GetTemplateFont(const DialogTemplate& dialog)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // A point size of 0 or less keeps the size of the system font.
    if (dialog.fontPoints > 0)
        font.SetPointSize(dialog.fontPoints);
    return font;
}

XResourceBinding::BaseUnits XResourceBinding::GetBaseUnits(const DialogTemplate& dialog)
{
    // Both units must be positive to count as fixed; {6, 0} is measured like {0, 0}.
    if (s_fixedUnits.x > 0 && s_fixedUnits.y > 0)
        return s_fixedUnits;
    wxScreenDC dc;
    dc.SetFont(GetTemplateFont(dialog));
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &width, &height);
    // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it. A width
    // of 338 is 6.5 on average: 338 / 26 = 13, and (13 + 1) / 2 = 7.
    BaseUnits units;
    // The average over 52 letters, rounded.
    units.x = (width / 26 + 1) / 2;
    units.y = dc.GetCharHeight();
    // A screen that gives no usable measure falls back to 6 by 13, so no template shrinks to
    // nothing because of its units.
    if (units.x <= 0 || units.y <= 0)
        units = BaseUnits{6, 13};
    return units;
}

XResourceBinding::BaseUnits XResourceBinding::SetFixedBaseUnits(const BaseUnits& units)
{
    const BaseUnits previous = s_fixedUnits;
    s_fixedUnits = units;
    return previous;
}

wxSize XResourceBinding::GetClientSize(const DialogTemplate& dialog, const BaseUnits& units)
{
    // A horizontal dialog unit is a quarter of x and a vertical one an eighth of y. Multiplying
    // first keeps the fraction until the end: with units {6, 13}, 186 by 95 becomes 1116 / 4 = 279
    // by 1235 / 8 = 154 pixels.
    return wxSize(dialog.cx * units.x / 4, dialog.cy * units.y / 8);
}

void XResourceBinding::BindControls(XBindContext& context, const DialogTemplate& dialog,
                                    std::vector<BoundControl>& bound)
{
    QControlsSupervisor::SetCurrent(context.supervisor);
    try
    {
        // Cleared before the first control, so a group left in the context by an earlier dialog
        // cannot take in this one's radio buttons.
        context.radioGroup = nullptr;
        for (const ControlTemplate& control : dialog.controls)
        {
            if ((control.flags & ControlFlag::kGroup) != 0)
                context.radioGroup = nullptr;
            // The count is taken before the control is made, because comparing it afterwards is
            // how a new child window is noticed. A control that adds no child to the parent gets
            // no entry in bound.
            const std::size_t before = context.parent->GetChildren().GetCount();
            QControl* made = BindControl(context, control);
            const wxWindowList& children = context.parent->GetChildren();
            // The last window the control made is its own; helpers (a radio's hidden partner)
            // come before it.
            if (children.GetCount() > before)
                bound.push_back(BoundControl{control.id, children.GetLast()->GetData()});
            if (made == nullptr)
                continue;
            // The order matters for a control with both flags: state 1 is set first, then state 3.
            if ((control.flags & ControlFlag::kHidden) != 0)
                made->SetState(1);
            if ((control.flags & ControlFlag::kDisabled) != 0)
                made->SetState(3);
        }
    }
    catch (...)
    {
        // The supervisor must not stay current once binding has failed. Controls made before the
        // failure are not undone here, their entries stay in bound, and EndControlBinding is not
        // called.
        QControlsSupervisor::SetCurrent(nullptr);
        throw;
    }
    QControlsSupervisor::EndControlBinding();
}

QControl* XResourceBinding::BindControl(XBindContext& context, const ControlTemplate& control)
{
    switch (control.controlClass)
    {
    case ControlClass::Button:
        // The button style is in the low four bits and the higher bits are ignored: a kind of 0x19
        // gives 9, a radio button.
        switch (control.kind & 0x0F)
        {
        case 0:
        case 1:
            if (IsColorPickerText(control.text))
                return XColorPicker::Bind(context, control);
            return XPushText::Bind(context, control);
        case 2:
        case 3:
            return XToggleText::Bind(context, control);
        case 4:
        case 9:
            return XRadioText::Bind(context, control);
        case 7:
            return XGroupingCaption::Bind(context, control);
        default:
            RaiseBindingAssertion("Unvalid button style", __LINE__);
        }
    case ControlClass::ListBox:
        return XScrollList::Bind(context, control);
    case ControlClass::Static:
        // Icons, black frames and bitmaps read no anchors: the caption class tells them apart.
        return XCaption::Bind(context, control);
    case ControlClass::ScrollBar:
        return XSlider::Bind(context, control);
    case ControlClass::ComboBox:
        return XPopUpList::Bind(context, control);
    case ControlClass::Edit:
        // The low four bits must be exactly 4 for the text edit: 0x14 makes one, while 5 makes an
        // edit field.
        if ((control.kind & 0x0F) == 4)
            return XTextEdit::Bind(context, control);
        return XEditField::Bind(context, control);
    case ControlClass::Tree:
        return XTreeCtrl::Bind(context, control);
    case ControlClass::Progress:
        return XProgressCtrl::Bind(context, control);
    case ControlClass::TrackBar:
        return XTrackBar::Bind(context, control);
    case ControlClass::RichEdit:
        return XRichEditCtrl::Bind(context, control);
    }
    RaiseBindingAssertion("Unknown control type", __LINE__);
}

void XResourceBinding::InstallCompactStyle()
{
    // Adding the style again would stack a second provider on the screen. The flag is set before
    // the attempt, so the attempt is made once whether or not GTK takes the style.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    InstallCss(kCompactCss);
}
