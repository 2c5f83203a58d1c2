/*
 * Lets the user edit the peak normalization settings or a slope and offset pair, and decides
 * whether callers get these dialogs or installed prompts. NormalizeDialog looks up its controls
 * once, fills them from the settings and, on OK, reads them back in Accept, which checks the
 * readings in local variables before it writes to the settings. Callers go through
 * NormalizationPrompts::Get, so a replacement must be installed before the call it should serve.
 * The installed pointer is shared by the whole program and has no lock.
 */
#include "statistics/NormalizeDialog.h"

#include "base/MessageBox.h"
#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "msrun/NormalizationParameter.h"
#include "prefs/ValueTypes.h"
#include "ui/ParameterHandler.h"
#include "ui/QApplication.h"
#include "ui/QEditField.h"
#include "ui/QPopUpList.h"
#include "ui/QResource.h"
#include "ui/QToggleControl.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr int kSlopeOffsetResource = 3900;

const char* SkipBlanks(const char* p)
{
    // The terminating zero is none of the four blanks, so the loop stops there and an all-blank
    // text yields a pointer to its end.
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    return p;
}

/// A decimal integer after blanks; false without one.
bool ReadInt(QEditField& field, int& value)
{
    NString text;
    field.GetText(text);
    const char* start = SkipBlanks(text.GetText());
    char* end = nullptr;
    errno = 0;
    const long read = std::strtol(start, &end, 10);
    // An end equal to start means that no digit was read, and errno reports a number too large for
    // long. The two bounds matter where long is wider than int. Text after the digits is ignored,
    // so "12 %" reads as 12, and value stays unchanged on failure.
    if (end == start || errno != 0 || read < -2147483647L || read > 2147483647L)
        return false;
    value = int(read);
    return true;
}

/// A real number after blanks; false without one.
bool ReadReal(const NBaseString& text, double& value)
{
    const NString copy(text);
    const char* start = SkipBlanks(copy.GetText());
    char* end = nullptr;
    const double read = std::strtod(start, &end);
    // strtod also accepts "inf" and "nan" and turns "1e999" into infinity, so the finite test is
    // what keeps such texts out of the settings.
    if (end == start || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool ReadReal(QEditField& field, double& value)
{
    NString text;
    field.GetText(text);
    return ReadReal(text, value);
}

void OnFilterToggled(QControlsSupervisor* supervisor, QControl* control)
{
    // The callback has no access to the dialog's members, so it finds the field by its id. The
    // states 2 and 3 must match those in ApplyFilterState, which sets them when the dialog is
    // filled.
    if (QEditField* percent = supervisor->GetEditField(NormalizeDialog::kPercentId))
        percent->SetState(control->AsToggleControl()->IsChecked() ? 2 : 3);
}

/// A field passes when its text reads as a real number.
void CheckReals(const NStringArray& values, unsigned char* accepted, void*)
{
    for (int i = 0; i < values.GetCount(); ++i)
    {
        double value = 0.0;
        // Entries are only cleared here and never set, so a passing field keeps the mark it came
        // with.
        if (!ReadReal(*values[i], value))
            accepted[i] = 0;
    }
}

class ProgramPrompts : public NormalizationPrompts
{
public:
    bool AskSettings(NormalizationParameter& settings) override
    {
        NormalizeDialog dialog(settings);
        return dialog.Ask();
    }
    bool AskSlopeOffset(const NBaseString& title, const NBaseString& text, float& slope,
                        float& offset) override
    {
        // The field table holds bare pointers into these two strings, so they are named locals
        // that live until the function returns.
        const NString slopeText(NNumberStr(double(slope), 6, 3));
        const NString offsetText(NNumberStr(double(offset), 6, 3));
        const ParameterHandler::Field fields[] = {
            {"Slope", ParameterHandler::kText, "1", slopeText.GetText(), 0, 0},
            {"Offset", ParameterHandler::kText, "0", offsetText.GetText(), 0, 0},
        };
        ParameterHandler dialog(QWindowResource(kSlopeOffsetResource), nullptr, title, text, fields,
                                2, &CheckReals, nullptr);
        NStringArray values;
        if (!dialog.RunAndGetValues(&values) || values.GetCount() < 2)
            return false;
        // Both numbers are read into locals first, so slope and offset change together or, when
        // either reading fails, not at all.
        double newSlope = 0.0;
        double newOffset = 0.0;
        if (!ReadReal(*values[0], newSlope) || !ReadReal(*values[1], newOffset))
            return false;
        slope = float(newSlope);
        offset = float(newOffset);
        return true;
    }
};

ProgramPrompts s_programPrompts;
NormalizationPrompts* s_prompts = nullptr;
} // namespace

NormalizeDialog::NormalizeDialog(NormalizationParameter& settings)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr),
      m_settings(settings), m_value(GetPopUpList(kValueId)), m_filter(GetToggleControl(kFilterId)),
      m_percent(GetEditField(kPercentId)), m_saturated(GetToggleControl(kSaturatedId)),
      m_scale(GetEditField(kScaleId)), m_step(GetEditField(kStepId))
{
    SetTitle(NStr("Peaks Normalization"));
    if (m_filter != nullptr)
        m_filter->SetActionCallback(&OnFilterToggled);
    Fill();
    SetOkCallback([this](QDialog&) { return Accept(); });
}

