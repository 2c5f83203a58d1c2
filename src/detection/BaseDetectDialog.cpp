/*
 * Drives the peak detection window from opening on a sheet, through previews, to OK or cancel.
 * Control callbacks are static: they cast the supervisor back to its window and call its handlers,
 * which leave reading and showing values to the derived windows. Stored values then lead through
 * AfterValuesStored to a preview or to a usable "Preview" button. Open sets the sheet and root
 * node that later steps rely on, and Close forgets them. All windows share the auto-preview flag,
 * the preferences pointer and one list, through which the open window is found.
 */
#include "detection/BaseDetectDialog.h"

#include "base/NException.h"
#include "base/NStr.h"
#include "command/CommandHost.h"
#include "detection/DetectPeptideDialog.h"
#include "detection/DetectPeptideDialog2.h"
#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "project/DetectPeaksWindow.h"
#include "project/LoadedMatches.h"
#include "project/MatchSet.h"
#include "project/NPopulation.h"
#include "prefs/NUserPreferences.h"
#include "prefs/UserParameterInformation.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/CommandWithDynamicPopup.h"
#include "ui/QApplication.h"
#include "ui/QControl.h"
#include "ui/QEditField.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QTextControl.h"
#include "ui/QToggleControl.h"
#include "ui/QToolBar.h"
#include "ui/QWindowPeer.h"
#include "ui/ToolBarButton.h"

#include <algorithm>
#include <cstdio>

namespace
{
bool g_autoPreview = true;
NUserPreferences* g_preferences = nullptr;

// Being local to the function, the list is built at its first use, so it exists for the first
// window whatever the order in which static objects of different files are initialised.
std::vector<BaseDetectDialog*>& Windows()
{
    static std::vector<BaseDetectDialog*> windows;
    return windows;
}

// The parent is chosen when a window is made; without a sheets manager the application takes that
// place.
QCommander* ChainParent()
{
    if (SheetsManager* manager = GetSheetsManager())
        return manager;
    return QApplication::Get();
}

void RequestCommandStates()
{
    if (SheetsManager* manager = GetSheetsManager())
        manager->RequestCommandStateRefresh();
}

// No sheet counts as neither kind, so OK starts no run when there is no current sheet.
bool ShowsMatchOrAnalysisSet(const Sheet* sheet)
{
    return sheet != nullptr && (sheet->GetKind() == Sheet::kMatchSetSheet ||
                                sheet->GetKind() == Sheet::kAnalysisSetSheet);
}

/// The match sets' and sheets' view of the windows.
class WindowFinder : public DetectPeaksWindowFinder
{
public:
    bool IsOpen() override { return FindOpenDetectPeaksWindow() != nullptr; }
    bool IsOpenFor(const Sheet* sheet) override
    {
        const BaseDetectDialog* window = FindOpenDetectPeaksWindow();
        return window != nullptr && window->GetSheet() == sheet;
    }
};
} // namespace

BaseDetectDialog::BaseDetectDialog(int resource, bool withLoad)
    : QWindow(QWindowResource(resource), ChainParent(), nullptr, true)
{
    if (withLoad)
    {
        if (auto* bar = dynamic_cast<QToolBar*>(GetToolBar()))
            (void)bar->AddDynamicPopup(ToolBarButton(kLoadCommand, NStr("Load"), kLoadImage), this,
                                       &BaseDetectDialog::FillLoadMenu, false);
    }
    for (const int button : {kOkButton, kCancelButton, kPreviewButton})
        if (QControl* control = FindControl(button))
            control->SetActionCallback(&BaseDetectDialog::OnButton);
    EnablePreviewButton(false);
    if (QControl* box = FindControl(kAutoPreviewBox))
    {
        if (QTextControl* text = GetTextControl(kAutoPreviewBox))
            text->SetText(NStr("Auto Preview"));
        SetChecked(kAutoPreviewBox, g_autoPreview);
        box->SetActionCallback(&BaseDetectDialog::OnButton);
    }
    Windows().push_back(this);
}

