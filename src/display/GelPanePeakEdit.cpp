// The MS-Run pane's isotope tools: linking isotopes into peptides by a drag, cutting isotopes
// and links out of peptides by a click, each after a question and undone in one step.

#include "display/GelPane.h"

#include "base/MessageBox.h"
#include "base/QuestionKey.h"
#include "command/ClickCmd.h"
#include "command/NCommandManager.h"
#include "display/EditSpotAddIsotopeTask.h"
#include "display/GelPaneHost.h"
#include "display/SelectionsUndo.h"
#include "display/SheetPeakSelection.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Charge.h"
#include "msrun/PeptideEdits.h"
#include "ui/ApplicationQuestion.h"
#include "view/NMouseEvent.h"

#include <algorithm>

namespace
{
/// The pane whose isotope edit is pending; user-interface thread only.
GelPane* s_editingPane = nullptr;

/// Marks the pane's isotope edit as pending while it lives.
class PendingEdit
{
public:
    // Sets the pane and the host's editing flag together; the destructor clears both on every way
    // out of an edit, also when a question is answered with No. It clears rather than restores, so
    // two of these must not be nested.
    explicit PendingEdit(GelPane& pane)
    {
        s_editingPane = &pane;
        GelPaneHost::Get().SetPeakEditing(true);
    }
    // A copy would end the pending edit as soon as it was destroyed, while the original still
    // lives.
    PendingEdit(const PendingEdit&) = delete;
    PendingEdit& operator=(const PendingEdit&) = delete;
    ~PendingEdit()
    {
        s_editingPane = nullptr;
        GelPaneHost::Get().SetPeakEditing(false);
    }
};

/// Image pixels around the click within which a link is cut.
constexpr int kLinkReach = 5;
/// "Unselect All".
constexpr int kUnselectAllCommand = 5441;

// A peptide stands for itself and an isotope for its parent. Null for no spot or a spot without
// parent, which AddIsotopes reads as an isotope that is still free.
Charge* PeptideOf(BaseSpot* spot)
{
    if (spot == nullptr)
        return nullptr;
    if (spot->GetKind() == BaseSpot::kCharge)
        return static_cast<Charge*>(spot->RuntimeCast(Charge::s_runtimeInfo));
    BaseSpot* parent = spot->GetParent();
    return parent != nullptr ? static_cast<Charge*>(parent->RuntimeCast(Charge::s_runtimeInfo))
                             : nullptr;
}

bool AskAddQuestion(const char* title, const char* text)
{
    return AskQuestion(nullptr, GetApplicationQuestionKey(), NStr(title), NStr(text), NStr(""),
                       NStr(""), true, NStr("Yes"), NStr("No"), false, false);
}

/// The selection of every pane of the sheet is saved and cleared under "New User Selection".
void RenewSheetSelection(GelPane& pane)
{
    NCmd& command = GetClickCommand(ClickAction::NewUserSelection);
    const NCommandManager::Record record(&command);
    PushSelectionsUndoOfSheetOf(pane, &command, false, true);
}

/// Selects the peptide's overlay in the pane, making overlays for new peaks first.
void SelectPeptide(GelPane& pane, Charge& peptide)
{
    SpotOverlayManager& layer = pane.GetSpotOverlays();
    BaseSpotOverlay* overlay = layer.GetOverlayOf(peptide);
    if (overlay == nullptr)
    {
        layer.SyncOverlays();
        overlay = layer.GetOverlayOf(peptide);
    }
    // If there is still no overlay after the sync, the peptide simply stays unselected.
    if (overlay != nullptr)
        overlay->ChangeState(NVisualObject::kSetSelected);
}
} // namespace

bool GelPane::IsPeakEditPending() const
{
    return s_editingPane == this;
}

// Compares addresses only, so forgetting one pane leaves an edit pending in another untouched. The
// host's editing flag is not changed here.
void GelPane::ForgetPeakEditingPane(const GelPane& pane)
{
    if (s_editingPane == &pane)
        s_editingPane = nullptr;
}

// The drag gives two peaks, and their peptides decide the edit: two peptides are merged, two free
// isotopes make a new peptide, and a free isotope joins the peptide of the other. Every path
// reports the press as handled.
bool GelPane::AddIsotopes(const NMouseEvent& event)
{
    if (!CheckPeakEditing(false, true, nullptr) || event.button == NMouseEvent::kRight)
        return true;
    const PendingEdit pending(*this);
    const QPoint press = event.GetPositionIn(*this);
    EditSpotAddIsotopeTask task(*this);
    {
        // This record closes right after the drag, so the selection made there is kept apart from
        // the edit, which gets its own record once the question is answered.
        const NCommandManager::Record record(&GetClickCommand(ClickAction::NewUserSelection));
        task.Run(press);
    }
    BaseSpot* first = task.GetFirst();
    BaseSpot* second = task.GetSecond();
    // Without a peak at both ends there is nothing to link, and the press is treated as a click
    // that selects.
    if (first == nullptr || second == nullptr)
    {
        ToggleClickedPeakSelection(ViewToModelPoint(press), event.keys);
        return true;
    }
    if (!task.IsLinkAccepted())
        return true;
    Charge* p1 = PeptideOf(first);
    Charge* p2 = PeptideOf(second);
    NCmd& command = GetClickCommand(ClickAction::AddIsotopes);
    Charge* result = nullptr;
    if (p1 != nullptr && p2 != nullptr)
    {
        if (!AskAddQuestion("Merge peptides",
                            "Do you really want to merge these two peptides together?"))
            return true;
        const NCommandManager::Record record(&command);
        result = &MergePeptides(GetSheet(), *p1, *p2, command);
    }
    else if (p1 == nullptr && p2 == nullptr)
    {
        if (!AskAddQuestion("Create peptide",
                            "Do you really want to create a new peptide from these two isotopes?"))
            return true;
        const NCommandManager::Record record(&command);
        result = &CreatePeptide(GetGel(), *first, *second, task.GetChargeFound(), command);
    }
    else
    {
        if (!AskAddQuestion("Add isotope",
                            "Do you really want to add this isotope to the existing peptide?"))
            return true;
        const NCommandManager::Record record(&command);
        // The peak that already has a peptide shows where to add. With first in a peptide and
        // second free, member is first, added is second and the result is p1.
        BaseSpot& member = p1 != nullptr ? *first : *second;
        BaseSpot& added = p1 != nullptr ? *second : *first;
        AddIsotopeToPeptide(GetSheet(), member, added, command);
        result = p1 != nullptr ? p1 : p2;
    }
    // Every branch that gets here has set the result; the ones answered with No have returned
    // before.
    SelectPeptide(*this, *result);
    return true;
}