NormalizeDialog::~NormalizeDialog() = default;

void NormalizeDialog::Fill()
{
    if (m_value != nullptr)
    {
        // The list is given a single item, the name of value type 0. It is selected when the
        // settings' type has the same name; otherwise the selection is set to -1. Accept does not
        // read this list, so the stored type survives OK.
        m_value->InsertItem(GetValueTypeName(0), -1);
        NString name;
        m_value->GetItemText(0, name);
        m_value->SetSelection(name.IsEqual(GetValueTypeName(m_settings.valueType)) ? 0 : -1);
    }
    if (m_percent != nullptr)
        m_percent->SetText(NNumberStr(m_settings.filterOutSmallestValuePercent, 0));
    if (m_filter != nullptr)
        m_filter->SetChecked(m_settings.filterOutSmallestValue);
    // This reads the toggle, so it has to follow SetChecked.
    ApplyFilterState();
    if (m_saturated != nullptr)
        m_saturated->SetChecked(m_settings.filterOutSaturedValue);
    if (m_scale != nullptr)
        m_scale->SetText(NNumberStr(m_settings.standardDeviationScale, 6, 3));
    if (m_step != nullptr)
        m_step->SetText(NNumberStr(m_settings.histogramStep, 6, 3));
}

void NormalizeDialog::ApplyFilterState()
{
    if (m_filter != nullptr && m_percent != nullptr)
        m_percent->SetState(m_filter->IsChecked() ? 2 : 3);
}

bool NormalizeDialog::Accept()
{
    // Without all five controls the values cannot be read in full, so the settings are left as
    // they are. The value list is not part of the test because nothing is read from it.
    if (m_filter == nullptr || m_percent == nullptr || m_saturated == nullptr ||
        m_scale == nullptr || m_step == nullptr)
        return true;
    const bool filter = m_filter->IsChecked();
    // Starts from the stored percentage. With the filter off the field is not even read, so "abc"
    // in it does not block OK; with the filter on, 100 is refused and 99 passes.
    int percent = m_settings.filterOutSmallestValuePercent;
    double scale = 0.0;
    double step = 0.0;
    const char* problem = nullptr;
    // A percentage of 100 or more, or below 0, would cut past the pairs.
    if (filter && (!ReadInt(*m_percent, percent) || percent < 0 || percent > 99))
        problem = "The percentage must be a whole number from 0 to 99.";
    else if (!ReadReal(*m_scale, scale))
        problem = "The standard deviation scale must be a number.";
    // A step of 0 or below makes no bins, a tiny one millions of them.
    else if (!ReadReal(*m_step, step) || !(step > 0.0))
        problem = "The histogram step must be a number greater than 0.";
    // The chain above stops at the first failing field, so one message appears at a time.
    // Returning false keeps the dialog from closing, and the settings have not been touched yet.
    if (problem != nullptr)
    {
        ShowMessage(this, NMessageKind::Error, NStr("Peaks Normalization"), NStr("Invalid value"),
                    NStr(problem), -1);
        return false;
    }
    m_settings.filterOutSmallestValue = filter;
    if (filter)
        m_settings.filterOutSmallestValuePercent = percent;
    m_settings.filterOutSaturedValue = m_saturated->IsChecked();
    m_settings.standardDeviationScale = scale;
    m_settings.histogramStep = step;
    return true;
}

bool NormalizeDialog::Ask()
{
    return RunModal();
}

NormalizationPrompts& NormalizationPrompts::Get()
{
    return s_prompts != nullptr ? *s_prompts : s_programPrompts;
}

NormalizationPrompts* NormalizationPrompts::Install(NormalizationPrompts* prompts)
{
    // The result is null when the program's dialogs were in use, so handing it back to Install
    // restores the earlier state in either case.
    NormalizationPrompts* previous = s_prompts;
    s_prompts = prompts;
    return previous;
}
