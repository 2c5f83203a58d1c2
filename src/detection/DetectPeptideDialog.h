#pragma once

#include "detection/BaseDetectDialog.h"
#include "detection/DetectionRun.h"

/// The "Detect Peaks" window of the first detector, on dialog resource 10173: the mass window
/// 1300 (Da), the time half-width 1301 (scans) and the contrast slider 1400 under "Detection"
/// (1601), the spectrum tolerance 1304 under "Deisotope" (1602), "Auto Preview", OK, Cancel and
/// Preview. Its runs are those of its DetectionRun with the first detector.
class DetectPeptideDialog : public BaseDetectDialog
{
public:
    static constexpr int kResourceId = 10173;
    static constexpr int kMassEdit = 1300;
    static constexpr int kTimeEdit = 1301;
    static constexpr int kToleranceEdit = 1304;
    static constexpr int kContrastSlider = 1400;

    /// The single window of the class, made on first use; it lives until the program ends.
    [[nodiscard]] static DetectPeptideDialog& GetInstance();
    /// The instance when it was made; null otherwise.
    [[nodiscard]] static DetectPeptideDialog* GetMadeInstance();

    DetectPeptideDialog();
    ~DetectPeptideDialog() override;

    // BaseDetectDialog.
    void FirstOpen() override;
    void ReadControls(bool preview) override;
    /// 3 x the mass step of the sheet's first MS-Run (0.1 without one), 1 scan, contrast 50.
    void SetDefault(bool preview) override;
    void SetLast(bool preview) override;
    void SetFromMSRun(Gel& msRun, bool preview) override;

    [[nodiscard]] const MSDetectionValues& GetDetectionValues() const
    {
        return m_run.firstDetectorValues;
    }

private:
    void StoreLastDetectionValues(NUserPreferences& preferences) override;
    void ShowDeisotopeValues() override;
    void ApplyDetectionState() override;
    void ApplyDeisotopeState() override;
    /// Stores and shows the values, then the preview step.
    void StoreDetectionValues(const MSDetectionValues& values, bool preview);
    void ShowDetectionValues();
};
