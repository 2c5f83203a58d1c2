/*
 * Lets the user type a plot's interval and its intensity scale. Each constructor copies the plot
 * window's current values into the controls, and the window changes only when Apply copies them
 * back. Controls are found by their number in the dialog resource, and one that is not found is
 * skipped.
 */
#include "plots1d/Data1dPlotDialogs.h"

#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "msrun/ImageAxes.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dPlotReport.h"
#include "ui/QApplication.h"
#include "ui/QEditField.h"
#include "ui/QRadioControl.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"
#include "ui/QToggleControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr int kIntervalResource = 3900;
constexpr int kScaleResource = 10156;
constexpr int kEnable = 2;
constexpr int kDisable = 3;

NString Number(double value)
{
    return NString(NNumberStr(value, 6, 3));
}

// Reads as far as the text is a number: "12.5 min" gives 12.5. A missing field, an empty text,
// plain words, "inf" and "nan" all give 0.
double ReadNumber(const QBaseWindow& window, int identifier)
{
    QEditField* field = window.GetEditField(identifier);
    if (field == nullptr)
        return 0.0;
    NString text;
    field->GetText(text);
    const double number = std::strtod(text.GetText(), nullptr);
    return std::isfinite(number) ? number : 0.0;
}

void SetLabel(QBaseWindow& window, int identifier, const char* text)
{
    if (QStaticText* label = window.GetStaticText(identifier))
        label->SetText(NStr(text));
}

void SetField(QBaseWindow& window, int identifier, double value)
{
    if (QEditField* field = window.GetEditField(identifier))
        field->SetText(Number(value));
}
} // namespace

EditIntervalDlg::EditIntervalDlg(Data1dPlotReport& window)
    : QDialog(QWindowResource(kIntervalResource), &window, QApplication::Get(), false, nullptr),
      m_window(window)
{
    SetTitle(NStr("Set Interval"));
    double low = 0;
    double high = 0;
    // The two variables hold the whole range for the sentence and are reused below for the current
    // interval.
    window.GetFullRange(low, high);
    const Data1dManager* curves = window.GetCurves();
    NString text(NStr("Set "));
    text.Append(GetAxisUnitName(curves != nullptr ? curves->GetAbscissaUnit() : 0),
                NStr(" interval between "), Number(low), NStr(" and "), Number(high), NStr("."));
    if (QStaticText* label = GetStaticText(1001))
        label->SetText(text);
    SetLabel(*this, 1200, "Min");
    SetLabel(*this, 1201, "Max");
    window.GetInterval(low, high);
    SetField(*this, 1300, low);
    SetField(*this, 1301, high);
}

void EditIntervalDlg::Apply()
{
    const double a = ReadNumber(*this, 1300);
    const double b = ReadNumber(*this, 1301);
    // Typing 8 as Min and 3 as Max gives the interval 3 to 8.
    m_window.SetInterval(std::min(a, b), std::max(a, b));
}

EditIntensityScaleDlg::EditIntensityScaleDlg(Data1dPlotReport& window)
    : QDialog(QWindowResource(kScaleResource), &window, QApplication::Get(), false, nullptr),
      m_window(window)
{
    SetTitle(NStr("Intensity Scale"));
    SetLabel(*this, 1200, "Min");
    SetLabel(*this, 1201, "Max");
    for (int id : {1600, 1601})
        if (QRadioControl* radio = GetRadioControl(id))
            radio->SetActionCallback(&OnRadio);
    if (QToggleControl* same = GetToggleControl(1602))
        same->SetChecked(window.sameScale);
    SetField(*this, 1300, std::min(window.fixedLow, window.fixedHigh));
    SetField(*this, 1301, std::max(window.fixedLow, window.fixedHigh));
    // Comes last: it checks the right radio button and enables or disables the controls filled
    // above.
    SetFixed(window.fixedScale);
}

// Called by the constructor and on each radio click; the choice stays in m_fixed, and the window
// learns of it in Apply.
void EditIntensityScaleDlg::SetFixed(bool fixed)
{
    m_fixed = fixed;
    if (QRadioControl* radio = GetRadioControl(fixed ? 1601 : 1600))
        radio->Check(false);
    for (int id : {1202, 1602})
        if (QControl* control = FindControl(id))
            control->SetState(fixed ? kDisable : kEnable);
    for (int id : {1203, 1200, 1201, 1300, 1301})
        if (QControl* control = FindControl(id))
            control->SetState(fixed ? kEnable : kDisable);
}

void EditIntensityScaleDlg::Apply()
{
    m_window.fixedScale = m_fixed;
    // Read even while a fixed scale disables the check box, so its setting is kept for a later
    // dynamic scale.
    if (QToggleControl* same = GetToggleControl(1602))
        m_window.sameScale = same->IsChecked();
    // The bounds are stored whichever scale is chosen, in the order typed; the constructor sorts
    // them when it shows them.
    m_window.fixedLow = ReadNumber(*this, 1300);
    m_window.fixedHigh = ReadNumber(*this, 1301);
}

// A static callback has no dialog of its own, so it is recovered from the supervisor; the cast
// gives null for any other kind, and the click is then ignored.
void EditIntensityScaleDlg::OnRadio(QControlsSupervisor* supervisor, QControl* control)
{
    if (auto* dialog = dynamic_cast<EditIntensityScaleDlg*>(supervisor))
        dialog->SetFixed(control->GetIdentifier() == 1601);
}
