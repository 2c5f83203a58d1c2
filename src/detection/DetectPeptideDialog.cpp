/*
 * Keeps the first detector's settings in m_run and moves them between the controls, the user's
 * preferences and the MS-Runs. Whatever the source (ReadControls, SetDefault, SetLast or
 * SetFromMSRun), the values end in StoreDetectionValues and StoreDeisotopeValues, the first of
 * which updates m_run, rewrites the controls and then does the base class's preview step. The two
 * groups of values are stored apart, so either can change alone. The flags in m_run, not the check
 * boxes themselves, decide what a run does.
 */
#include "detection/DetectPeptideDialog.h"

#include "base/NStr.h"
#include "command/CommandHost.h"
#include "detection/PeakDetector1.h"
#include "msrun/Gel.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"
#include "ui/QControl.h"
#include "ui/QTrackBar.h"

#include <iterator>

namespace
{
// Set by GetInstance alone and cleared by the destructor; a window built directly through the
// public constructor is not registered here.
DetectPeptideDialog* g_instance = nullptr;

// The controls that follow the "Detection" box. A control added to that group has to be listed
// here too, or ApplyDetectionState leaves it out.
constexpr int kDetectionControls[] = {DetectPeptideDialog::kMassEdit,
                                      DetectPeptideDialog::kTimeEdit,
                                      DetectPeptideDialog::kContrastSlider};
constexpr int kDeisotopeControls[] = {DetectPeptideDialog::kToleranceEdit};
// "Default" without an MS-Run of m/z axis.
constexpr double kFallbackMassStep = 0.1;

/// The deisotope values that the window does not show: charges 1 to 5, 3 isotopes.
DeisotopeValues DeisotopeWithTolerance(int tolerance)
{
    // ReadControls also builds its record here, so reading the controls replaces the whole set:
    // charges 1 to 8 loaded from an MS-Run become 1 to 5 again.
    DeisotopeValues values;
    values.minCharge = 1;
    values.maxCharge = 5;
    values.scanTolerance = tolerance;
    values.nbIsotopeMin = 3;
    return values;
}
} // namespace

DetectPeptideDialog& DetectPeptideDialog::GetInstance()
{
    if (g_instance == nullptr)
        g_instance = new DetectPeptideDialog();
    return *g_instance;
}

DetectPeptideDialog* DetectPeptideDialog::GetMadeInstance()
{
    return g_instance;
}

DetectPeptideDialog::DetectPeptideDialog() : BaseDetectDialog(kResourceId, true)
{
    // Selects the first detector's branches in DetectionRun, both for finding peaks and for the
    // kind of parameter set it creates.
    m_run.firstDetector = true;
    m_run.firstDetectorValues = MSDetectionValues();
    m_run.deisotopeValues = DeisotopeWithTolerance(2);
    m_run.title = NStr("Detect Peaks");
    // The run's questions and messages open with this window as their parent.
    m_run.parent = this;
    SetTitle(NStr("Detect Peaks"));
    for (const int identifier : {kMassEdit, kTimeEdit, kToleranceEdit, kContrastSlider})
        if (QControl* control = FindControl(identifier))
            control->SetDelayedCallback(&BaseDetectDialog::OnParameterChanged, 1.0);
    // The range has to be in place before ShowDetectionValues below sets the position.
    if (QTrackBar* slider = GetTrackBar(kContrastSlider))
        slider->SetRange(1, 100);
    for (const int identifier : {kDetectionBox, kDeisotopeBox})
        if (QControl* box = FindControl(identifier))
            box->SetActionCallback(&BaseDetectDialog::OnButton);
    SetChecked(kDetectionBox, m_run.detectionChecked);
    SetChecked(kDeisotopeBox, m_run.deisotopeChecked);
    ShowDetectionValues();
    ShowDeisotopeValues();
    ApplyDetectionState();
    ApplyDeisotopeState();
}

DetectPeptideDialog::~DetectPeptideDialog()
{
    // Only the registered window clears the pointer; deleting another one leaves it valid.
    if (g_instance == this)
        g_instance = nullptr;
}

void DetectPeptideDialog::FirstOpen()
{
    // Each choice is held twice, in m_run for the run and in the box for the user, so both are set
    // together. The last values are then loaded without a preview.
    m_run.detectionChecked = true;
    m_run.deisotopeChecked = true;
    SetChecked(kDetectionBox, true);
    SetChecked(kDeisotopeBox, true);
    SetLast(false);
    m_firstOpen = false;
}

