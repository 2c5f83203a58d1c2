/*
 * Lets the user pick one coordinate or an interval along one axis of an MS-Run, with a merge
 * function. CoordChooser does the arithmetic: each change of unit goes through a pixel, the common
 * currency of axis values, pixels and scan numbers. ChooseCoordDlg keeps the bounds only as text
 * in its two edit fields, always to be read in m_unit, so reading, converting, changing m_unit and
 * writing back must happen in that order. Control callbacks feed the setters, and OK snaps the
 * fields and stores the choice in a record per plot kind, from which the next dialog starts.
 */
#include "plots1d/ChooseCoordDlg.h"

#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/MSImageAxes.h"
#include "ui/QApplication.h"
#include "ui/QEditField.h"
#include "ui/QPopUpList.h"
#include "ui/QRadioControl.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// These identifiers have to match the dialog resource: a control that is not found is skipped
// without a message.
constexpr int kValueRadio = 1600;
constexpr int kIntervalRadio = 1601;
constexpr int kUnitLabel = 1200;
constexpr int kMinLabel = 1201;
constexpr int kMaxLabel = 1202;
constexpr int kFunctionLabel = 1203;
constexpr int kUnitList = 1350;
constexpr int kFunctionList = 1351;
constexpr int kMinField = 1300;
constexpr int kMaxField = 1301;

// State codes that SetInterval gives to the controls needed only for an interval.
constexpr int kHide = 1;
constexpr int kEnableAndShow = 4;

// The clamp keeps the result inside the range of int (about 2.147e9), so a huge typed number such
// as 1e30 becomes 2000000000 instead of overflowing. Halves round away from zero: 2.5 gives 3.
int Round(double number)
{
    return int(std::lround(std::clamp(number, -2.0e9, 2.0e9)));
}
} // namespace

// CoordChooser

int CoordChooser::GetLastPixel() const
{
    // The rectangle's right and bottom are inclusive, so they are the last pixel themselves. The
    // floor of 0 keeps the range 0 to last valid for std::clamp in Normalise, even with an empty
    // image.
    const QRect image = m_run.GetImageRect();
    return std::max(m_alongX ? image.right : image.bottom, 0);
}

double CoordChooser::PixelToValue(int pixel) const
{
    double values[2];
    m_run.PixelToValue(m_alongX ? QPoint(pixel, 0) : QPoint(0, pixel), values);
    return values[m_alongX ? 0 : 1];
}

int CoordChooser::PixelToSpectrum(int pixel) const
{
    const MSImageAxes* axes = m_run.GetAxes();
    // Without axes, or for a row that has no scan, the pixel number itself serves as the
    // identifier.
    const int scan = axes != nullptr ? axes->GetRowScan(pixel) : kNoPixel;
    return scan != kNoPixel ? scan : pixel;
}

// The result can lie outside the image only for kPixelUnit, where the number is merely rounded;
// callers that need a pixel of the image go through Normalise. Any unit other than pixel and
// spectrum is taken as an axis value.
int CoordChooser::ToPixel(double number, int unit) const
{
    switch (unit)
    {
    case kPixelUnit:
        return Round(number);
    case kSpectrumUnit:
    {
        const MSImageAxes* axes = m_run.GetAxes();
        const int row = axes != nullptr ? axes->FindRowOfScan(Round(number)) : kNoPixel;
        if (row != kNoPixel)
            return row;
        // No row was found for this scan: a number below the scan of row 0 goes to the first row,
        // any other to the last. If row 0 holds scan 10, number 5 gives 0.
        return number < PixelToSpectrum(0) ? 0 : GetLastPixel();
    }
    default:
    {
        double values[2] = {0.0, 0.0};
        values[m_alongX ? 0 : 1] = number;
        const QPoint p = m_run.ValueToPixel(values);
        const int pixel = m_alongX ? p.x : p.y;
        if (pixel != kNoPixel)
            return pixel;
        // Outside the image: the end on the value's side.
        const double first = PixelToValue(0);
        const double last = PixelToValue(GetLastPixel());
        // The axis may run either way, so "before the start" depends on its direction. From 100 up
        // to 2000, the value 50 gives pixel 0; from 2000 down to 100, it is 2500 that gives pixel
        // 0.
        const bool rising = last >= first;
        return (rising ? number < first : number > first) ? 0 : GetLastPixel();
    }
    }
}

double CoordChooser::Convert(double number, int from, int to) const
{
    // Equal units skip the pixel, so a typed axis value keeps its full precision; any other
    // conversion is only as fine as one pixel.
    if (from == to)
        return number;
    const int pixel = ToPixel(number, from);
    switch (to)
    {
    case kPixelUnit:
        return pixel;
    case kSpectrumUnit:
        return PixelToSpectrum(pixel);
    default:
        return PixelToValue(pixel);
    }
}

