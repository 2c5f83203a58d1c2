/*
 * Fills the grid dialog from the settings when it is built and reads the controls back in
 * GetSettings. Controls are looked up by resource identifier and tested for null, so a missing one
 * is passed over.
 */
#include "display/NGridDlg.h"

#include "base/NNumberStr.h"
#include "base/NString.h"
#include "prefs/GridLineSettings.h"
#include "ui/QApplication.h"
#include "ui/QEditField.h"
#include "ui/QRadioControl.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"

#include <cstdlib>

namespace
{
/// The leading decimal digits (with a sign) of the field's text; 0 without any.
int ReadCount(QEditField* field)
{
    if (field == nullptr)
        return 0;
    NString text;
    field->GetText(text);
    // strtol stops at the first character that is not a digit: "12 lines" gives 12, "abc" gives 0.
    return int(std::strtol(text.GetText(), nullptr, 10));
}
} // namespace

NGridDlg::NGridDlg(QBaseWindow* parent, const GridLineSettings& settings)
    : QDialog(QWindowResource(kResourceId), parent, QApplication::Get(), false, nullptr)
{
    SetTitle(NStr("Grid Settings"));
    // The radios carry "MS-Run" and "Screen" from the resource.
    if (QRadioControl* radio = GetRadioControl(settings.gridType != 0 ? kScreenRadio : kRunRadio))
        radio->Check(false);
    if (QStaticText* label = GetStaticText(1200))
        label->SetText(NStr("Mass Spectrum"));
    if (QStaticText* label = GetStaticText(1201))
        label->SetText(NStr("Chromatogram"));
    if (QEditField* field = GetEditField(kHorizontalEdit))
        field->SetText(NNumberStr(settings.horizontalSubdivisions, 0));
    if (QEditField* field = GetEditField(kVerticalEdit))
        field->SetText(NNumberStr(settings.verticalSubdivisions, 0));
}

void NGridDlg::GetSettings(GridLineSettings& settings)
{
    QRadioControl* screen = GetRadioControl(kScreenRadio);
    // Just the screen radio is asked: unless it is there and checked, the type is 0. This mirrors
    // the constructor, where any nonzero type selects the screen radio.
    const int type = screen != nullptr && screen->IsChecked() ? 1 : 0;
    settings.Set(type, ReadCount(GetEditField(kHorizontalEdit)),
                 ReadCount(GetEditField(kVerticalEdit)));
}
