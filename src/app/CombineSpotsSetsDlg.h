#pragma once

#include "ui/QDialog.h"

class NBaseString;
class NString;
class NStringArray;
class QPopUpList;
class Sheet;

/// "Combine Peak Sets" (resource 10184): two inputs, an operator and an output, each input and
/// the output a peak-set name of the sheet or the current selection. The choices of the last
/// accepted run are offered again for the life of the process. User-interface thread only.
class CombineSpotsSetsDlg : public QDialog
{
public:
    static constexpr int kResourceId = 10184;
    static constexpr int kFirstId = 1350;
    static constexpr int kSecondId = 1351;
    static constexpr int kOperatorId = 1352;
    static constexpr int kOutputId = 1353;

    /// The name combos offer "Current Selection" and then names, in that order.
    explicit CombineSpotsSetsDlg(const NStringArray& names);
    ~CombineSpotsSetsDlg() override;

    /// Runs the dialog over the sheet's set names until it is cancelled (false) or accepted
    /// with an output that is a proper name and, when it names an existing set, may replace
    /// it; true with the answers (op: 0 "And", 1 "Or", 2 "Not equal", 3 "Exclude"), which are
    /// remembered. Refusals are titled title and show the dialog again.
    static bool Ask(Sheet& sheet, const NBaseString& title, NString& first, NString& second,
                    NString& output, int& op);
    /// Ask over these set names.
    static bool Ask(const NStringArray& names, const NBaseString& title, NString& first,
                    NString& second, NString& output, int& op);

    /// Forgets the remembered choices.
    static void ResetMemory();

private:
    /// The remembered choices shown.
    void ShowRemembered(const NStringArray& names);
    static void SelectName(QPopUpList& combo, const NStringArray& names, const NString& name);
    static void GetSelectedText(QPopUpList& combo, NString& out);

    QPopUpList* m_first;    // owned by the dialog's controls
    QPopUpList* m_second;   // owned by the dialog's controls
    QPopUpList* m_operator; // owned by the dialog's controls
    QPopUpList* m_output;   // owned by the dialog's controls
};
