/*
 * Edits one sheet's display mass step through a modeless window. The constructor remembers the
 * sheet's step and flag; Preview and Ok push a parsed value into the sheet, while Cancel pushes
 * the remembered pair back. Input runs from the edit field through GetStepText into ParseMassStep,
 * and a rejected text ends in an error message with sheet and preferences unchanged. Ok and Cancel
 * also write the preferences, and their Close deletes the window, so it has to stay the last
 * statement.
 */
#include "sheets/MassStepWindow.h"

#include "base/MessageBox.h"
#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"

namespace
{
constexpr int kDigits = 6;
constexpr int kAutomaticNotation = 3;

NString StepText(double value)
{
    return NString(NNumberStr(value, kDigits, kAutomaticNotation));
}
} // namespace

const NRuntimeInfo MassStepWindow::s_runtimeInfo("MassStepWindow");

int MassStepWindow::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* MassStepWindow::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& MassStepWindow::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The step and flag are captured once, at opening, so Cancel returns to that state however many
// previews ran in between.
MassStepWindow::MassStepWindow(Sheet& sheet, const NBaseString& title)
    : QWindow(QWindowResource(kResourceId), GetSheetsManager(), &sheet.GetWindows(), false),
      m_sheet(sheet), m_step(float(sheet.GetDisplayMassStep())),
      m_active(sheet.UsesDisplayMassStep()), m_title(title)
{
    SetTitle(title);
    if (QStaticText* caption = GetStaticText(kCaptionId))
        caption->SetText(NStr("Mass Step"));
    SetStepText(StepText(double(m_step)));
    if (QPushText* preview = GetPushText(kPreviewId))
    {
        preview->SetText(NStr("Preview"));
        // The lambda captures nothing, so the window travels as the callback's untyped data and is
        // cast back to the type it was passed as.
        preview->SetDataCallback(
            [](void* window, QControl*) { static_cast<MassStepWindow*>(window)->Preview(); }, this);
    }
    if (QPushText* ok = GetPushText(kOkId))
        ok->SetDataCallback(
            [](void* window, QControl*) { static_cast<MassStepWindow*>(window)->Ok(); }, this);
    if (QPushText* cancel = GetPushText(kCancelId))
        cancel->SetDataCallback(
            [](void* window, QControl*) { static_cast<MassStepWindow*>(window)->Cancel(); }, this);
    Center(true, true, nullptr);
}

MassStepWindow::~MassStepWindow() = default;

// Tells two failures apart for the message: "-2" gives read true with value -2, while "abc" gives
// read false. Both return false.
bool MassStepWindow::ParseMassStep(const NBaseString& text, double& value, bool& read)
{
    value = 0.0;
    read = text.ToDouble(0, value);
    return read && value > 0.0;
}

NString MassStepWindow::InvalidStepText(const NBaseString& text, double value, bool read)
{
    return NString(NStr("Mass step value '"), read ? StepText(value) : NString(text),
                   NStr("' is not valid."));
}

bool MassStepWindow::ReadMassStep(double& value)
{
    const NString text = GetStepText();
    bool read = false;
    if (ParseMassStep(text, value, read))
        return true;
    ShowMessage(this, NMessageKind::Error, m_title, InvalidStepText(text, value, read), NString(),
                -1);
    return false;
}

void MassStepWindow::Preview()
{
    double value = 0.0;
    // On failure ReadMassStep has already told the user, and the window stays open for another
    // try.
    if (ReadMassStep(value))
        (void)m_sheet.SetDisplayMassStep(value, true);
}

void MassStepWindow::Ok()
{
    double value = 0.0;
    if (!ReadMassStep(value))
        return;
    StorePreferences(value, true);
    (void)m_sheet.SetDisplayMassStep(value, true);
    (void)Close(false); // deletes the window
}

void MassStepWindow::Cancel()
{
    (void)m_sheet.SetDisplayMassStep(double(m_step), m_active);
    // Written even when nothing was previewed, so the preferences then take over the step and flag
    // the sheet had at opening.
    StorePreferences(double(m_step), m_active);
    (void)Close(false); // deletes the window
}

void MassStepWindow::SetStepText(const NBaseString& text)
{
    m_text = NString(text);
    if (QEditField* field = GetEditField(kStepId))
        field->SetText(text);
}

NString MassStepWindow::GetStepText()
{
    // Refreshes m_text from the field when there is one; otherwise the text last given to
    // SetStepText is answered.
    if (QEditField* field = GetEditField(kStepId))
        field->GetText(m_text);
    return m_text;
}

MassStepWindow* MassStepWindow::Find(const Sheet& sheet)
{
    NDynamicArray<QBaseWindow*> windows;
    const_cast<Sheet&>(sheet).GetWindows().FindWindows(s_runtimeInfo, windows);
    // The search was by this class's runtime info, which is what makes the downcast valid.
    return windows.GetCount() > 0 ? static_cast<MassStepWindow*>(windows[0]) : nullptr;
}

void MassStepWindow::StorePreferences(double step, bool active)
{
    if (NUserPreferences* preferences = Sheet::GetUserPreferences())
    {
        preferences->lcms.displayMassStep = float(step);
        preferences->lcms.useDisplayMassStep = active;
    }
}
