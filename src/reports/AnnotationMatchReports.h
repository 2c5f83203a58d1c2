#pragma once

#include <span>

class NTableReport;
class Sheet;

/// A table report kind of this folder with its maker.
struct TableReportMaker
{
    /// The runtime class name.
    const char* className;
    NTableReport* (*create)(Sheet* sheet);
};

/// The Annotation Table and the Match Statistics Table.
[[nodiscard]] std::span<const TableReportMaker> GetAnnotationAndMatchReportMakers();

/// The Annotation Table's default columns (report type 3) go in front of the installed column
/// defaults, which keep answering the other types. Once per run.
void InstallAnnotationColumnDefaults();