// Without a key the click replaces the sheet's selection; with any key it changes the present one.
// A click beside all peaks is recorded as the unselect command instead of a user selection.
void GelPane::ToggleClickedPeakSelection(const QPoint& imagePoint, int keys)
{
    BaseSpotOverlay* hit = m_spotOverlays->FindOverlayAt(imagePoint, true);
    NCmd* unselectAll = NCommandManager::Instance().FindCommand(kUnselectAllCommand);
    if (keys == 0)
    {
        NCmd* command = hit != nullptr ? &GetClickCommand(ClickAction::NewUserSelection)
                                       : unselectAll;
        const NCommandManager::Record record(command);
        PushSelectionsUndoOfSheetOf(*this, command, false, true);
    }
    else
    {
        NCmd* command = hit != nullptr ? &GetClickCommand(ClickAction::ModifyUserSelection)
                                       : unselectAll;
        const NCommandManager::Record record(command);
        PushSelectionsUndo(*this, command, false);
    }
    // The selected state is read only now, after the undo step above, so without a key it is the
    // state left by the clearing.
    if (hit != nullptr)
        SetPeakSelectionInSheet(*this, hit->GetSpot(), !hit->IsSelected());
}

// False only when no peptide is under the press. Refused edits, right presses and a No all return
// true without cutting anything.
bool GelPane::RemoveIsotopes(const NMouseEvent& event)
{
    if (!CheckPeakEditing(true, true, nullptr) || event.button == NMouseEvent::kRight)
        return true;
    const PendingEdit pending(*this);
    RenewSheetSelection(*this);
    const QPoint inPane = event.GetPositionIn(*this);
    // Only peptides and isotopes that belong to one are searched, so a free isotope is never the
    // target.
    BaseSpot* found = FindPeakAt(*this, inPane, BaseSpot::kCharge | BaseSpot::kGroupedIsotope);
    Charge* peptide = PeptideOf(found);
    if (peptide == nullptr)
        return false;
    // Counted before the cut: the cut, the highlighted links and the wording of the question all
    // rest on this number.
    const int n = peptide->GetChildren().GetCount();
    PeptideCut cut{0, 0};
    if (found != peptide)
    {
        const int k = peptide->GetChildren().IndexOf(found);
        if (k < 0)
            return true;
        cut = PeptideCut::AtIsotope(k, n);
    }
    else
    {
        // The peptide was hit rather than one of its isotopes, so the link is sought around the
        // click: a click at x 100 covers 95 to 105. With nothing near, the edit ends without a
        // question.
        const QPoint point = ViewToModelPoint(inPane);
        const QRect square(point.x - kLinkReach, point.y - kLinkReach, point.x + kLinkReach,
                           point.y + kLinkReach);
        const bool centres =
            m_spotOverlays->GetEffectiveShapeMode() == SpotOverlayManager::kModeCrossed;
        int link = -1;
        if (!peptide->FindLinkNear(square, centres, link))
            return true;
        // A lone isotope found through its peptide counts as a click on the isotope.
        cut = link < 0 ? PeptideCut::AtIsotope(0, n) : PeptideCut::AtLink(link, n);
    }

    // Shows the links the cut would take while the question is open. Link j joins isotopes j and j
    // + 1, so n isotopes have links 0 to n - 2, and the bounds keep the loop inside. With n = 5,
    // start 1 and end 3, links 1 and 2 are shown.
    if (BaseSpotOverlay* overlay = m_spotOverlays->GetOverlayOf(*peptide))
        if (auto* charge =
                static_cast<ChargeOverlay*>(overlay->RuntimeCast(ChargeOverlay::s_runtimeInfo)))
            for (int j = std::max(cut.start, 0); j <= std::min(cut.end - 1, n - 2); ++j)
                m_spotOverlays->AddChargeLink(*charge, j);
    // Affects only the wording of the question; the cut itself is the same either way.
    const bool split = cut.Splits(n);
    const bool yes = AskQuestion(
        nullptr, QuestionKey::NoKey, NStr("Remove isotope"), NStr("Do you really want to proceed?"),
        split ? NStr("Removing this middle part will split the peptide in two.")
              : NStr("This part of the peptide will be removed."),
        NStr(""), true, NStr("Yes"), NStr("No"), false, false);
    // Cleared for either answer, and before the cut changes the peptide whose links are shown.
    m_spotOverlays->ClearChargeLinks();
    RenewSheetSelection(*this);
    if (!yes)
        return true;
    // The command record opens only after a Yes, so a declined question records no removal.
    NCmd& command = GetClickCommand(ClickAction::RemoveIsotopes);
    const NCommandManager::Record record(&command);
    (void)CutPeptide(GetSheet(), *peptide, cut, command);
    return true;
}
