/*
 * Holds the listeners through which changes of a sheet's match set, its tree and its MS-Runs make
 * one report refresh. The constructor creates them according to what the sheet has, and the
 * destructor releases them group by group in the opposite order.
 */
#include "reports/ReportGroupModificationListener.h"

#include "msrun/Gel.h"
#include "reports/ReportModificationListener.h"
#include "sheets/Sheet.h"

ReportGroupModificationListener::ReportGroupModificationListener(NBaseReport& report, Sheet& sheet,
                                                                 bool withGels)
{
    if (MatchSet* matchSet = sheet.GetMatchSet())
    {
        m_matchSet = std::make_unique<ReportModificationListener<MatchSet>>(*matchSet, report);
        if (NPopulationRoot* root = matchSet->GetRoot().GetRootData())
            m_population =
                std::make_unique<ReportModificationListener<NPopulationRoot>>(*root, report);
    }
    if (!withGels)
        return;
    NDynamicArray<Gel*> gels;
    sheet.GetAllGels(gels);
    for (int i = gels.GetCount() - 1; i >= 0; --i)
    {
        m_others.push_back(std::make_unique<ReportModificationListener<SpotsSetManager>>(
            gels[i]->GetSpotsSetManager(), report));
        m_others.push_back(
            std::make_unique<ReportModificationListener<_BaseGel>>(*gels[i], report));
    }
}

ReportGroupModificationListener::~ReportGroupModificationListener()
{
    m_others.clear();
    m_population.reset();
    m_matchSet.reset();
}

// Each MS-Run counts twice, once for its peak sets and once for itself: a match set with a tree
// and three MS-Runs gives 1 + 1 + 6 = 8.
int ReportGroupModificationListener::GetListenerCount() const
{
    return (m_matchSet != nullptr ? 1 : 0) + (m_population != nullptr ? 1 : 0) +
           int(m_others.size());
}