BaseDetectDialog::~BaseDetectDialog()
{
    ClearPreview(m_previewSet);
    auto& windows = Windows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

bool BaseDetectDialog::DoCommand(QMessage& message)
{
    const int number = message.number;
    if (number == kDefaultCommand)
    {
        SetDefault(true);
    }
    else if (number == kLastCommand)
    {
        SetLast(true);
    }
    else if (number >= kFirstRunCommand)
    {
        NDynamicArray<Gel*> runs;
        GetSheetRuns(runs);
        // The number carries only a position, so the runs are listed again in the order
        // FillLoadMenu used. With three runs, 56793 gives index 2, the third run, and 56794 gives
        // index 3, which is ignored.
        const int index = number - kFirstRunCommand;
        if (index < runs.GetCount())
            SetFromMSRun(*runs[index], true);
    }
    return true;
}

void BaseDetectDialog::Show()
{
    QWindow::Show();
    RequestCommandStates();
}

void BaseDetectDialog::Hide()
{
    QWindow::Hide();
    RequestCommandStates();
}

void BaseDetectDialog::CloseWindow()
{
    Close(false);
}

void BaseDetectDialog::PreviewPanes(const NDynamicArray<GelPane*>& panes)
{
    // The run shows its progress and lets input through: a change callback that comes in
    // meanwhile starts no second preview; the running one goes again once with the new values.
    if (m_previewRunning)
    {
        m_previewAgain = true;
        return;
    }
    // Resets the flag even when a run throws. Otherwise one failed preview would leave it set, and
    // later requests would only set m_previewAgain without starting a run.
    struct Running
    {
        bool& flag;
        ~Running() { flag = false; }
    } running{m_previewRunning};
    m_previewRunning = true;
    do
    {
        // Cleared before the run, so only requests that arrive during it cause another pass.
        // Several of them still cost one pass, over the panes of the first call.
        m_previewAgain = false;
        RunOnPanes(panes, true);
    } while (m_previewAgain);
}

void BaseDetectDialog::Preview()
{
    ReadControls(true);
}

void BaseDetectDialog::Open(Sheet* sheet)
{
    if (sheet == nullptr)
        return;
    m_peaksShownByWindow = false;
    m_sheet = sheet;
    m_rootNode = sheet->GetPopulation();
    // Climbs to the top of the population tree, because Close asks this node for the tree's root
    // data to reach the match set.
    while (m_rootNode != nullptr && m_rootNode->GetParent() != nullptr)
        m_rootNode = m_rootNode->GetParent();
    // Open leaves m_firstOpen as it is, so an override of FirstOpen has to clear it or it runs
    // again at each opening.
    if (m_firstOpen)
        FirstOpen();
    ClearPreview(m_previewSet);
    RefreshPreviewSet(m_previewSet);

    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    if (panes.GetCount() > 0)
    {
        GelPane* firstShown = nullptr;
        bool anyBox = false;
        for (GelPane* pane : panes)
        {
            if (!pane->IsVisible())
                continue;
            if (firstShown == nullptr)
                firstShown = pane;
            // One box on any visible pane is enough to leave the user's selection alone; hidden
            // panes do not count.
            anyBox = anyBox || pane->HasSelectionBox();
        }
        if (firstShown != nullptr && !anyBox)
        {
            // The central half of the image.
            const QRect image = firstShown->GetGel().GetImageRect();
            // Edges are inclusive, hence + 1 here and - 1 below. An image from 0 to 99 has w =
            // 100, so the box runs from 25 to 74 and is 50 pixels wide. An inverted rectangle
            // counts as size 0.
            const int w = std::max(0, image.right - image.left + 1);
            const int h = std::max(0, image.bottom - image.top + 1);
            const int left = image.left + w / 4;
            const int top = image.top + h / 4;
            firstShown->SetSelectionBox(QRect(left, top, left + w / 2 - 1, top + h / 2 - 1),
                                        QPoint(-32000, -32000));
        }
        // The first pane's state stands for all panes of the sheet.
        if (panes[0]->GetSpotOverlays().IsHiddenAsAWhole())
        {
            for (GelPane* pane : panes)
                pane->GetSpotOverlays().SetPeaksVisibility(NVisualObject::kSetVisible);
            // Remembered so that Close hides the peaks again on cancel; after OK they stay shown.
            m_peaksShownByWindow = true;
        }
    }
    Show();
    EnablePreviewButton(!g_autoPreview);
}

void BaseDetectDialog::Close(bool ok)
{
    // Comes before ClearPreview, because a change callback set off by a pending edit can draw a
    // new preview.
    QControl::DeliverPendingEdit();
    ClearPreview(m_previewSet);
    if (!ok && m_peaksShownByWindow && m_sheet != nullptr)
    {
        NDynamicArray<GelPane*> panes;
        m_sheet->GetAllPanes(panes);
        for (GelPane* pane : panes)
            pane->GetSpotOverlays().SetPeaksVisibility(NVisualObject::kClearVisible);
    }
    bool ended = false;
    // Hides the window and forgets the sheet first, so IsOpen is already false when the loaded
    // matches are cleared and their update is scheduled. The root is copied before its member is
    // reset, and a null at any step towards the matches just skips that update.
    auto end = [&]
    {
        if (ended)
            return;
        ended = true;
        Hide();
        m_sheet = nullptr;
        NPopulation* root = m_rootNode;
        m_rootNode = nullptr;
        NPopulation::RootData* data = root != nullptr ? root->GetTreeRootData() : nullptr;
        MatchSet* set = data != nullptr ? data->GetMatchSet() : nullptr;
        if (LoadedMatches* loaded = set != nullptr ? set->GetLoaded() : nullptr)
            loaded->ClearAndScheduleUpdate();
    };
    // With neither page ticked, OK runs nothing, stores no values and only closes the window.
    if (ok && (IsDetectionChecked() || IsDeisotopeChecked()))
    {
        // The run covers the sheet that is current at OK. When that is not a match set or analysis
        // set sheet, the function returns before end(), so the window stays open on its own sheet.
        Sheet* current = CommandHost::Get().GetCurrentSheet();
        if (!ShowsMatchOrAnalysisSet(current))
            return;
        // Reads the controls without a preview so that the run uses what they show. Storing comes
        // before the run, which keeps the values as "Last" even if the run fails.
        ReadControls(false);
        StoreLastValues();
        NDynamicArray<GelPane*> panes;
        current->GetAllPanes(panes);
        try
        {
            RunOnPanes(panes, false);
        }
        catch (const NException& exception)
        {
            // The error is shown here and the window still closes. Other exceptions close it too,
            // but then go on to the caller.
            NException::Show(exception);
        }
        catch (...)
        {
            end();
            throw;
        }
    }
    end();
}

bool BaseDetectDialog::IsOpen() const
{
    return m_sheet != nullptr && IsVisible() && !IsMinimized();
}

void BaseDetectDialog::EnablePreviewButton(bool enable)
{
    // Kept apart from the control's state, so IsPreviewButtonUsable can answer for a window that
    // has no such button.
    m_previewEnabled = enable;
    if (QControl* button = FindControl(kPreviewButton))
        button->SetState(enable ? 2 : 3);
}

bool BaseDetectDialog::IsPreviewButtonUsable()
{
    QControl* button = FindControl(kPreviewButton);
    // A button that is missing or has no peer does not count as hidden; then m_previewEnabled and
    // the window's own visibility decide.
    return m_previewEnabled && IsVisible() && (button == nullptr || button->GetPeer() == nullptr ||
                                               button->IsVisible());
}

void BaseDetectDialog::Activate()
{
    if (QWindowPeer* peer = GetPeer(); peer != nullptr && IsVisible())
        peer->ShowAndActivate();
}

bool BaseDetectDialog::IsAutoPreview()
{
    return g_autoPreview;
}

void BaseDetectDialog::SetAutoPreview(bool on)
{
    g_autoPreview = on;
}

void BaseDetectDialog::SetUserPreferences(NUserPreferences* preferences)
{
    g_preferences = preferences;
}

NUserPreferences* BaseDetectDialog::GetUserPreferences()
{
    return g_preferences;
}

const std::vector<BaseDetectDialog*>& BaseDetectDialog::GetWindows()
{
    return Windows();
}

void BaseDetectDialog::DeleteWindows()
{
    // Each destructor removes its window from this list, which ends the loop. An iterator over the
    // list would be invalidated by the same removal.
    while (!Windows().empty())
        delete Windows().back();
}

void BaseDetectDialog::AfterValuesStored(bool preview)
{
    if (preview)
    {
        EnablePreviewButton(false);
        RunPreview(m_previewSet);
    }
    else
    {
        EnablePreviewButton(!g_autoPreview);
    }
}

bool BaseDetectDialog::ParseInt(int identifier, int& value)
{
    auto* edit = dynamic_cast<QEditField*>(FindControl(identifier));
    // A missing control, or one of another type, also gives false, but there is no text to select.
    if (edit == nullptr)
        return false;
    if (edit->GetInt(value))
        return true;
    edit->SetSelection(0, 1000);
    return false;
}

bool BaseDetectDialog::ParseReal(int identifier, double& value)
{
    auto* edit = dynamic_cast<QEditField*>(FindControl(identifier));
    if (edit == nullptr)
        return false;
    if (edit->GetReal(value))
        return true;
    edit->SetSelection(0, 1000);
    return false;
}

void BaseDetectDialog::SetIntText(int identifier, int value)
{
    if (QTextControl* text = GetTextControl(identifier))
        text->SetText(NString(std::to_string(value).c_str()));
}

void BaseDetectDialog::SetRealText(int identifier, double value)
{
    char buffer[64];
    // The text can lose digits: 0.12345678 is shown as 0.123457 and 1234567 as 1.23457e+06. A
    // value read back from the edit may therefore differ from the one that was set.
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    if (QTextControl* text = GetTextControl(identifier))
        text->SetText(NStr(buffer));
}

void BaseDetectDialog::EnableControls(const int* identifiers, int count, bool enable)
{
    for (int i = 0; i < count; ++i)
        if (QControl* control = FindControl(identifiers[i]))
            control->SetState(enable ? 2 : 3);
}

void BaseDetectDialog::SetChecked(int identifier, bool checked)
{
    if (QToggleControl* box = GetToggleControl(identifier))
        box->SetChecked(checked);
}

bool BaseDetectDialog::IsChecked(int identifier) const
{
    QToggleControl* box = GetToggleControl(identifier);
    return box != nullptr && box->IsChecked();
}

void BaseDetectDialog::OnParameterChanged(QControlsSupervisor* supervisor, QControl*)
{
    // Without "Auto Preview" the controls are still read; only the preview is left out.
    if (auto* window = dynamic_cast<BaseDetectDialog*>(supervisor))
        window->ReadControls(g_autoPreview);
}

void BaseDetectDialog::OnDetectionBox()
{
    m_run.detectionChecked = IsChecked(kDetectionBox);
    ApplyDetectionState();
    // Unlike OnDeisotopeBox, this handler starts no preview run. The old preview goes, and the set
    // is refreshed only while at least one page is ticked.
    ClearPreview(GetPreviewSet());
    if (m_run.detectionChecked || m_run.deisotopeChecked)
        RefreshPreviewSet(GetPreviewSet());
}

void BaseDetectDialog::OnDeisotopeBox()
{
    m_run.deisotopeChecked = IsChecked(kDeisotopeBox);
    ApplyDeisotopeState();
    // A new run follows only while detection is ticked, whatever the "Auto Preview" box says. With
    // deisotoping alone the set is cleared and refreshed, and with neither page it stays cleared.
    if (m_run.detectionChecked)
    {
        RunPreview(GetPreviewSet());
    }
    else
    {
        ClearPreview(GetPreviewSet());
        if (m_run.deisotopeChecked)
            RefreshPreviewSet(GetPreviewSet());
    }
}

void BaseDetectDialog::StoreDeisotopeValues(const DeisotopeValues& values, bool preview)
{
    // Stored first, because ShowDeisotopeValues gets no arguments and a preview run works from
    // m_run.
    m_run.deisotopeValues = values;
    ShowDeisotopeValues();
    AfterValuesStored(preview);
}

void BaseDetectDialog::RunOnPanes(const NDynamicArray<GelPane*>& panes, bool preview)
{
    // Set again for each run, since the same window is reopened on other sheets.
    m_run.sheet = GetSheet();
    m_run.parent = this;
    m_run.RunOnPanes(panes, CommandHost::Get().GetCurrentSheet(), preview);
}

void BaseDetectDialog::StoreLastValues()
{
    NUserPreferences* preferences = GetUserPreferences();
    if (preferences == nullptr)
        return;
    // An unticked page leaves its earlier "Last" values untouched.
    if (m_run.detectionChecked)
        StoreLastDetectionValues(*preferences);
    if (m_run.deisotopeChecked)
    {
        preferences->deisotope.values = m_run.deisotopeValues;
        preferences->deisotope.SetDefined(true);
        preferences->deisotope.Stamp();
    }
}

void BaseDetectDialog::OnAutoPreviewBox()
{
    g_autoPreview = IsChecked(kAutoPreviewBox);
    // A usable "Preview" button marks a preview still due, so ticking the box runs it at once.
    // Unticking leaves the button as it is until values are stored again.
    if (g_autoPreview && IsPreviewButtonUsable())
    {
        EnablePreviewButton(false);
        RunPreview(m_previewSet);
    }
}

void BaseDetectDialog::OnButton(QControlsSupervisor* supervisor, QControl* control)
{
    auto* window = dynamic_cast<BaseDetectDialog*>(supervisor);
    if (window == nullptr || control == nullptr)
        return;
    switch (control->GetIdentifier())
    {
    case kOkButton:
        window->Close(true);
        break;
    case kCancelButton:
        window->Close(false);
        break;
    case kPreviewButton:
        window->Preview();
        break;
    case kAutoPreviewBox:
        window->OnAutoPreviewBox();
        break;
    case kDetectionBox:
        window->OnDetectionBox();
        break;
    case kDeisotopeBox:
        window->OnDeisotopeBox();
        break;
    default:
        break;
    }
}

void BaseDetectDialog::FillLoadMenu(void* data, CommandWithDynamicPopup& popup)
{
    // The constructor passed this as a BaseDetectDialog pointer, so the void pointer has to be
    // cast back to exactly that type and not to a derived window.
    auto* window = static_cast<BaseDetectDialog*>(data);
    (void)popup.AddButton(NStr("Default"), kDefaultCommand, false);
    (void)popup.AddButton(NStr("Last"), kLastCommand, false);
    NDynamicArray<Gel*> runs;
    window->GetSheetRuns(runs);
    for (int i = 0; i < runs.GetCount(); ++i)
        (void)popup.AddButton(runs[i]->GetName(), kFirstRunCommand + i, i == 0);
}

void BaseDetectDialog::GetSheetRuns(NDynamicArray<Gel*>& out) const
{
    // Emptied first, so that a window without a sheet yields no runs instead of the caller's old
    // entries.
    out.RemoveLast(out.GetCount());
    if (m_sheet != nullptr)
        m_sheet->GetAllGels(out);
}

BaseDetectDialog* FindOpenDetectPeaksWindow()
{
    // Should both windows be open, the one made first is returned.
    for (BaseDetectDialog* window : Windows())
        if (window->IsOpen())
            return window;
    return nullptr;
}

void OpenDetectPeaksWindow(Sheet* sheet)
{
    // Any detector number other than 0 opens the second window. Opening one does not close the
    // other.
    if (GetCurrentDetector() == 0)
        DetectPeptideDialog::GetInstance().Open(sheet);
    else
        DetectPeptideDialog2::GetInstance().Open(sheet);
}

namespace
{
WindowFinder g_finder;
}

void InstallDetectPeaksWindowFinder()
{
    (void)DetectPeaksWindowFinder::Install(&g_finder);
}

void UninstallDetectPeaksWindowFinder()
{
    if (DetectPeaksWindowFinder::Get() == &g_finder)
        (void)DetectPeaksWindowFinder::Install(nullptr);
}
