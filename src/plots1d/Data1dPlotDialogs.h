#pragma once

#include "ui/QDialog.h"

class Data1dPlotReport;

/// "Set Interval" (resource 3900): the plot's interval between two bounds of its whole range.
class EditIntervalDlg : public QDialog
{
public:
    explicit EditIntervalDlg(Data1dPlotReport& window);
    /// The two numbers typed, ordered, become the plot's interval.
    void Apply();

private:
    Data1dPlotReport& m_window;
};

/// "Intensity Scale" (resource 10156): a dynamic scale, the same for every curve or not, or a
/// fixed one between two bounds.
class EditIntensityScaleDlg : public QDialog
{
public:
    explicit EditIntensityScaleDlg(Data1dPlotReport& window);
    /// "Fixed" disables the check box and its group and enables the bounds; "Dynamic" the
    /// reverse.
    void SetFixed(bool fixed);
    [[nodiscard]] bool IsFixed() const { return m_fixed; }
    void Apply();

private:
    static void OnRadio(QControlsSupervisor* supervisor, QControl* control);

    Data1dPlotReport& m_window;
    bool m_fixed = false;
};
