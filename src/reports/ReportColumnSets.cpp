/*
 * Answers requests for a report type's default columns from a table of eight function pointers,
 * one slot for each type from 0 to 7. Installing a set writes its slot, and the first install also
 * puts the single ColumnSets object in front of the defaults installed so far. A filled slot
 * answers a request itself; otherwise the request passes on to those earlier defaults. The small
 * functions in between adapt the tables' own templates to the common signature.
 */
#include "reports/ReportColumnSets.h"

#include "display/CursorInformation.h"
#include "prefs/ReportColumnDefaults.h"
#include "reports/ColumnSync.h"
#include "reports/NClassTable.h"
#include "reports/NGelTable.h"
#include "reports/NGroupTable.h"
#include "reports/NSpotTable.h"

#include <array>

namespace
{
constexpr int kTypeCount = 8;

class ColumnSets : public ReportColumnDefaults
{
public:
    void GetDefaultColumns(int type, const NBaseString& name, NColumnArray& out) override
    {
        out.clear();
        // The range test comes first, so a negative or too large type never indexes the array.
        // Such a type goes to next, as does one with an empty slot; without a next, out stays
        // empty.
        if (type >= 0 && type < kTypeCount && sets[std::size_t(type)] != nullptr)
            sets[std::size_t(type)](name, out);
        else if (next != nullptr)
            next->GetDefaultColumns(type, name, out);
    }

    void SyncDataColumns(int type, NColumnArray& columns) override
    {
        // Types not listed, such as 2, keep their columns unchanged; nothing is passed on to next
        // here.
        switch (type)
        {
        case 0:
        case 6:
        case 7:
            (void)SyncPeakSetColumns(columns);
            SyncCategoryColumns(columns);
            break;
        case 1:
            SyncDescriptionColumns(columns);
            break;
        case 3:
            SyncCategoryColumns(columns);
            break;
        case 4:
        case 5:
            (void)SyncPeakSetColumns(columns);
            break;
        default:
            break;
        }
    }

    std::array<ReportColumnSet, kTypeCount> sets{};
    /// The defaults installed before, which answer the other types; not owned.
    ReportColumnDefaults* next = nullptr;
    bool installed = false;
};

ColumnSets& Sets()
{
    static ColumnSets sets;
    return sets;
}

void PeakTableColumns(const NBaseString&, NColumnArray& out)
{
    out = NSpotTable::GetDefaultColumns().GetColumns();
}

void GelTableColumns(const NBaseString& name, NColumnArray& out)
{
    NGelTable::GetDefaultColumns().GetTemplate(name, out);
}

void GroupTableColumns(const NBaseString&, NColumnArray& out)
{
    out = NGroupTable::GetDefaultColumns().GetTemplate();
}

void ClassTableColumns(const NBaseString&, NColumnArray& out)
{
    out = NClassTable::GetDefaultColumns().GetTemplate();
}

void CursorInformationRows(const NBaseString&, NColumnArray& out)
{
    CursorInformation::GetDefaultRows(out);
}

/// The report type of the cursor information window.
constexpr int kCursorInformationType = 2;
} // namespace

void InstallReportColumnSet(int type, ReportColumnSet set)
{
    if (type < 0 || type >= kTypeCount)
        return;
    ColumnSets& sets = Sets();
    // The slot is filled before the object is put in front, so it can already answer for this type
    // when Install runs. Null empties the slot again, but the object stays in front and passes the
    // type on.
    sets.sets[std::size_t(type)] = set;
    if (!sets.installed)
    {
        // Done once only: if a second Install handed back this same object, next would point to
        // itself and a request for an empty slot would recurse without end.
        sets.installed = true;
        sets.next = ReportColumnDefaults::Install(&sets);
    }
}

void InstallObjectTableColumnSets()
{
    InstallReportColumnSet(NSpotTable::kReportType, &PeakTableColumns);
    InstallReportColumnSet(NGelTable::kReportType, &GelTableColumns);
    InstallReportColumnSet(NSpotTable::kIsotopeReportType, &PeakTableColumns);
    InstallReportColumnSet(kCursorInformationType, &CursorInformationRows);
}

void InstallAnalysisTableColumnSets()
{
    InstallReportColumnSet(NGroupTable::kReportType, &GroupTableColumns);
    InstallReportColumnSet(NClassTable::kReportType, &ClassTableColumns);
}
