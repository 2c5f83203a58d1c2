#pragma once

#include "app/CategoryEditorControls.h"
#include "app/DescriptionCategoryList.h"
#include "app/OptionsPageValues.h"
#include "ui/QWindow.h"

class NUserPreferences;
class OptionsRefresh;

/// "General" (resource 10051): orientation, import mass step, end-of-import message, update
/// check.
class DlgPreference_TabGeneralSpexia : public QWindow
{
public:
    static constexpr int kResourceId = 10051;
    explicit DlgPreference_TabGeneralSpexia(NUserPreferences& preferences);
    /// The controls into the preferences; see GeneralPageValues::Apply.
    void Apply(OptionsRefresh& refresh);
    [[nodiscard]] GeneralPageValues GetValues() const;

private:
    NUserPreferences& m_preferences;
};

/// "Display" (resource 10052): the six display colours, unit, dual colour, outliner.
class DlgPreference_TabDisplay : public QWindow
{
public:
    static constexpr int kResourceId = 10052;
    explicit DlgPreference_TabDisplay(NUserPreferences& preferences);
    /// The pickers to the default colours; the colour table waits for OK.
    void ResetAll();
    void Apply(OptionsRefresh& refresh);
    [[nodiscard]] DisplayPageValues GetValues() const;

private:
    NUserPreferences& m_preferences;
    DisplayPageValues m_before; // the colour table when the page was built
};

/// "Annotations" (resource 10053): the permanent annotation categories and the folder of
/// annotation file links.
class DlgPreference_TabAnnotations : public QWindow
{
public:
    static constexpr int kResourceId = 10053;
    explicit DlgPreference_TabAnnotations(NUserPreferences& preferences);
    void AddPermanentCategory();
    void DeleteCategory();
    void RenameCategory();
    void ChooseLinkFolder();
    void Apply(OptionsRefresh& refresh);
    [[nodiscard]] CategoryEditorControls& GetEditor() { return m_editor; }

private:
    NUserPreferences& m_preferences;
    CategoryEditorControls m_editor;
};

/// "MS-Run Descriptions" (resource 10054): the permanent MS-Run description categories.
class DlgPreference_TabGelDescriptions : public QWindow
{
public:
    static constexpr int kResourceId = 10054;
    explicit DlgPreference_TabGelDescriptions(NUserPreferences& preferences);
    /// Copies of categories become the working list.
    void LoadCategories(const GelDescriptionCategoryManager& categories);
    void DeleteCategory();
    void AddCategory();
    void Apply();
    [[nodiscard]] const DescriptionCategoryList& GetList() const { return m_list; }

private:
    void UpdateDeleteButton();
    void OnSelection();

    NUserPreferences& m_preferences;
    DescriptionCategoryList m_list;
};

/// "Quantification" (resource 10055): the default value type; the DIGE type and the area flag
/// stay hidden.
class DlgPreference_TabQuantification : public QWindow
{
public:
    static constexpr int kResourceId = 10055;
    explicit DlgPreference_TabQuantification(NUserPreferences& preferences);
    void Apply(OptionsRefresh& refresh);
    [[nodiscard]] QuantificationPageValues GetValues() const;

private:
    NUserPreferences& m_preferences;
};

/// The description name dialog of the MS-Run Descriptions page (resource 4000): a name that is
/// not empty and none of refused (ignoring case). False when cancelled.
bool AskNewDescriptionCategoryName(const NBaseString& title, const NBaseString& prompt,
                                   const NStringArray& refused, NString& out, QBaseWindow* parent);

/// Runs the Options dialog over the preferences; true when left with OK (the five pages then
/// applied in tab order).
bool ShowOptionsDialog(NUserPreferences& preferences, OptionsRefresh& refresh);
/// ShowOptionsDialog over the application's preferences and image area; after OK the workspace
/// window counts as modified.
void RunOptionsCommand();
/// The executes of "Options" (40256) and "Edit Categories Attributes" (40860); both always
/// report success.
void InstallOptionsExecutes();
