/*
 * Keeps the second detector's settings in m_run and links them to controls known by bare numbers.
 * ReadControls parses the edits into new records, and ShowDetectionValues and ShowDeisotopeValues
 * write the records back, so both directions must agree on the number and type of each edit.
 * Defaults, last values and an MS-Run's values take the same way through the two store methods,
 * which update m_run before anything is shown or previewed. Detection and deisotope values succeed
 * or fail as separate groups.
 */
#include "detection/DetectPeptideDialog2.h"

#include "base/NStr.h"
#include "command/CommandHost.h"
#include "msrun/Gel.h"
#include "prefs/NUserPreferences.h"
#include "ui/QControl.h"
#include "ui/QTextControl.h"

namespace
{
// Separate from the pointer of the same name in the first detector's window, so both windows can
// exist at once.
DetectPeptideDialog2* g_instance = nullptr;

// The edits that follow the "Detection" box. 1313 belongs here although it lies beyond the
// deisotope edits 1309 to 1312.
constexpr int kDetectionEdits[] = {1301, 1302, 1303, 1304, 1305, 1306, 1307, 1313};
constexpr int kDeisotopeEdits[] = {1309, 1310, 1311, 1312};
// Used only by SetParameterLabels; ApplyDeisotopeState passes the edits alone, so these labels do
// not follow the box.
constexpr int kDeisotopeLabels[] = {1209, 1211, 1212, 1213};

// Pairs a control with its untranslated text. The pointer refers to a string literal, which lives
// as long as the program.
struct Label
{
    int identifier;
    const char* text;
};
// A label's number is not always its edit's number less 100. That holds for 1201 to 1207 and 1209,
// but 1211, 1212 and 1213 name the edits 1310, 1311 and 1312, and 1214 names 1313.
constexpr Label kLabels[] = {
    {1201, "Dilate"},
    {1202, "Erode"},
    {1203, "Intensity Threshold %"},
    {1204, "Max Dist X (pixel)"},
    {1205, "Max Dist Y (pixel)"},
    {1206, "Min Size Y"},
    {1207, "Max elution (pixel)"},
    {1214, "Max Peak width (Da)"},
    {1209, "Spectrum tolerance"},
    {1211, "Min Charge"},
    {1212, "Max Charge"},
    {1213, "Nb isotopes min"},
};

// Wraps the initialiser that fills a record by reference, so that the constructor and SetDefault
// can use the defaults as a value.
DeisotopeValues DeisotopeDefaults()
{
    DeisotopeValues values;
    InitDeisotopeRecord(values);
    return values;
}
} // namespace

DetectPeptideDialog2& DetectPeptideDialog2::GetInstance()
{
    if (g_instance == nullptr)
        g_instance = new DetectPeptideDialog2();
    return *g_instance;
}

DetectPeptideDialog2* DetectPeptideDialog2::GetMadeInstance()
{
    return g_instance;
}

DetectPeptideDialog2::DetectPeptideDialog2() : BaseDetectDialog(kResourceId, true)
{
    // Gives m_run complete records before any control is set up. The edits get no text here; they
    // are filled by the first store, for instance when FirstOpen calls SetLast.
    InitDetection2Record(m_run.detectionValues);
    m_run.deisotopeValues = DeisotopeDefaults();
    m_run.title = NStr("Detect Peaks");
    m_run.parent = this;
    SetTitle(NStr("Detect Peaks"));
    SetParameterLabels();
}

DetectPeptideDialog2::~DetectPeptideDialog2()
{
    if (g_instance == this)
        g_instance = nullptr;
}

