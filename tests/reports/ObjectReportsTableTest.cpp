/*
 * Creates each listed report on the fixture's sheet and records what it says of itself. The test
 * writes the report's names, GUID and type, descends through its tool bar, adds the fixed columns
 * of its table class and closes it again. The ids of the top-level buttons are gathered on the
 * way, one list per report. The checks after the loop pick those lists by position, so they depend
 * on the order of the makers.
 */
#include "reports/AnnotationMatchReports.h"
#include "reports/NAnnotationTable.h"
#include "reports/NGelReport.h"
#include "reports/NGelTable.h"
#include "reports/NMatchTable.h"
#include "reports/NSpotReport.h"

#include "command/CommandIcons.h"
#include "ui/QToolBar.h"

#include "PeakSheetWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

// The identities, tool bars and fixed columns of the object table reports, written as
// output/object-reports.tsv to be compared with their description from outside:
//   report  class  runtime name  GUID  report name  report type
//   button  class  id  text  icon  begins group  pop-up of (0: the bar)
//   column  class  id  caption  visible
namespace
{
/// The shared part of the two peak reports, made as the base alone.
class BaseSpotReportOnly : public NBaseSpotReport
{
public:
    explicit BaseSpotReportOnly(Sheet* sheet)
        : NBaseSpotReport(sheet, NStr(kName), std::make_unique<NSpotTable>(false))
    {
    }
};

struct ReportEntry
{
    // Compared with the runtime class name, so it has to match that name letter for letter.
    const char* className;
    NTableReport* (*create)(Sheet* sheet);
    const NColumnArray& (*fixedColumns)();
};

const NColumnArray& GelColumns()
{
    return NGelTable::GetDefaultColumns().GetColumns();
}

const NColumnArray& PeakColumns()
{
    return NSpotTable::GetDefaultColumns().GetColumns();
}

// The test looks up bars 0, 2 and 3 by position here; put a new entry after the last one, or the
// expected ids are compared with another report's bar.
const ReportEntry kReports[] = {
    {"NGelReport", [](Sheet* s) -> NTableReport* { return CreateMSRunTable(s); }, GelColumns},
    {"NBaseSpotReport", [](Sheet* s) -> NTableReport* { return new BaseSpotReportOnly(s); },
     PeakColumns},
    {"NSpotReport", [](Sheet* s) -> NTableReport* { return CreatePeakTable(s); }, PeakColumns},
    {"NIsotopeReport", [](Sheet* s) -> NTableReport* { return CreateIsotopeTable(s); },
     PeakColumns},
};

/// The object reports, then the annotation and match statistics reports.
std::vector<ReportEntry> AllReports()
{
    std::vector<ReportEntry> all(std::begin(kReports), std::end(kReports));
    // The comparison needs std::string, since == on two const char* compares addresses. Whatever
    // is not NAnnotationReport gets the match table's columns, so a maker with other columns needs
    // a case of its own.
    for (const TableReportMaker& maker : GetAnnotationAndMatchReportMakers())
        all.push_back({maker.className, maker.create,
                       std::string(maker.className) == "NAnnotationReport"
                           ? &NAnnotationTable::GetFixedColumns
                           : &NMatchTable::GetFixedColumns});
    return all;
}

// Recurses depth first, so a pop-up's buttons follow the button that holds them. Only entries with
// parent 0 go into ids.
void WriteEntries(std::ostream& out, const char* className,
                  const std::vector<std::unique_ptr<QToolBar::Entry>>& entries, int parent,
                  std::vector<int>& ids)
{
    for (const std::unique_ptr<QToolBar::Entry>& entry : entries)
    {
        out << "button\t" << className << '\t' << entry->number << '\t' << entry->caption.GetText()
            << '\t' << CommandIcons::Find(entry->number) << '\t' << (entry->beginGroup ? 1 : 0)
            << '\t' << parent << '\n';
        if (parent == 0)
            ids.push_back(entry->number);
        WriteEntries(out, className, entry->entries, entry->number, ids);
    }
}

class ObjectReportsTable : public PeakSheetWorld
{
};
} // namespace

TEST_F(ObjectReportsTable, IdentitiesToolBarsAndFixedColumnsAreWritten)
{
    std::ofstream tsv(std::string(SPX_TEST_OUTPUT_DIR) + "/object-reports.tsv");
    std::vector<std::vector<int>> barIds;
    for (const ReportEntry& entry : AllReports())
    {
        NTableReport* report = entry.create(sheet);
        ASSERT_NE(report, nullptr) << entry.className;
        tsv << "report\t" << entry.className << '\t' << report->GetRuntimeInfo().GetName().GetText()
            << '\t' << report->GetReportGuid().GetText() << '\t'
            << report->GetReportName().GetText() << '\t' << report->GetReportType() << '\n';
        EXPECT_EQ(std::string(report->GetRuntimeInfo().GetName().GetText()), entry.className);
        // The fixture's window peers supply a QToolBar; a null cast ends the test before
        // GetEntries would use it.
        const auto* bar = dynamic_cast<const QToolBar*>(report->GetToolBar());
        ASSERT_NE(bar, nullptr) << entry.className;
        barIds.emplace_back();
        WriteEntries(tsv, entry.className, bar->GetEntries(), 0, barIds.back());
        for (const NColumn& column : entry.fixedColumns())
            tsv << "column\t" << entry.className << '\t' << column.propertyId << '\t'
                << column.caption.GetText() << '\t' << (column.visible ? 1 : 0) << '\n';
        (void)report->Close(false);
    }
    // A file that could not be opened leaves the stream failed, so a missing output folder shows
    // up here.
    EXPECT_TRUE(tsv.good());

    // The peak table's bar ends with its own buttons; the isotope table's lacks the last.
    const std::vector<int> peakTail = {39101, 39138, 39008, 39009};
    // Guards the iterator arithmetic below, which steps back four ids from the end.
    ASSERT_GE(barIds[2].size(), peakTail.size());
    EXPECT_EQ(std::vector<int>(barIds[2].end() - 4, barIds[2].end()), peakTail);
    EXPECT_EQ(std::vector<int>(barIds[3].begin(), barIds[3].end()),
              std::vector<int>(barIds[2].begin(), barIds[2].end() - 1));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(std::vector<int>(barIds[0].end() - 2, barIds[0].end()),
              (std::vector<int>{39136, 39008}));
    EXPECT_EQ(CommandIcons::Find(39136), 615);
    EXPECT_EQ(CommandIcons::Find(39009), 688);
}
