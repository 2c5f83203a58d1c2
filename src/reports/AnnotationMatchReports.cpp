/*
 * Supplies the makers of two table reports and puts the Annotation Table's fixed columns in front
 * of the installed column defaults. The defaults form a chain: the object here answers its own
 * report type and passes the others to next.
 */
#include "reports/AnnotationMatchReports.h"

#include "prefs/ReportColumnDefaults.h"
#include "reports/NAnnotationReport.h"
#include "reports/NAnnotationTable.h"
#include "reports/NMatchReport.h"

namespace
{
constexpr TableReportMaker kMakers[] = {
    {"NAnnotationReport",
     [](Sheet* sheet) -> NTableReport* { return CreateAnnotationTable(sheet); }},
    {"NMatchReport",
     [](Sheet* sheet) -> NTableReport* { return CreateMatchStatisticsTable(sheet); }},
};

/// Type 3 here, every other type from the defaults installed before.
class AnnotationColumnDefaults : public ReportColumnDefaults
{
public:
    void GetDefaultColumns(int type, const NBaseString& name, NColumnArray& out) override
    {
        if (type == NAnnotationReport::kReportType)
            out = NAnnotationTable::GetFixedColumns();
        else if (next != nullptr)
            next->GetDefaultColumns(type, name, out);
        else
            out.clear();
    }

    ReportColumnDefaults* next = nullptr; // not owned
};
} // namespace

std::span<const TableReportMaker> GetAnnotationAndMatchReportMakers()
{
    return kMakers;
}

void InstallAnnotationColumnDefaults()
{
    // Static because Install is handed its address, which must stay valid after this function
    // returns.
    static AnnotationColumnDefaults defaults;
    static bool installed = false;
    // A second Install could hand back this same object as next, and GetDefaultColumns would then
    // call itself without end for the other types.
    if (installed)
        return;
    installed = true;
    defaults.next = ReportColumnDefaults::Install(&defaults);
}
