#pragma once

#include "base/NStringArray.h"
#include "prefs/StatisticSettings.h"
#include "ui/QDialog.h"

class CommandWithDynamicPopup;
class Gel;
class QMessage;
class Sheet;

/// The choice of the location and dispersion measures of an analysis kind (0 MS-Run analysis,
/// 1 class analysis), with the kind's statistics templates on its tool bar. Each radio enables
/// only its own slider. Kind 0 adds "Reference..." (which asks for the reference MS-Run) and
/// the range ratio; kind 1 the two classes of the tests, which never name the same class.
/// User-interface thread only.
class StatisticsSettingsDlg : public QDialog
{
public:
    static constexpr int kRunResourceId = 10211;
    static constexpr int kClassResourceId = 10212;
    static constexpr int kMeanRadio = 1600;
    static constexpr int kMidrangeRadio = 1601;
    static constexpr int kReferenceRadio = 1602;
    static constexpr int kMsdRadio = 1603;
    static constexpr int kMadRadio = 1604;
    static constexpr int kRangeRadio = 1605;
    /// Each radio's slider is its identifier plus this; the value text plus 200, "%" plus 300.
    static constexpr int kSliderOffset = 100;
    static constexpr int kRatioSlider = 1707;
    static constexpr int kClass1List = 1350;
    static constexpr int kClass2List = 1351;
    static constexpr int kLoadCommand = 39001;
    static constexpr int kSaveCommand = 39002;
    static constexpr int kRemoveCommand = 39602;
    static constexpr int kFirstTemplateCommand = 55555;

    /// On the kind's resource, titled title, over sheet's MS-Runs and classes (sheet may be
    /// null); loads "Default".
    StatisticsSettingsDlg(int kind, Sheet* sheet, const NBaseString& title);

    void SetSettings(const StatisticSettings& settings);
    void GetSettings(StatisticSettings& out);
    /// The template's settings; false when unknown.
    bool LoadTemplate(const NBaseString& name);
    /// "Default", then the stored names without "Current".
    void ListLoadNames(NStringArray& out) const;
    [[nodiscard]] int GetKind() const { return m_kind; }
    [[nodiscard]] const Gel* GetReference() const { return m_reference; }

    bool DoCommand(QMessage& message) override;
    void OnControlAction(QControl* control) override;

private:
    static void FillLoadMenu(void* data, CommandWithDynamicPopup& popup);
    [[nodiscard]] int CheckedRadio(int first, int last) const;
    void CheckRadio(int identifier);
    void SetSlider(int identifier, int position);
    [[nodiscard]] int GetSliderPosition(int identifier) const;
    /// The slider's value text (its identifier plus 100) shows its position.
    void ShowSliderValue(int identifier);
    /// Each radio's slider and texts enabled only while it is checked.
    void UpdateSliders();
    void OnCentralRadio(int identifier);
    /// Asks the reference MS-Run; Mean again when cancelled.
    void ChooseReference();
    void ClearReference();
    /// The other list leaves the class just chosen in list.
    void OnClassList(int list);
    void SelectClasses(const NBaseString& class1, const NBaseString& class2);

    int m_kind;
    Sheet* m_sheet;       // not owned
    const Gel* m_reference = nullptr; // not owned
    bool m_settingUp = true;
    NStringArray m_loadNames;
};
