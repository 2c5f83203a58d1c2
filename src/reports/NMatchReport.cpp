/*
 * Runs the report window that counts matched peaks per MS-Run, for one chosen match set or for all
 * of them. The choice is a bare node pointer that can outlive its node, so Rebuild and UpdateTitle
 * first look it up among the match sets found for the report's sheet and fall back to all when it
 * is missing. Choosing another match set stores the pointer and requests a refresh; Rebuild then
 * hands the choice to the NMatchTable, which does the counting.
 */
#include "reports/NMatchReport.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "msrun/Gel.h"
#include "project/MatchSetsOfGels.h"
#include "project/NPopulation.h"
#include "project/SelectionPresenter.h"
#include "reports/NMatchTable.h"
#include "reports/OpenTableReport.h"
#include "reports/ReportGroupModificationListener.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QMessage.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

#include <algorithm>
#include <vector>

namespace
{
/// The match sets holding two or more MS-Runs of sheet (none without a sheet).
void FindMatchSetsOfSheet(Sheet* sheet, std::vector<NPopulation*>& nodes,
                          std::vector<NString>* names)
{
    std::vector<Gel*> gels;
    if (sheet != nullptr)
    {
        NDynamicArray<Gel*> all;
        sheet->GetAllGels(all);
        gels.assign(all.begin(), all.end());
    }
    // names may be null when the caller wants the nodes alone; when given, ChooseMatchSet relies
    // on names[i] belonging to nodes[i].
    FindMatchSetsOfGels(gels, nodes, names, false);
}
} // namespace

const NRuntimeInfo NMatchReport::s_runtimeInfo("NMatchReport");

int NMatchReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NMatchReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NMatchReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NMatchReport::NMatchReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NTable> table)
    : NTableReport(sheet, title, std::move(table))
{
    AddSynchronizationCommands();
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddStandardButtons(false, true, false, true);
        AddSelectionHistoryCommands(true);
        bar->AddButton(ToolBarButton(kChooseMatchSetCommand, NStr("Choose MatchSet..."), 613),
                       true);
    }
}

NMatchReport::~NMatchReport()
{
    // The listener was given a reference to this report, so it goes before any other part of the
    // report is torn down.
    m_listener.reset();
}

bool NMatchReport::DoCommand(QMessage& message)
{
    return HandleCommand(message);
}

bool NMatchReport::HandleCommand(QMessage& message)
{
    // The command counts as handled even when the user cancels, which is why the result of
    // ChooseMatchSet is dropped.
    if (message.number != kChooseMatchSetCommand)
        return NTableReport::HandleCommand(message);
    (void)ChooseMatchSet(::GetCurrentSheet());
    return true;
}

void NMatchReport::Rebuild()
{
    // Dropped before the sheet test, so that a report without a sheet is left with no listener.
    m_listener.reset();
    Sheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    ForgetMatchSetIfGone();
    m_listener = std::make_unique<ReportGroupModificationListener>(*this, *sheet, true);
    NString title;
    GetTitle(title);
    // The cast is unchecked: the table passed to the constructor must be an NMatchTable.
    static_cast<NMatchTable*>(GetTable())->SetMatchSet(title, sheet, m_matchSet);
    UpdateControl();
}

void NMatchReport::UpdateTitle(bool updating)
{
    // Has to come first, because the name below is read through m_matchSet.
    ForgetMatchSetIfGone();
    NString title(GetReportName(), NStr(" ["));
    if (m_matchSet != nullptr)
        title.Append(m_matchSet->GetName());
    else
        title.Append(NStr(kAllMatchSets));
    title.Append(NStr("]"));
    if (updating)
        title.Append(NStr(kUpdatingText));
    SetTitle(title);
}

NString NMatchReport::GetReportGuid() const
{
    return NString(kGuid);
}

NString NMatchReport::GetReportName() const
{
    return NString(kName);
}

void NMatchReport::ForgetMatchSetIfGone()
{
    if (m_matchSet == nullptr)
        return;
    // Only compared, never read: the node may be gone.
    std::vector<NPopulation*> nodes;
    FindMatchSetsOfSheet(GetSheet(), nodes, nullptr);
    if (std::find(nodes.begin(), nodes.end(), m_matchSet) == nodes.end())
        m_matchSet = nullptr;
}

bool NMatchReport::ChooseMatchSet(Sheet* sheet)
{
    std::vector<NPopulation*> nodes;
    std::vector<NString> names;
    FindMatchSetsOfSheet(sheet, nodes, &names);
    NPopulation* choice = nullptr;
    if (nodes.size() == 1)
    {
        choice = nodes[0];
        ShowMessage(this, NMessageKind::Information, NStr(kName), NStr("No MatchSet to choose"),
                    NStr("There is only one matchSet."), -1);
    }
    else if (nodes.size() > 1)
    {
        NStringArray texts;
        texts.Add(NStr(kAllMatchSets));
        for (const NString& name : names)
            texts.Add(name);
        // List entry 0 is "All MatchSets", so nodes[i] stands at entry i + 1: with nodes[1] chosen
        // before, entry 2 is preselected. A null or vanished choice is not found and preselects
        // entry 0.
        const auto current = std::find(nodes.begin(), nodes.end(), m_matchSet);
        const int selected = current == nodes.end() ? 0 : int(current - nodes.begin()) + 1;
        int chosen = -1;
        if (!SelectionPresenter::Get().SelectOne(NStr(kName), NStr("Please choose one matchSet"),
                                                 texts, selected, chosen))
            return false;
        // The reverse shift: entry 3 gives nodes[2]. Entry 0 leaves choice null, which means all.
        if (chosen > 0 && chosen <= int(nodes.size()))
            choice = nodes[std::size_t(chosen - 1)];
    }
    // Picking the same match set again costs no refresh. When no match set was found, choice is
    // still null here, so an earlier choice is given up.
    if (choice != m_matchSet)
    {
        m_matchSet = choice;
        RequestRefresh();
    }
    return true;
}

NMatchReport* OpenMatchStatisticsTable(Sheet* sheet)
{
    // The cast holds because the runtime info and the factory both name NMatchReport.
    return static_cast<NMatchReport*>(OpenReportInSheet(sheet, NMatchReport::s_runtimeInfo,
                                                        [](Sheet* s) -> NBaseReport*
                                                        { return CreateMatchStatisticsTable(s); }));
}

NMatchReport* CreateMatchStatisticsTable(Sheet* sheet)
{
    auto* report =
        new NMatchReport(sheet, NStr(NMatchReport::kName), std::make_unique<NMatchTable>());
    std::vector<NPopulation*> nodes;
    FindMatchSetsOfSheet(sheet, nodes, nullptr);
    if (nodes.size() == 1)
    {
        // SetMatchSet leaves the title as it was, so the title is renewed here; passing the queued
        // state keeps the updating text while a refresh is pending.
        report->SetMatchSet(nodes[0]);
        report->UpdateTitle(report->IsRefreshQueued());
    }
    return report;
}
