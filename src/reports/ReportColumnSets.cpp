#include "reports/ReportColumnSets.h"

#include "display/CursorInformation.h"
#include "prefs/ReportColumnDefaults.h"
#include "reports/NGelTable.h"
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
        if (type >= 0 && type < kTypeCount && sets[std::size_t(type)] != nullptr)
            sets[std::size_t(type)](name, out);
        else if (next != nullptr)
            next->GetDefaultColumns(type, name, out);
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
    sets.sets[std::size_t(type)] = set;
    if (!sets.installed)
    {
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
