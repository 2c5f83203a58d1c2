#include "app/OptionsRefresh.h"

#include "base/NDynamicArray.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "plots1d/Plot1dHooks.h"
#include "sheets/GelStackPane.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

void SheetsOptionsRefresh::RelayoutCurrentSheet()
{
    if (m_manager == nullptr)
        return;
    Sheet* sheet = m_manager->GetCurrentSheet();
    if (sheet == nullptr)
        return;
    sheet->Layout();
    m_manager->Invalidate();
}

void SheetsOptionsRefresh::RelayoutAllStacks()
{
    if (m_manager == nullptr)
        return;
    NDynamicArray<GelStackPane*> stacks;
    m_manager->GetAllStacks(stacks);
    for (int i = 0; i < stacks.GetCount(); ++i)
        stacks[i]->Layout();
}

void SheetsOptionsRefresh::SetPaneOrientation(bool axisInverted)
{
    if (m_manager == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    m_manager->GetAllPanes(panes);
    for (int i = 0; i < panes.GetCount(); ++i)
        if (auto* pane = dynamic_cast<GelPaneMS*>(panes[i]))
        {
            pane->SetTransposed(axisInverted, true);
            pane->Invalidate();
        }
}

void SheetsOptionsRefresh::SetPlotWindowsOrientation(bool)
{
    // The plots read the orientation back from the preference, which is set already.
    SwitchOrientationOfOpenPlots();
}

void SheetsOptionsRefresh::InvalidateImageArea()
{
    if (m_manager != nullptr)
        m_manager->Invalidate();
}

bool SheetsOptionsRefresh::GridLinesShown() const
{
    return m_manager != nullptr && m_manager->GetShowGridLines();
}

void SheetsOptionsRefresh::ReapplyDualColor()
{
    if (m_manager == nullptr)
        return;
    NDynamicArray<Sheet*> sheets;
    m_manager->GetSheets(sheets);
    for (int i = 0; i < sheets.GetCount(); ++i)
    {
        Sheet& sheet = *sheets[i];
        sheet.UpdateDualColorCodes(sheet.IsDualColor());
        if (!sheet.IsDualColor())
            sheet.Invalidate();
    }
}

void SheetsOptionsRefresh::RefreshPlotReports(bool, const QColor&)
{
    // No plot report window exists in the program yet.
}

void SheetsOptionsRefresh::RefreshAllReports()
{
    // No report window exists in the program yet.
}

void SheetsOptionsRefresh::RecomputePeakMeasures()
{
    // The MS-Runs keep no area or volume measures that depend on the flag yet.
}

void SheetsOptionsRefresh::RefreshAnnotationReports()
{
    // No annotation or MS-Run table report window exists in the program yet.
}

void SheetsOptionsRefresh::GetOpenRuns(NDynamicArray<Gel*>& out) const
{
    out.SetCount(0);
    if (m_manager != nullptr)
        m_manager->GetAllGels(out);
}
