#pragma once

#include "ui/QDialog.h"

class QTrackBar;

/// "Spots Visibility" (resource 10194): a track bar from 0 to 100 that sets the program-wide
/// visibility factor of the adaptive peak shape, position / 100, while it moves; every change
/// redraws the image area. User-interface thread only.
class SpotsVisibilityDialog : public QDialog
{
public:
    static constexpr int kResourceId = 10194;
    static constexpr int kTrackBarId = 1108;
    static constexpr int kLowCaptionId = 1200;
    static constexpr int kHighCaptionId = 1201;
    static constexpr int kNoteId = 1500;

    /// Hidden, with the track bar at the factor's position.
    explicit SpotsVisibilityDialog(QBaseWindow* parent);
    ~SpotsVisibilityDialog() override;

    /// The factor becomes position / 100; when that changed it, the sheets manager is
    /// invalidated.
    static void ApplyPosition(int position);

    /// Null without a native dialog.
    [[nodiscard]] QTrackBar* GetVisibilityBar() const { return m_trackBar; }

private:
    QTrackBar* m_trackBar; // owned by the dialog's controls
};

/// Runs "Spots Visibility" over parent (null: the main frame) until it is closed; the button
/// applies the final position, another way out keeps what the track bar applied.
void ShowSpotsVisibilityDialog(QBaseWindow* parent = nullptr);
