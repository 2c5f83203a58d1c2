#pragma once

#include "ui/QDialog.h"

class GridLineSettings;
class QBaseWindow;

/// "Grid Settings" (resource 10029): what the grid is attached to ("MS-Run" or "Screen") and
/// the subdivisions along the mass spectrum and the chromatogram. User-interface thread only.
class NGridDlg : public QDialog
{
public:
    static constexpr int kResourceId = 10029;
    static constexpr int kRunRadio = 1600;
    static constexpr int kScreenRadio = 1601;
    static constexpr int kHorizontalEdit = 1300;
    static constexpr int kVerticalEdit = 1301;

    NGridDlg(QBaseWindow* parent, const GridLineSettings& settings);

    /// The typed counts (text without leading digits reads as 0) and the checked radio, through
    /// GridLineSettings::Set: a count below 1 keeps the old value.
    void GetSettings(GridLineSettings& settings);
};
