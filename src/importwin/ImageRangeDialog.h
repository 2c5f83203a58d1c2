#pragma once

#include "ui/QDialog.h"

class NFilePath;
class QEditField;
class QToggleControl;

/// "Images range to extract" (resource 10111): the first and last image of a file to import and
/// whether they are added up into one summary image. User-interface thread only.
class ImageRangeDialog : public QDialog
{
public:
    static constexpr int kResourceId = 10111;
    static constexpr int kStepsLabelId = 1200;
    static constexpr int kStepsId = 1300;
    static constexpr int kMinimumId = 1301;
    static constexpr int kMaximumId = 1302;
    static constexpr int kSummaryId = 1600;

    /// The range of path's images within first..last (from 0), which come in as the proposal and
    /// go out as the choice; false when cancelled.
    static bool Ask(QBaseWindow* parent, const NFilePath& path, int& first, int& last,
                    bool& summary);

    ImageRangeDialog(QBaseWindow* parent, const NFilePath& path, int first, int last);
    ~ImageRangeDialog() override;

    /// Runs until a valid range is given (an invalid one is refused and the fields go back to
    /// the proposal) or the user cancels.
    bool Run(int& first, int& last, bool& summary);

private:
    bool Accept();

    int m_givenFirst;
    int m_givenLast;
    int m_first;
    int m_last;
    QEditField* m_minimum; // owned by the dialog's controls
    QEditField* m_maximum;
    QToggleControl* m_summary;
};
