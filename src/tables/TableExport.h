#pragma once

#include <vector>

class NBaseString;
class NBigString;
class NDescription;
class NFilePath;
class NOutputXML;
class NString;
class NTable;

// The text and XML forms of a table that the table reports save and copy. Columns are given by
// their index in the model's column list, in the order they are written; records are model rows
// in the order written, and those outside the model are skipped. Cells take their export texts.

/// The tab-separated text: a line of quoted captions, then one line per record, numeric cells
/// unquoted, other cells quoted. A double quote inside a text that a tab or a line feed follows
/// gets a blank after it, so that the field still ends at its closing quote. out is replaced
/// (its capacity stays). false, out emptied, when no memory is left for the text.
bool TableToText(NTable& table, const std::vector<int>& columns, const std::vector<int>& records,
                 NBigString& out);

/// The XML table: root "Report", element "Report Property" named reportName holding the
/// description, "ColumnSet" and "RowSet". Written row by row: no document of the rows is built.
/// The bytes are those of BuildXmlTable's document. false, out emptied, when the description
/// holds a name that XML cannot take or the text cannot be made.
bool WriteXmlToString(NTable& table, const std::vector<int>& columns,
                      const std::vector<int>& records, const NDescription& description,
                      const NBaseString& reportName, NBigString& out);
/// WriteXmlToString's text as the file's new content; a failed write is told by the file layer.
bool WriteXmlFile(NTable& table, const std::vector<int>& columns, const std::vector<int>& records,
                  const NDescription& description, const NBaseString& reportName,
                  const NFilePath& path);
/// The same table as a document under writer's cursor (the root "Report"): small tables and
/// printing. false when the description holds a name that XML cannot take.
bool BuildXmlTable(NTable& table, const std::vector<int>& columns, const std::vector<int>& records,
                   const NDescription& description, const NBaseString& reportName,
                   NOutputXML& writer);

/// The printed form of the table under writer's cursor: the description ("Description"),
/// "ColumnSet" and "RowSet" as above, without "Report Property". false when the description
/// holds a name that XML cannot take.
bool BuildPrintTable(NTable& table, const std::vector<int>& columns,
                     const std::vector<int>& records, const NDescription& description,
                     NOutputXML& writer);

/// The element names of the columns' cells: each name's tag form, "InvalidTagName" when that is
/// no plain name (an ASCII letter, then letters, digits, ".", "_", "-"), made unique by appending
/// 0, 1, 2, ... (letter case counts).
[[nodiscard]] std::vector<NString> MakeColumnTags(const NTable& table,
                                                  const std::vector<int>& columns);