// Unlike Convert, this has no shortcut for equal units: the number must pass through a pixel to be
// snapped. With last pixel 99, pixel 250 becomes 99 and -3 becomes 0.
double CoordChooser::Normalise(double number, int unit) const
{
    const int pixel = std::clamp(ToPixel(number, unit), 0, GetLastPixel());
    switch (unit)
    {
    case kPixelUnit:
        return pixel;
    case kSpectrumUnit:
        return PixelToSpectrum(pixel);
    default:
        return PixelToValue(pixel);
    }
}

NString CoordChooser::Format(double number, int unit)
{
    if (unit == kValueUnit)
        return NString(NNumberStr(number, 6, 3));
    return NString(NNumberStr(Round(number), 0));
}

// ChooseCoordDlg

ChooseCoordDlg::Remembered& ChooseCoordDlg::GetRemembered(bool alongX)
{
    // One record per plot kind, living until the program ends. They are handed out by reference,
    // so Confirm changes them in place.
    static Remembered chromatograms;
    static Remembered spectra;
    return alongX ? chromatograms : spectra;
}

ChooseCoordDlg::ChooseCoordDlg(const Gel& run, bool alongX, const NBaseString& unitName,
                               const NBaseString& title, int minPixel, int maxPixel)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr),
      m_chooser(run, alongX), m_alongX(alongX)
{
    SetTitle(title);
    // A copy, so the setters called below work from the choice as it stood when the dialog was
    // built.
    const Remembered remembered = GetRemembered(alongX);
    // The radios carry "Value" and "Interval" from the resource.
    const std::pair<int, const char*> labels[] = {{kUnitLabel, "Coordinate Unit"},
                                                  {kMinLabel, "Min Value"},
                                                  {kMaxLabel, "Max Value"},
                                                  {kFunctionLabel, "Function"}};
    for (const auto& [id, text] : labels)
        if (QStaticText* label = GetStaticText(id))
            label->SetText(NStr(text));
    // The position of an item is its unit code, which lets OnUnitChosen pass the selection
    // straight to SetUnit. "SpectrumID" comes last so that leaving it out for chromatograms does
    // not shift the others.
    if (QPopUpList* units = GetPopUpList(kUnitList))
    {
        units->Clear();
        units->InsertItem(unitName, 0);
        units->InsertItem(NStr("Pixel"), 1);
        if (!alongX)
            units->InsertItem(NStr("SpectrumID"), 2);
        units->SetActionCallback(&OnUnitChosen);
    }
    if (QPopUpList* functions = GetPopUpList(kFunctionList))
    {
        functions->Clear();
        // The position in this list is the function code that SetFunction and OnFunctionChosen
        // use.
        const char* names[] = {"Max", "Mean", "Median", "Sum"};
        for (int i = 0; i < 4; ++i)
            functions->InsertItem(NStr(names[i]), i);
        functions->SetActionCallback(&OnFunctionChosen);
    }
    for (int id : {kValueRadio, kIntervalRadio})
        if (QRadioControl* radio = GetRadioControl(id))
            radio->SetActionCallback(&OnKindChosen);
    for (int id : {kMinField, kMaxField})
        if (QEditField* field = GetEditField(id))
            field->SetEndOfEditCallback(&OnFieldConfirmed);

    // Both bounds as pixels first, then the remembered choice.
    m_unit = CoordChooser::kPixelUnit;
    if (QPopUpList* units = GetPopUpList(kUnitList))
        units->SetSelection(m_unit);
    WriteField(kMinField, minPixel == -1 ? remembered.minPixel : minPixel);
    WriteField(kMaxField, maxPixel == -1 ? remembered.maxPixel : maxPixel);
    SetInterval(remembered.interval);
    SetFunction(remembered.function == -1 ? 0 : remembered.function);
    // Chromatograms have no spectrum identifiers, so that unit falls back to the axis value.
    SetUnit(alongX && remembered.unit == CoordChooser::kSpectrumUnit ? CoordChooser::kValueUnit
                                                                     : remembered.unit);
    SetOkCallback(
        [](QDialog& dialog)
        {
            static_cast<ChooseCoordDlg&>(dialog).Confirm();
            return true;
        });
}

bool ChooseCoordDlg::RunModal()
{
    return QDialog::RunModal();
}

// The fields are snapped before GetPixels reads them, so the remembered pixels come from bounds
// inside the image. In single mode GetPixels returns the minimum twice: an interval 10 to 50
// switched to "Value" is remembered as 10 and 10.
void ChooseCoordDlg::Confirm()
{
    NormaliseField(kMinField);
    NormaliseField(kMaxField);
    Remembered& remembered = GetRemembered(m_alongX);
    remembered.unit = m_unit;
    GetPixels(remembered.minPixel, remembered.maxPixel);
    remembered.interval = m_interval;
    remembered.function = m_function;
}

double ChooseCoordDlg::ReadField(int identifier) const
{
    QEditField* field = GetEditField(identifier);
    if (field == nullptr)
        return 0.0;
    NString text;
    field->GetText(text);
    // strtod reads the leading number and ignores the rest: "12.5 abc" gives 12.5 and "abc" gives
    // 0. It also accepts "inf" and "nan", which the next line turns into 0 before they reach the
    // rounding.
    const double number = std::strtod(text.GetText(), nullptr);
    return std::isfinite(number) ? number : 0.0;
}

