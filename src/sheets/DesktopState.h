#pragma once

#include "base/NDynamicArray.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "command/NParameterList.h"
#include "project/NWorkspace.h"
#include "sheets/Sheet.h"

#include <memory>
#include <vector>

class GelPane;
class GelProjectLink;
class GelStackPane;
class NInputXML;
class NOutputXML;
class ShowProgress;
class SheetsManager;

// The desktop state: the open sheets with their stacks, MS-Runs and pane views, the current
// sheet and the main window's place, kept in the workspace file. User-interface thread only.

/// The parameter lists of the desktop state, written straight into the workspace file's root.
class SheetsParam : public NParameterList::Def
{
public:
    class SheetParam;
    class StackParam;
    class GelParam;

    SheetsParam();
    [[nodiscard]] static const SheetsParam& Instance();
};

/// One sheet: "Sheet".
class SheetsParam::SheetParam : public NParameterList::Def
{
public:
    SheetParam();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
    [[nodiscard]] static const SheetParam& Instance();
};

/// One stack of a sheet: "Stack".
class SheetsParam::StackParam : public NParameterList::Def
{
public:
    StackParam();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
    [[nodiscard]] static const StackParam& Instance();
};

/// One pane of a stack: "Gel".
class SheetsParam::GelParam : public NParameterList::Def
{
public:
    GelParam();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
    [[nodiscard]] static const GelParam& Instance();
};

/// A window's place: "Location" with "Left", "Top", "Width", "Height".
class WindowLocationParam : public NParameterList::Def
{
public:
    WindowLocationParam();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// The main window as the desktop state sees it; the shell installs the main frame's. Without
/// one no window place is written or restored.
class DesktopWindow
{
public:
    struct Placement
    {
        QPoint position;
        QPoint size;
        bool minimized = false;
        bool maximized = false;
    };

    virtual ~DesktopWindow() = default;
    [[nodiscard]] virtual Placement GetPlacement() = 0;
    virtual void Maximize() = 0;
    /// Out of the maximised state, at position with size.
    virtual void Place(const QPoint& position, const QPoint& size) = 0;

    [[nodiscard]] static DesktopWindow* Get();
    /// Installs window (null: none) and answers the one it replaces; not owned.
    static DesktopWindow* Install(DesktopWindow* window);
};

/// Rebuilds the sheets of match sets (kind 1) and analysis sets (kind 2) from stored stacks;
/// the match-set sheets install one. Without one such entries restore nothing.
class StoredSetSheets
{
public:
    virtual ~StoredSetSheets() = default;
    /// The match-set sheet of the match set holding the stacks' MS-Runs; null when none.
    virtual Sheet* CreateMatchSetSheet(const NDynamicArray<Sheet::StackData*>& stacks) = 0;
    /// An analysis-set sheet named name over the classes holding the MS-Runs; null when none.
    virtual Sheet* CreateAnalysisSetSheet(const NBaseString& name,
                                          const NDynamicArray<Sheet::StackData*>& stacks) = 0;
    /// The match-set sheet's "Show only Enabled Peaks" state, its panes refreshed on a change.
    virtual void SetShowOnlyEnabledPeaks(Sheet& sheet, bool on) = 0;

    [[nodiscard]] static StoredSetSheets* Get();
    static StoredSetSheets* Install(StoredSetSheets* sheets);
};

/// The position moved so that the window's top-left corner lies in the work area and as much of
/// the window as fits with it (a size larger than the area keeps the corner at the area's).
[[nodiscard]] QPoint ClampIntoWorkArea(const QPoint& position, const QPoint& size,
                                       const QRect& workArea);

/// A window restored on several monitors comes wholly inside one work area: the one it
/// overlaps most, else the nearest; each direction of size larger than that area shrinks to
/// it. Empty areas do not count; without any, position and size stay.
void FitIntoWorkAreas(QPoint& position, QPoint& size, const std::vector<QRect>& areas);

/// The state of manager (the defaults alone when null) under the writer's current element.
void WriteDesktopState(SheetsManager* manager, NOutputXML& writer);
/// From the reader's current element (the workspace's root); false without a manager, without
/// "Sheets", or when the state does not read.
bool ReadDesktopState(NInputXML& reader, SheetsManager* manager);

void FillSheetParam(Sheet& sheet, NParameter& list);
void FillStackParam(GelStackPane& stack, NParameter& list);
void FillGelParam(GelPane& pane, NParameter& list);
/// One sheet with its MS-Runs from a "Sheet" list; null when it shows nothing.
Sheet* BuildSheetFromParam(NParameter& sheetList, ShowProgress* progress);
/// The sheet of the stored kind with the stacks' MS-Runs; null for kinds that make none.
Sheet* CreateSheetOfType(const NBaseString& name, const NDynamicArray<Sheet::StackData*>& stacks,
                         int type);
void ApplySheetParam(Sheet* sheet, NParameter& sheetList, ShowProgress* progress);
void RestoreStackCell(NParameter& stackList, Sheet& sheet);
void RestoreStackDisplays(Sheet& sheet, const NBaseString& stackName, NParameter& gels);
/// The "Gel" entries over every stack of every sheet of a state list.
[[nodiscard]] int CountStoredRuns(NParameter& state);

/// The workspace's desktop over the program's sheets manager.
class SheetsDesktop : public WorkspaceDesktop
{
public:
    /// Installs the restore of match-set and analysis-set sheets, and the MS-Runs' link to
    /// their projects that the stored panes name, while the desktop lives.
    SheetsDesktop();
    ~SheetsDesktop() override;
    SheetsDesktop(const SheetsDesktop&) = delete;
    SheetsDesktop& operator=(const SheetsDesktop&) = delete;

    void Write(NOutputXML& writer) override;
    void Read(NInputXML& reader) override;

private:
    std::unique_ptr<StoredSetSheets> m_setSheets;
    StoredSetSheets* m_previousSetSheets = nullptr; // not owned
    std::unique_ptr<GelProjectLink> m_projectLink;
    GelProjectLink* m_previousProjectLink = nullptr; // not owned
};