void DetectPeptideDialog2::SetParameterLabels()
{
    for (const Label& label : kLabels)
        if (QTextControl* text = GetTextControl(label.identifier))
            text->SetText(NStr(label.text));
    // The loop covers the whole range, which is wider than the two edit lists (1300 and 1308 are
    // in neither); a number without a control is passed over.
    for (int identifier = 1300; identifier <= 1313; ++identifier)
        if (QControl* edit = FindControl(identifier))
            edit->SetDelayedCallback(&BaseDetectDialog::OnParameterChanged, 1.0);
    for (const int identifier : kDeisotopeLabels)
        if (QControl* control = FindControl(identifier))
            control->SetState(0);
    for (const int identifier : kDeisotopeEdits)
        if (QControl* control = FindControl(identifier))
            control->SetState(0);
    for (const int identifier : {kDetectionBox, kDeisotopeBox})
        if (QControl* box = FindControl(identifier))
            box->SetActionCallback(&BaseDetectDialog::OnButton);
    // The boxes take their state from m_run, and the enable states below are worked out from the
    // same flags.
    SetChecked(kDetectionBox, m_run.detectionChecked);
    SetChecked(kDeisotopeBox, m_run.deisotopeChecked);
    ApplyDetectionState();
    ApplyDeisotopeState();
}

void DetectPeptideDialog2::FirstOpen()
{
    // The flags are set first because the Apply methods read them from m_run, not from the boxes.
    m_run.detectionChecked = true;
    m_run.deisotopeChecked = true;
    SetChecked(kDetectionBox, true);
    SetChecked(kDeisotopeBox, true);
    ApplyDetectionState();
    ApplyDeisotopeState();
    // Passes false so that opening the window starts no preview by itself.
    SetLast(false);
    m_firstOpen = false;
}

void DetectPeptideDialog2::ReadControls(bool preview)
{
    double maxPeakWidth = 0.0;
    double threshold = 0.0;
    double elution = 0.0;
    int dilate = 0;
    int erode = 0;
    int xMaxDist = 0;
    int yMaxDist = 0;
    int yMinSize = 0;
    // Every edit is read, so that each one that does not parse shows itself.
    bool detection = ParseReal(1313, maxPeakWidth);
    // The parse call comes before &&, so a failure is remembered without stopping the later reads.
    // If only 1303 fails, all eight detection values stay as they were, while the four deisotope
    // values are still stored.
    detection = ParseReal(1303, threshold) && detection;
    detection = ParseReal(1307, elution) && detection;
    detection = ParseInt(1301, dilate) && detection;
    detection = ParseInt(1302, erode) && detection;
    detection = ParseInt(1304, xMaxDist) && detection;
    detection = ParseInt(1305, yMaxDist) && detection;
    detection = ParseInt(1306, yMinSize) && detection;
    int tolerance = 0;
    int minCharge = 0;
    int maxCharge = 0;
    int isotopes = 0;
    bool deisotope = ParseInt(1309, tolerance);
    deisotope = ParseInt(1310, minCharge) && deisotope;
    deisotope = ParseInt(1311, maxCharge) && deisotope;
    deisotope = ParseInt(1312, isotopes) && deisotope;

    if (detection)
    {
        MSDetectionValues2 values;
        // Starts from the detector's defaults, so a field that has no edit still has a defined
        // value.
        InitDetection2Record(values);
        values.maxPeakWidth = float(maxPeakWidth);
        values.intensityThresholdPercent = float(threshold);
        values.maxElutionDuration = float(elution);
        values.dilateValue = dilate;
        values.erodeValue = erode;
        values.xMaxDist = xMaxDist;
        values.yMaxDist = yMaxDist;
        values.yMinSize = yMinSize;
        values.auxReal = 0.0f;
        // At most one of the two stores asks for the preview. If both groups parse it is the
        // deisotope store, once both sets are in place; if only this group parses it is this one.
        StoreDetectionValues(values, preview && !deisotope);
        ApplyDetectionState();
    }
    if (deisotope)
    {
        DeisotopeValues values;
        // All four values come from edits here, so nothing loaded from preferences or an MS-Run is
        // replaced by fixed charges, as it is in the first detector's window.
        values.minCharge = minCharge;
        values.maxCharge = maxCharge;
        values.scanTolerance = tolerance;
        values.nbIsotopeMin = isotopes;
        StoreDeisotopeValues(values, preview);
        ApplyDeisotopeState();
    }
}

