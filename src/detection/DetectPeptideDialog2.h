#pragma once

#include "detection/BaseDetectDialog.h"
#include "detection/DetectionRun.h"

/// The "Detect Peaks" window of the second detector, on dialog resource 10210: the detection
/// page (1601) of the detector's values, the deisotope page (1602), "Auto Preview", OK, Cancel
/// and Preview. Its runs are those of its DetectionRun.
class DetectPeptideDialog2 : public BaseDetectDialog
{
public:
    static constexpr int kResourceId = 10210;

    /// The single window of the class, made on first use; it lives until the program ends.
    [[nodiscard]] static DetectPeptideDialog2& GetInstance();
    /// The instance when it was made; null otherwise.
    [[nodiscard]] static DetectPeptideDialog2* GetMadeInstance();

    DetectPeptideDialog2();
    ~DetectPeptideDialog2() override;

    /// The label texts, the change callbacks of the edits, the deisotope page shown, the check
    /// boxes' handlers and the enable states.
    void SetParameterLabels();

    // BaseDetectDialog.
    void FirstOpen() override;
    void ReadControls(bool preview) override;
    void SetDefault(bool preview) override;
    void SetLast(bool preview) override;
    void SetFromMSRun(Gel& msRun, bool preview) override;

    [[nodiscard]] const MSDetectionValues2& GetDetectionValues() const
    {
        return m_run.detectionValues;
    }

private:
    void StoreLastDetectionValues(NUserPreferences& preferences) override;
    void ShowDeisotopeValues() override;
    void ApplyDetectionState() override;
    void ApplyDeisotopeState() override;
    /// Stores and shows the values, then the preview step.
    void StoreDetectionValues(const MSDetectionValues2& values, bool preview);
    void ShowDetectionValues();
};
