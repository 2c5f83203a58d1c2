#pragma once

#include "base/NDynamicArray.h"
#include "base/NModificationNotifier.h"
#include "base/NString.h"
#include "display/ContrastWindowHost.h"
#include "display/GrayMappingViews.h"
#include "numeric/IntensityHistogram.h"
#include "numeric/MappingImageToPixmap.h"
#include "ui/QWindow.h"

#include <memory>

class Gel;
class QEditField;
class QPopUpList;
class QPushText;
class QToggleText;
class QTrackBar;

/// "Adjust Contrast" (resource 10082): the contrast mapping of the current sheet's MS-Runs
/// over the histogram of one of them, previewed 0.5 s after the last change and applied as
/// runs of "Contrast Mapping". One docked window for the program, made on first use and then
/// hidden rather than deleted. InstallHost makes the commands reach it.
/// User-interface thread only.
class GrayMappingDialog : public QWindow, public GrayMappingEditor
{
public:
    using RuntimeClass = TRuntimeClass<GrayMappingDialog, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10082;
    static constexpr int kMaxFieldId = 1300;
    static constexpr int kMinFieldId = 1301;
    static constexpr int kColorsListId = 1351;
    static constexpr int kUnitListId = 1352;
    static constexpr int kRunListId = 1353;
    static constexpr int kInvertId = 1603;
    static constexpr int kApplyId = 1;
    static constexpr int kBendingId = 1108;
    static constexpr int kStripId = 1200;
    static constexpr int kRootViewId = 1201;
    static constexpr int kContrastLabelId = 1205;
    static constexpr int kUnitLabelId = 1207;
    static constexpr int kColorsLabelId = 1209;
    static constexpr int kContrastCommand = 6262;
    static constexpr int kDockingKind = 6;
    /// Seconds from the last change to the preview.
    static constexpr double kPreviewDelay = 0.5;
    /// The units of the fields.
    static constexpr int kIntensity = 0;
    static constexpr int kPercent = 1;
    /// The colour tables the list offers.
    static constexpr int kListedTables = 12;

    /// The window, made on first call.
    [[nodiscard]] static GrayMappingDialog& GetInstance();
    /// Null before the first GetInstance.
    [[nodiscard]] static GrayMappingDialog* Find();
    /// Deletes the window (at exit).
    static void DestroyInstance();
    /// The contrast window host that makes the window on first opening (true), or the base
    /// host again (false).
    static void InstallHost(bool install);
    ~GrayMappingDialog() override;

    void RefreshFromSheet();
    void SetCurrentMSRun(Gel* gel);
    void SetRange(std::int32_t minGray, std::int32_t maxGray, bool writeFields, bool moveHandles);
    void SetBending(double bending);
    void SetColours(int table, bool invert);
    void Apply(bool toSelection);
    /// The edit handler with the two field texts.
    void OnFieldsEdited(const NBaseString& minText, const NBaseString& maxText);
    /// OnFieldsEdited with the two fields' texts.
    void ApplyFields();
    /// The unit list chose unit.
    void SetUnit(int unit);
    /// The track bar moved to b.
    void OnTrackBar(int b);
    /// The field text of value in the current unit.
    [[nodiscard]] NString FieldText(std::int32_t value, bool isMax) const;

    [[nodiscard]] Gel* GetCurrentMSRun() const { return m_current; }
    [[nodiscard]] const NDynamicArray<Gel*>& GetMSRuns() const { return m_gels; }
    [[nodiscard]] int GetUnit() const { return m_unit; }
    [[nodiscard]] GrayMappingRootView* GetRootView() const { return m_root; }
    [[nodiscard]] ColorListView* GetColorStrip() const { return m_strip; }
    [[nodiscard]] static bool IsWritingFields() { return s_writingFields; }

    // GrayMappingEditor.
    [[nodiscard]] const MappingImageToPixmap& GetEditedMapping() const override
    {
        return m_mapping;
    }
    [[nodiscard]] const IntensityHistogram& GetHistogram() const override { return m_histogram; }
    void OnHandlesDragged(std::int32_t minGray, std::int32_t maxGray) override;

    // QWindow.
    /// Docked first, then shown.
    void Show() override;
    /// Hidden, then undocked.
    void Hide() override;
    [[nodiscard]] int GetDockingKind() const override;
    /// Forgets the MS-Runs, cancels the preview and hides.
    void CloseWindow() override;

    /// Visible.
    [[nodiscard]] bool IsShown() const;
    /// RefreshFromSheet and Show.
    void Open();
    /// Refreshes while visible.
    void Refresh();

private:
    GrayMappingDialog();

    class Listener : public NModificationNotifier::Listener
    {
    public:
        Listener(GrayMappingDialog& dialog, NModificationNotifier::Object* object)
            : NModificationNotifier::Listener(object), m_dialog(dialog)
        {
        }
        void OnNotify() override;

    private:
        GrayMappingDialog& m_dialog;
    };

    static void RunPreview(void* dialog);
    void SchedulePreview();
    void WriteFields();
    /// Fractions to the range control, curve and redraws.
    void UpdateViews(bool moveHandles);
    void RedrawViews();

    GrayMappingRootView* m_root = nullptr; // owned
    ColorListView* m_strip = nullptr;      // owned
    QEditField* m_minField;
    QEditField* m_maxField;
    QPopUpList* m_runList;
    QPopUpList* m_colorsList;
    QPopUpList* m_unitList;
    QToggleText* m_invertBox;
    QPushText* m_apply;
    QTrackBar* m_bending;
    NDynamicArray<Gel*> m_gels; // not owned
    Gel* m_current = nullptr;   // not owned
    std::unique_ptr<Listener> m_sheetListener;
    std::unique_ptr<Listener> m_managerListener;
    int m_unit = kPercent;
    MappingImageToPixmap m_mapping;
    IntensityHistogram m_histogram;
    static bool s_writingFields;
};