void DetectPeptideDialog::ReadControls(bool preview)
{
    double mass = 0.0;
    int time = 0;
    // Both edits are read, so that each one that does not parse shows itself.
    bool detection = ParseReal(kMassEdit, mass);
    // The parse call stands left of &&, so it runs even after a failure. With a mass of "abc" and
    // a time of 2, detection ends false and neither is stored, while a valid tolerance still is.
    detection = ParseInt(kTimeEdit, time) && detection;
    int tolerance = 0;
    const bool deisotope = ParseInt(kToleranceEdit, tolerance);
    if (detection)
    {
        MSDetectionValues values;
        values.massInDa = float(mass);
        values.timeMin = time;
        const QTrackBar* slider = GetTrackBar(kContrastSlider);
        // Without a slider the stored contrast is carried over, since values starts as a new
        // record.
        values.contrast = slider != nullptr ? slider->GetPosition() : m_run.firstDetectorValues.contrast;
        // When both groups parse, only the later deisotope store asks for the preview, so it sees
        // both new sets. When the tolerance does not parse, that store never happens and this one
        // has to ask.
        StoreDetectionValues(values, preview && !deisotope);
        ApplyDetectionState();
    }
    if (deisotope)
    {
        StoreDeisotopeValues(DeisotopeWithTolerance(tolerance), preview);
        ApplyDeisotopeState();
    }
}

void DetectPeptideDialog::SetDefault(bool preview)
{
    double step = kFallbackMassStep;
    NDynamicArray<Gel*> runs;
    if (Sheet* sheet = GetSheet())
        sheet->GetAllGels(runs);
    // Only the first MS-Run counts. The step is set again on failure because GetMassStep may have
    // written to it. With the fallback of 0.1 the mass window becomes 0.3 Da.
    if (runs.GetCount() == 0 || !GetMassStep(*runs[0], step))
        step = kFallbackMassStep;
    MSDetectionValues detection;
    detection.SetDefaultsForMassStep(step);
    StoreDetectionValues(detection, preview);
    StoreDeisotopeValues(DeisotopeWithTolerance(2), preview);
}

void DetectPeptideDialog::SetLast(bool preview)
{
    // The window's own values are the starting point, so without preferences they are simply
    // stored again.
    MSDetectionValues detection = m_run.firstDetectorValues;
    DeisotopeValues deisotope = m_run.deisotopeValues;
    if (const NUserPreferences* preferences = GetUserPreferences())
    {
        detection = preferences->detection.values;
        deisotope = preferences->deisotope.values;
    }
    StoreDetectionValues(detection, preview);
    StoreDeisotopeValues(deisotope, preview);
}

void DetectPeptideDialog::SetFromMSRun(Gel& msRun, bool preview)
{
    // A set of the other detector, or none, leaves the window's values as they are.
    MSDetectionValues detection = m_run.firstDetectorValues;
    // The cast of a null pointer gives null, so an MS-Run without detection parameters needs no
    // test of its own.
    if (const auto* set = dynamic_cast<const MSDetectionParameters*>(msRun.GetDetectionParameters()))
        detection = set->values;
    DeisotopeValues deisotope = m_run.deisotopeValues;
    if (const DeisotopeParameters* set = msRun.GetDeisotopeParameters())
        deisotope = set->values;
    StoreDetectionValues(detection, preview);
    StoreDeisotopeValues(deisotope, preview);
}

void DetectPeptideDialog::StoreLastDetectionValues(NUserPreferences& preferences)
{
    // SetLast reads this record back. The second detector's window uses detection2 instead, so
    // neither overwrites the other's last values.
    preferences.detection.values = m_run.firstDetectorValues;
    preferences.detection.SetDefined(true);
    preferences.detection.Stamp();
}

void DetectPeptideDialog::StoreDetectionValues(const MSDetectionValues& values, bool preview)
{
    // The order matters: ShowDetectionValues reads m_run, and a preview must find the new values
    // there.
    m_run.firstDetectorValues = values;
    ShowDetectionValues();
    AfterValuesStored(preview);
}

void DetectPeptideDialog::ShowDetectionValues()
{
    const MSDetectionValues& values = m_run.firstDetectorValues;
    SetRealText(kMassEdit, values.massInDa);
    SetIntText(kTimeEdit, values.timeMin);
    // The slider shows the contrast within its range; the value itself stays as stored.
    if (QTrackBar* slider = GetTrackBar(kContrastSlider))
        slider->SetPosition(values.contrast);
}

void DetectPeptideDialog::ShowDeisotopeValues()
{
    // The tolerance is the only deisotope value with a control here; the charges and isotope count
    // stay in m_run unseen.
    SetIntText(kToleranceEdit, m_run.deisotopeValues.scanTolerance);
}

void DetectPeptideDialog::ApplyDetectionState()
{
    EnableControls(kDetectionControls, int(std::size(kDetectionControls)), m_run.detectionChecked);
}

void DetectPeptideDialog::ApplyDeisotopeState()
{
    EnableControls(kDeisotopeControls, int(std::size(kDeisotopeControls)), m_run.deisotopeChecked);
}
