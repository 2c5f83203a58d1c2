#pragma once

#include "prefs/MSMatchingParameters.h"
#include "ui/QDialog.h"

class QEditField;
class QToggleControl;

/// "Matching parameters" (resource 10149): the mass and time tolerances of a matching run and
/// whether the peptide modifications of earlier matchings are kept. User-interface thread only.
class MatchTolerancesDialog : public QDialog
{
public:
    static constexpr int kResourceId = 10149;
    static constexpr int kMassLabelId = 1200;
    static constexpr int kMassId = 1300;
    static constexpr int kTimeLabelId = 1201;
    static constexpr int kTimeId = 1301;
    static constexpr int kKeepId = 1600;

    MatchTolerancesDialog(const MatchTolerances& values, const NBaseString& xUnitName,
                          const NBaseString& yUnitName);
    ~MatchTolerancesDialog() override;

    /// Runs until OK with tolerances of 0 or more ("Invalid Delta value" refuses a negative one
    /// and shows the values as read) or Cancel; values holds what was read last.
    bool Run(MatchTolerances& values);

private:
    void Fill();
    bool Accept();

    MatchTolerances m_values;
    QEditField* m_mass; // owned by the dialog's controls
    QEditField* m_time;
    QToggleControl* m_keep;
};

/// Asks the tolerances; tests and scripts install another way to answer.
class MatchTolerancesPresenter
{
public:
    virtual ~MatchTolerancesPresenter() = default;
    virtual bool Ask(MatchTolerances& values, const NBaseString& xUnitName,
                     const NBaseString& yUnitName) = 0;
    /// Installs presenter (null: the dialog again) and answers the one it replaces.
    static MatchTolerancesPresenter* Install(MatchTolerancesPresenter* presenter);
};

/// The dialog (or the installed presenter): true with the edited values on OK, false on Cancel.
bool AskMatchingTolerances(MatchTolerances& values, const NBaseString& xUnitName,
                           const NBaseString& yUnitName);
