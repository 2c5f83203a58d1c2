#pragma once

#include "base/NString.h"

#include <vector>

class NFilePath;
class NTable;
class NTableReport;

/// Saves the rows of a table report as a spreadsheet workbook (.xlsx): "Title:" in B2 with the
/// title in C2, "Description:" in B4 with the message line when there is one, then the header
/// (bold, centred, filled, bordered) and the bordered rows from column B. Cells of a numeric kind
/// hold the number their text shows, all others the text. The workbook is written beside the
/// target and replaces it only once complete. User-interface thread only.
class ExcelExporter
{
public:
    static constexpr int kFileType = 23;
    /// Columns B to XFD.
    static constexpr int kMaxColumns = 16383;
    static constexpr char kErrorTitle[] = "Export to Excel";
    static constexpr char kErrorText[] = "Error while writing the spreadsheet workbook.";

    /// What goes above the table.
    struct Heading
    {
        NString sheetName; // cleaned before use
        NString title;
        NString description; // empty: no description line
    };

    /// The report's name, title, message line and shown columns in on-screen order, for
    /// records (model rows) into the workbook at path. False after the error box (owned by the
    /// report) when the workbook could not be written; the file at path is then untouched.
    bool Export(NTableReport& report, const std::vector<int>& records, const NFilePath& path);

    /// The workbook of records with columns (model indexes, in the order written) under
    /// heading, replacing the file at path once complete. Each row is told in a progress scope
    /// as "Exporting line:r/n". False with the reason in why (path untouched, nothing left
    /// beside it).
    static bool WriteWorkbook(NTable& table, const std::vector<int>& columns,
                              const std::vector<int>& records, const Heading& heading,
                              const NFilePath& path, NString& why);

    /// The A1 address of a cell, both 0-based: (0, 0) "A1", (26, 4) "AA5".
    [[nodiscard]] static NString CellAddress(int column, int row);
    /// A name a worksheet may take: each of []:*?/\ becomes '_', apostrophes at either end go,
    /// at most 31 characters.
    [[nodiscard]] static NString CleanSheetName(const NBaseString& name);

    /// For tests: called once the library has closed the workbook in its temporary file, with
    /// the library's result; the answer replaces it (0: written), and errno as the hook leaves
    /// it is the system's reason of a failed file operation. Null removes it. Answers the hook it
    /// replaces.
    using CloseHook = int (*)(const NFilePath& temporary, int result);
    static CloseHook SetCloseHook(CloseHook hook);
};