void DetectPeptideDialog2::SetDefault(bool preview)
{
    // These defaults are fixed and do not depend on the sheet, unlike the first detector's mass
    // window.
    MSDetectionValues2 detection;
    InitDetection2Record(detection);
    StoreDetectionValues(detection, preview);
    StoreDeisotopeValues(DeisotopeDefaults(), preview);
}

void DetectPeptideDialog2::SetLast(bool preview)
{
    MSDetectionValues2 detection = m_run.detectionValues;
    DeisotopeValues deisotope = m_run.deisotopeValues;
    if (const NUserPreferences* preferences = GetUserPreferences())
    {
        // The detection record is this detector's own, but the deisotope record is the one the
        // first detector's window loads too, so its last values are common to both.
        detection = preferences->detection2.values;
        deisotope = preferences->deisotope.values;
    }
    StoreDetectionValues(detection, preview);
    StoreDeisotopeValues(deisotope, preview);
}

void DetectPeptideDialog2::SetFromMSRun(Gel& msRun, bool preview)
{
    // A set of the other detector, or none, leaves the window's values as they are; so does a
    // missing deisotope set (a detection without deisotoping).
    MSDetectionValues2 detection = m_run.detectionValues;
    // Null both for an MS-Run without a set and for one holding the first detector's type; either
    // way the copy taken above stands.
    if (const auto* set = dynamic_cast<const MSDetectionParameters2*>(msRun.GetDetectionParameters()))
        detection = set->values;
    DeisotopeValues deisotope = m_run.deisotopeValues;
    if (const DeisotopeParameters* set = msRun.GetDeisotopeParameters())
        deisotope = set->values;
    StoreDetectionValues(detection, preview);
    StoreDeisotopeValues(deisotope, preview);
}

void DetectPeptideDialog2::StoreLastDetectionValues(NUserPreferences& preferences)
{
    // Only the detection values are written here, in the record that SetLast reads.
    preferences.detection2.values = m_run.detectionValues;
    preferences.detection2.SetDefined(true);
    preferences.detection2.Stamp();
}

void DetectPeptideDialog2::StoreDetectionValues(const MSDetectionValues2& values, bool preview)
{
    // m_run is updated first, since both showing and previewing work from it.
    m_run.detectionValues = values;
    ShowDetectionValues();
    AfterValuesStored(preview);
}

void DetectPeptideDialog2::ShowDetectionValues()
{
    // The reverse of ReadControls: 1303, 1307 and 1313 are real numbers, the others integers. A
    // change to one edit has to be made in both methods.
    const MSDetectionValues2& values = m_run.detectionValues;
    SetIntText(1301, values.dilateValue);
    SetIntText(1302, values.erodeValue);
    SetRealText(1303, values.intensityThresholdPercent);
    SetIntText(1304, values.xMaxDist);
    SetIntText(1305, values.yMaxDist);
    SetIntText(1306, values.yMinSize);
    SetRealText(1307, values.maxElutionDuration);
    SetRealText(1313, values.maxPeakWidth);
}

void DetectPeptideDialog2::ShowDeisotopeValues()
{
    const DeisotopeValues& values = m_run.deisotopeValues;
    SetIntText(1309, values.scanTolerance);
    SetIntText(1310, values.minCharge);
    SetIntText(1311, values.maxCharge);
    SetIntText(1312, values.nbIsotopeMin);
}

void DetectPeptideDialog2::ApplyDetectionState()
{
    EnableControls(kDetectionEdits, int(std::size(kDetectionEdits)), m_run.detectionChecked);
}

void DetectPeptideDialog2::ApplyDeisotopeState()
{
    // The count comes from the array itself, so an edit added to the list is included without
    // further change.
    EnableControls(kDeisotopeEdits, int(std::size(kDeisotopeEdits)), m_run.deisotopeChecked);
}
