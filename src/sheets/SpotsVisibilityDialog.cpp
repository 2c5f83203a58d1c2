/*
 * Lets the user set the program-wide visibility factor with a track bar. Moving the bar and
 * pressing OK both go through ApplyPosition, which redraws the sheets when the factor really
 * changed.
 */
#include "sheets/SpotsVisibilityDialog.h"

#include "base/NStr.h"
#include "display/SpotOverlayManager.h"
#include "sheets/SheetsManager.h"
#include "ui/QApplication.h"
#include "ui/QResource.h"
#include "ui/QTrackBar.h"

#include <cmath>

namespace
{
constexpr int kSteps = 100;
} // namespace

SpotsVisibilityDialog::SpotsVisibilityDialog(QBaseWindow* parent)
    : QDialog(QWindowResource(kResourceId), parent, QApplication::Get(), false, nullptr),
      m_trackBar(GetTrackBar(kTrackBarId))
{
    SetMessageText(NStr("Set the visibility"));
    for (const int identifier : {kLowCaptionId, kHighCaptionId, kNoteId})
        if (QControl* control = FindControl(identifier))
            control->SetState(1);
    // Leaving here keeps both callbacks unset, so the OK callback can use m_trackBar without a
    // test.
    if (m_trackBar == nullptr)
        return;
    m_trackBar->SetRange(0, kSteps);
    // Rounded, because a factor of 0.29 times 100 comes out just below 29 and a plain cast would
    // give 28.
    m_trackBar->SetPosition(
        int(std::lround(SpotOverlayManager::GetVisibilityFactor() * double(kSteps))));
    m_trackBar->SetMoveCallback([](QTrackBar& bar) { ApplyPosition(bar.GetPosition()); });
    SetOkCallback(
        [this](QDialog&)
        {
            ApplyPosition(m_trackBar->GetPosition());
            return true;
        });
}

SpotsVisibilityDialog::~SpotsVisibilityDialog() = default;

void SpotsVisibilityDialog::ApplyPosition(int position)
{
    // Reading the factor back spares a redraw when OK repeats the last position.
    const double before = SpotOverlayManager::GetVisibilityFactor();
    SpotOverlayManager::SetVisibilityFactor(double(position) / double(kSteps));
    if (SpotOverlayManager::GetVisibilityFactor() == before)
        return;
    if (SheetsManager* manager = GetSheetsManager())
        manager->Invalidate();
}

void ShowSpotsVisibilityDialog(QBaseWindow* parent)
{
    SpotsVisibilityDialog dialog(parent);
    (void)dialog.RunModal();
}
