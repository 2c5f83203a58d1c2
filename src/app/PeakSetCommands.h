#pragma once

#include <vector>

class NBaseString;
class NString;
class NStringArray;
class Sheet;

/// Installs the executes of the peak-set commands ("Create Peak Set", "Delete Peak Set",
/// "Select Peak Set", "Combine Peak Sets") and of the enabled-peak commands ("Load Enabled
/// Peaks", "Save Enabled Peaks", "Set Enabled Peaks", "Add Enabled Peaks", "Remove Enabled
/// Peaks", "Enabled All Peaks").
void InstallPeakSetExecutes();

/// The dialogs of the peak-set commands; tests install their own. Without one the program's
/// dialogs run.
class PeakSetDialogs
{
public:
    virtual ~PeakSetDialogs() = default;

    /// The combo-box selection dialog (resource 5200): names offered, proposed as the starting
    /// text; true with the text entered.
    virtual bool AskName(const NBaseString& title, const NBaseString& message,
                         const NStringArray& names, const NBaseString& proposed, NString& out) = 0;
    /// The selection dialog with one choice; true with the chosen row.
    virtual bool ChooseOne(const NBaseString& title, const NBaseString& message,
                           const NStringArray& names, int& out) = 0;
    /// The selection dialog with several choices; true with the chosen rows in row order.
    virtual bool ChooseSeveral(const NBaseString& title, const NBaseString& message,
                               const NStringArray& names, std::vector<int>& out) = 0;
    /// "Combine Peak Sets" (CombineSpotsSetsDlg::Ask); true with the answers.
    virtual bool AskCombine(Sheet& sheet, const NBaseString& title, NString& first, NString& second,
                            NString& output, int& op) = 0;

    /// The installed dialogs, or the program's.
    [[nodiscard]] static PeakSetDialogs& Get();
    /// Installs dialogs (null: the program's again) and answers the ones replaced; not owned.
    static PeakSetDialogs* Install(PeakSetDialogs* dialogs);
};
