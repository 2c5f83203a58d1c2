#pragma once

#include "base/NDynamicArray.h"
#include "detection/DelegateDrawingManager.h"
#include "detection/DetectionRun.h"
#include "ui/QWindow.h"

#include <vector>

class Gel;
class GelPane;
class NPopulation;
class NUserPreferences;
class Sheet;

/// The "Detect Peaks" window, common to both detectors: opened on one sheet, it previews its
/// parameters on the selection boxes of the selected panes and runs detection and deisotoping
/// on every pane of the sheet at OK. Each window class has one instance for the program's life,
/// hidden while closed. User-interface thread only.
class BaseDetectDialog : public QWindow
{
public:
    static constexpr int kOkButton = 1;
    static constexpr int kCancelButton = 2;
    static constexpr int kPreviewButton = 3;
    static constexpr int kAutoPreviewBox = 1600;
    static constexpr int kDetectionBox = 1601;
    static constexpr int kDeisotopeBox = 1602;
    /// The toolbar's "Load" button and the entries of its menu.
    static constexpr int kLoadCommand = 39001;
    static constexpr int kLoadImage = 307;
    static constexpr int kDefaultCommand = 56789;
    static constexpr int kLastCommand = 56790;
    static constexpr int kFirstRunCommand = 56791;

    /// The window of the dialog resource with a toolbar (its "Load" button withLoad), the
    /// sheets manager its parent in the command chain; appended to the list of all windows.
    BaseDetectDialog(int resource, bool withLoad);
    ~BaseDetectDialog() override;

    // QWindow.
    /// 56789 "Default", 56790 "Last", 56791 + i the sheet's i-th MS-Run; every number is taken.
    bool DoCommand(QMessage& message) override;
    /// Then the command states and the main frame's sheet mode follow.
    void Show() override;
    void Hide() override;
    /// The close box cancels: the window lives on.
    void CloseWindow() override;

    // Its own operations.
    [[nodiscard]] bool IsDetectionChecked() const { return m_run.detectionChecked; }
    [[nodiscard]] bool IsDeisotopeChecked() const { return m_run.deisotopeChecked; }
    /// RunOnPanes in preview mode; asked again while it runs, it runs once more afterwards.
    virtual void PreviewPanes(const NDynamicArray<GelPane*>& panes);
    /// ReadControls with preview.
    virtual void Preview();
    /// Both boxes ticked, the "Last" values without preview.
    virtual void FirstOpen() = 0;
    /// OK (ok) or Cancel.
    virtual void Close(bool ok);
    virtual void ReadControls(bool preview) = 0;
    virtual void SetDefault(bool preview) = 0;
    virtual void SetLast(bool preview) = 0;
    virtual void SetFromMSRun(Gel& msRun, bool preview) = 0;
    /// The detector's run on panes of the window's sheet (all of them in preview mode).
    virtual void RunOnPanes(const NDynamicArray<GelPane*>& panes, bool preview);
    /// The checked pages' values become the preferences' sets ("Last").
    void StoreLastValues();
    [[nodiscard]] const DeisotopeValues& GetDeisotopeValues() const
    {
        return m_run.deisotopeValues;
    }

    /// Opens the window on sheet; nothing without one.
    void Open(Sheet* sheet);
    [[nodiscard]] Sheet* GetSheet() const { return m_sheet; }
    [[nodiscard]] NPopulation* GetRootNode() const { return m_rootNode; }
    /// Open on a sheet and not minimised.
    [[nodiscard]] bool IsOpen() const;
    [[nodiscard]] DelegateDrawingManager::DataSet& GetPreviewSet() { return m_previewSet; }
    [[nodiscard]] bool ArePeaksShownByWindow() const { return m_peaksShownByWindow; }
    void EnablePreviewButton(bool enable);
    /// Visible and enabled.
    [[nodiscard]] bool IsPreviewButtonUsable();
    /// Brings the window to the front.
    void Activate();

    /// The "Auto Preview" box, common to every window.
    [[nodiscard]] static bool IsAutoPreview();
    static void SetAutoPreview(bool on);
    /// The preferences "Last" reads and OK writes (not owned; null: none).
    static void SetUserPreferences(NUserPreferences* preferences);
    [[nodiscard]] static NUserPreferences* GetUserPreferences();
    /// Every window made, in the order they were made.
    [[nodiscard]] static const std::vector<BaseDetectDialog*>& GetWindows();
    /// Deletes every window (the program's end, and tests).
    static void DeleteWindows();

protected:
    /// After values were stored and shown: with preview, the "Preview" button is disabled and
    /// the records preview; without, the button is usable only without "Auto Preview".
    void AfterValuesStored(bool preview);
    /// The text of an edit as an integer or a real; false (its text selected) when it does not
    /// parse.
    bool ParseInt(int identifier, int& value);
    bool ParseReal(int identifier, double& value);
    void SetIntText(int identifier, int value);
    /// Six significant digits.
    void SetRealText(int identifier, double value);
    void EnableControls(const int* identifiers, int count, bool enable);
    void SetChecked(int identifier, bool checked);
    [[nodiscard]] bool IsChecked(int identifier) const;
    /// The change callback of every parameter control: ReadControls with "Auto Preview".
    static void OnParameterChanged(QControlsSupervisor* supervisor, QControl* control);
    /// The check boxes' handlers.
    void OnDetectionBox();
    void OnDeisotopeBox();
    /// Stores and shows the values, then the preview step.
    void StoreDeisotopeValues(const DeisotopeValues& values, bool preview);
    /// The detector's own parts: its "Last" set, its controls' texts and enable states.
    virtual void StoreLastDetectionValues(NUserPreferences& preferences) = 0;
    virtual void ShowDeisotopeValues() = 0;
    virtual void ApplyDetectionState() = 0;
    virtual void ApplyDeisotopeState() = 0;
    void OnAutoPreviewBox();
    /// The action of the buttons and check boxes.
    static void OnButton(QControlsSupervisor* supervisor, QControl* control);

    bool m_firstOpen = true;
    bool m_peaksShownByWindow = false;
    /// The values, the ticked pages and the runs of the window.
    DetectionRun m_run;

private:
    static void FillLoadMenu(void* data, class CommandWithDynamicPopup& popup);
    /// The MS-Runs of the sheet, each once, in sheet order.
    void GetSheetRuns(NDynamicArray<Gel*>& out) const;

    DelegateDrawingManager::DataSet m_previewSet;
    bool m_previewEnabled = false;
    bool m_previewRunning = false;
    bool m_previewAgain = false;
    Sheet* m_sheet = nullptr;
    NPopulation* m_rootNode = nullptr;
};

/// The open, not minimised "Detect Peaks" window; null when none is.
[[nodiscard]] BaseDetectDialog* FindOpenDetectPeaksWindow();
/// Opens the window of the current detector on sheet.
void OpenDetectPeaksWindow(Sheet* sheet);
/// Makes FindOpenDetectPeaksWindow the match sets' and sheets' finder.
void InstallDetectPeaksWindowFinder();
/// Takes it out again when it is the installed one.
void UninstallDetectPeaksWindowFinder();
