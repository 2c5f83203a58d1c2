#pragma once

#include "ui/QDialog.h"

class NormalizationParameter;
class QEditField;
class QPopUpList;
class QToggleControl;

/// "Peaks Normalization" (resource 700): the value kind, the small-value filter, the window of
/// the ratio histogram and its bin width. User-interface thread only.
class NormalizeDialog : public QDialog
{
public:
    static constexpr int kResourceId = 700;
    static constexpr int kValueId = 1350;
    static constexpr int kFilterId = 1600;
    static constexpr int kPercentId = 1300;
    static constexpr int kSaturatedId = 1601;
    static constexpr int kScaleId = 1301;
    static constexpr int kStepId = 1302;

    explicit NormalizeDialog(NormalizationParameter& settings);
    ~NormalizeDialog() override;

    /// Runs until OK with readable values (a percentage of 0 to 99, a step above 0) or Cancel;
    /// OK stores them in the settings (the value kind stays). True on OK.
    bool Ask();

private:
    void Fill();
    /// The percentage field follows the filter toggle.
    void ApplyFilterState();
    bool Accept();

    NormalizationParameter& m_settings; // not owned
    QPopUpList* m_value;                // owned by the dialog's controls
    QToggleControl* m_filter;
    QEditField* m_percent;
    QToggleControl* m_saturated;
    QEditField* m_scale;
    QEditField* m_step;
};

/// How the normalisation commands ask the user; tests and scripts install another way.
class NormalizationPrompts
{
public:
    virtual ~NormalizationPrompts() = default;
    /// The "Peaks Normalization" dialog over settings; true on OK.
    virtual bool AskSettings(NormalizationParameter& settings) = 0;
    /// The two-field dialog "Slope" and "Offset" (resource 3900) with the texts given; true
    /// with both read as reals.
    virtual bool AskSlopeOffset(const NBaseString& title, const NBaseString& text, float& slope,
                                float& offset) = 0;

    /// The installed prompts, or the program's dialogs.
    [[nodiscard]] static NormalizationPrompts& Get();
    /// Installs prompts (null: the dialogs again) and answers the ones replaced; not owned.
    static NormalizationPrompts* Install(NormalizationPrompts* prompts);
};