// number must already be in m_unit, since that decides between decimals and a whole number.
void ChooseCoordDlg::WriteField(int identifier, double number)
{
    if (QEditField* field = GetEditField(identifier))
    {
        field->SetText(CoordChooser::Format(number, m_unit));
        field->SetSelection(0, -1);
    }
}

void ChooseCoordDlg::NormaliseField(int identifier)
{
    WriteField(identifier, m_chooser.Normalise(ReadField(identifier), m_unit));
}

// Reads the fields as they stand: the bounds are not put in order, and typed pixels are not
// clamped until the field has been normalised.
void ChooseCoordDlg::GetPixels(int& minimum, int& maximum) const
{
    minimum = m_chooser.ToPixel(ReadField(kMinField), m_unit);
    maximum = m_interval ? m_chooser.ToPixel(ReadField(kMaxField), m_unit) : minimum;
}

// In the axis unit the typed values come back without snapping; in the other units they are the
// values at the chosen pixels. maximum may be null when only one value is wanted.
void ChooseCoordDlg::GetValues(double& minimum, double* maximum) const
{
    minimum = m_chooser.Convert(ReadField(kMinField), m_unit, CoordChooser::kValueUnit);
    if (maximum != nullptr)
        *maximum = m_interval
                       ? m_chooser.Convert(ReadField(kMaxField), m_unit, CoordChooser::kValueUnit)
                       : minimum;
}

void ChooseCoordDlg::SetFunction(int code)
{
    // For a code outside 0 to 3 the list shows its first item while m_function keeps the code as
    // given.
    m_function = code;
    if (QPopUpList* functions = GetPopUpList(kFunctionList))
        functions->SetSelection(code >= 0 && code <= 3 ? code : 0);
}

void ChooseCoordDlg::SetUnit(int unit)
{
    if (unit < 0 || unit > (m_alongX ? 1 : 2))
        unit = CoordChooser::kValueUnit;
    // Done before the early return, so the list also shows the fallback when the requested unit
    // was refused.
    if (QPopUpList* units = GetPopUpList(kUnitList))
        units->SetSelection(unit);
    if (unit == m_unit)
        return;
    // Both fields must be read before m_unit changes, or their text would be taken in the new
    // unit. The maximum is converted even while it is hidden, so it is right when the interval
    // comes back.
    const double low = m_chooser.Convert(ReadField(kMinField), m_unit, unit);
    const double high = m_chooser.Convert(ReadField(kMaxField), m_unit, unit);
    m_unit = unit;
    WriteField(kMinField, low);
    WriteField(kMaxField, high);
}

// Only labels and visibility change; the text of the hidden maximum field is kept and returns with
// the interval mode.
void ChooseCoordDlg::SetInterval(bool interval)
{
    m_interval = interval;
    if (QRadioControl* radio = GetRadioControl(interval ? kIntervalRadio : kValueRadio))
        radio->Check(false);
    if (QStaticText* label = GetStaticText(kMinLabel))
        label->SetText(NStr(interval ? "Min Value" : "Value"));
    if (QStaticText* label = GetStaticText(kMaxLabel))
        label->SetText(NStr(interval ? "Max Value" : "Value"));
    for (int id : {kMaxLabel, kMaxField, kFunctionLabel, kFunctionList})
        if (QControl* control = FindControl(id))
            control->SetState(interval ? kEnableAndShow : kHide);
}

void ChooseCoordDlg::OnUnitChosen(QControlsSupervisor* supervisor, QControl* control)
{
    auto* dialog = dynamic_cast<ChooseCoordDlg*>(supervisor);
    if (dialog != nullptr)
        dialog->SetUnit(static_cast<QPopUpList*>(control)->GetSelection());
}

void ChooseCoordDlg::OnKindChosen(QControlsSupervisor* supervisor, QControl* control)
{
    auto* dialog = dynamic_cast<ChooseCoordDlg*>(supervisor);
    if (dialog != nullptr)
        dialog->SetInterval(control->GetIdentifier() == kIntervalRadio);
}

void ChooseCoordDlg::OnFunctionChosen(QControlsSupervisor* supervisor, QControl* control)
{
    auto* dialog = dynamic_cast<ChooseCoordDlg*>(supervisor);
    // The list already shows the choice, so the member is set directly instead of through
    // SetFunction.
    if (dialog != nullptr)
        dialog->m_function = static_cast<QPopUpList*>(control)->GetSelection();
}

// A confirmed entry is snapped at once, so the user sees the coordinate that will really be used.
void ChooseCoordDlg::OnFieldConfirmed(QControlsSupervisor* supervisor, QEditField* field)
{
    auto* dialog = dynamic_cast<ChooseCoordDlg*>(supervisor);
    if (dialog != nullptr)
        dialog->NormaliseField(field->GetIdentifier());
}
