/*
 * Asks the user for the mass and time tolerances of a matching run and whether old peptide
 * modifications are kept. AskMatchingTolerances hands the question to an installed presenter, or
 * else builds the dialog and runs it modally. The dialog edits its own copy of the values: Fill
 * writes the copy to the controls, Accept reads it back on OK, and Run hands it to the caller. The
 * presenter pointer is state shared by the whole process and is read without a lock.
 */
#include "match/MatchTolerancesDialog.h"

#include "base/MessageBox.h"
#include "base/NNumberStr.h"
#include "resources/DialogTemplate.h"
#include "resources/ResourceRegistry.h"
#include "ui/QApplication.h"
#include "ui/QControl.h"
#include "ui/QEditField.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"
#include "ui/QToggleControl.h"

#include <cstdlib>
#include <string>

namespace
{
using enum ControlClass;
using namespace ControlFlag;

// clang-format off
const DialogTemplate kResource{MatchTolerancesDialog::kResourceId, "Matching parameters", 8,
                               "MS Sans Serif", 177, 92, DialogFlag::kSysMenu,
    {
        {Static, 0, 0, 1001, ":L:T:R", 7, 7, 163, 10},
        {Static, 0, 0, MatchTolerancesDialog::kMassLabelId, "in mass", 7, 23, 80, 10},
        {Edit, 0, kTabStop | kBorder, MatchTolerancesDialog::kMassId, "", 90, 21, 80, 14},
        {Static, 0, 0, MatchTolerancesDialog::kTimeLabelId, "in time", 7, 41, 80, 10},
        {Edit, 0, kTabStop | kBorder, MatchTolerancesDialog::kTimeId, "", 90, 39, 80, 14},
        {Button, 3, kTabStop, MatchTolerancesDialog::kKeepId,
         "Keep peptide modifications done by old matching", 7, 57, 168, 10},
        {Button, 1, kTabStop, 1, "OK", 66, 71, 50, 14},
        {Button, 0, kTabStop, 2, "Cancel", 120, 71, 50, 14},
    }};
// clang-format on

const QWindowResource& Resource()
{
    // The static initialiser registers the template once, on the first call, and before the
    // resource below is made from the same id.
    static const bool added = []
    {
        ResourceRegistry::AddDialog(&kResource);
        return true;
    }();
    (void)added;
    static const QWindowResource resource(MatchTolerancesDialog::kResourceId);
    return resource;
}

MatchTolerancesPresenter* s_presenter = nullptr;

/// A field without a word keeps value; else the number at the start of its first word (0 when
/// it starts with none).
void ReadTolerance(QEditField& field, double& value)
{
    NString text;
    field.GetText(text);
    const char* p = text.GetText();
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    if (*p == '\0')
        return;
    // The number may be followed by other text: "12 ppm" gives 12, "abc" gives 0 and "-1" gives
    // -1, which Accept then refuses.
    value = std::strtod(p, nullptr);
}
} // namespace

MatchTolerancesDialog::MatchTolerancesDialog(const MatchTolerances& values,
                                             const NBaseString& xUnitName,
                                             const NBaseString& yUnitName)
    : QDialog(Resource(), nullptr, QApplication::Get(), false, nullptr), m_values(values),
      m_mass(GetEditField(kMassId)), m_time(GetEditField(kTimeId)),
      m_keep(GetToggleControl(kKeepId))
{
    SetTitle(NStr("Matching parameters"));
    SetMessageText(NStr("Specify the allowed tolerances:"));
    GetStaticText(kMassLabelId)->SetText(NString(NStr("in mass ("), xUnitName, NStr(")")));
    GetStaticText(kTimeLabelId)->SetText(NString(NStr("in time ("), yUnitName, NStr(")")));
    Fill();
    SetOkCallback([this](QDialog&) { return Accept(); });
}

MatchTolerancesDialog::~MatchTolerancesDialog() = default;

void MatchTolerancesDialog::Fill()
{
    m_mass->SetText(NNumberStr(m_values.massTolerance, 6, 3));
    m_time->SetText(NNumberStr(m_values.timeTolerance, 6, 3));
    // The box asks about keeping while the value says reset, so it is inverted here and again in
    // Accept.
    m_keep->SetChecked(!m_values.resetPeptideModifications);
}

// Answers whether OK may close the dialog. The fields are read into m_values before the test, so a
// refused entry replaces the earlier value too. A NaN fails the comparison and is refused like a
// negative number.
bool MatchTolerancesDialog::Accept()
{
    ReadTolerance(*m_mass, m_values.massTolerance);
    ReadTolerance(*m_time, m_values.timeTolerance);
    m_values.resetPeptideModifications = !m_keep->IsChecked();
    if (m_values.massTolerance >= 0.0 && m_values.timeTolerance >= 0.0)
        return true;
    ShowMessage(this, NMessageKind::Error, NStr("Invalid Delta value"), NStr("Invalid Delta value"),
                NStr("Delta have to be greater than zero."), -1);
    Fill();
    return false;
}

bool MatchTolerancesDialog::Run(MatchTolerances& values)
{
    const bool accepted = RunModal();
    // The values are copied on Cancel as well: after a refused "-1" and then Cancel the caller
    // gets -1, so they count only when the answer is true.
    values = m_values;
    return accepted;
}

MatchTolerancesPresenter* MatchTolerancesPresenter::Install(MatchTolerancesPresenter* presenter)
{
    // Ownership is not taken: presenter must outlive its installation, and the caller can put the
    // previous one back with a second call.
    MatchTolerancesPresenter* previous = s_presenter;
    s_presenter = presenter;
    return previous;
}

bool AskMatchingTolerances(MatchTolerances& values, const NBaseString& xUnitName,
                           const NBaseString& yUnitName)
{
    if (s_presenter != nullptr)
        return s_presenter->Ask(values, xUnitName, yUnitName);
    MatchTolerancesDialog dialog(values, xUnitName, yUnitName);
    return dialog.Run(values);
}
