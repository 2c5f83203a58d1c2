#pragma once

#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NStringArray.h"
#include "tables/NDescription.h"

#include <cstdint>
#include <memory>
#include <vector>

/// Reads a saved table (the XML table, else the tab-separated text), checks that it has the
/// columns an import needs and hands over its rows, required columns first. The base path is
/// the file last read. A text table keeps its text and where each row starts: a row's cells are
/// read when asked for.
class TableFileReader : public NFilePath
{
public:
    TableFileReader();
    TableFileReader(const TableFileReader&) = delete;
    TableFileReader& operator=(const TableFileReader&) = delete;
    ~TableFileReader() override;

    /// The title of the reader's messages; "Import" at first.
    void SetTitle(const NBaseString& title) { m_title = title; }
    [[nodiscard]] const NString& GetTitle() const { return m_title; }

    /// Keeps path and parses the whole file, decoded as TableText does. A file that cannot be
    /// read or is no text of those encodings is told, with the reason, and gives false.
    bool ReadFile(const NFilePath& path, bool descriptionOnly);
    /// Empties everything, then reads text: the XML table (or, with descriptionOnly, a
    /// "Description" document) first, the tab-separated text when that fails. An empty text
    /// gives no columns and true. A text table whose rows do not match its header is told, with
    /// the row's number, and gives false with nothing read.
    bool Parse(const NBaseString& text, bool descriptionOnly);

    /// Puts the columns captioned as requiredIds' properties (letter case ignored, the last such
    /// column) first in the column map, in the order asked, then every other column in file
    /// order. false when one is missing; with showMessage that is told with the captions.
    bool CheckColumns(const std::vector<int>& requiredIds, bool showMessage);

    /// The position, in column-map order, of the last column captioned as propertyId's property
    /// (letter case ignored); -1 when there is none.
    [[nodiscard]] int FindColumn(int propertyId) const;

    /// The column labels in column-map order (file order before CheckColumns); the strings are
    /// the reader's.
    void GetHeader(std::vector<const NString*>& out) const;
    /// The cells of row (0 to GetRowCount() - 1) in column-map order; the strings are the
    /// reader's, those of a text table until the next GetRow.
    void GetRow(int row, std::vector<const NString*>& out) const;
    [[nodiscard]] int GetRowCount() const { return int(m_rows.size() + m_rowStarts.size()); }
    [[nodiscard]] int GetColumnCount() const { return m_labels.GetCount(); }
    [[nodiscard]] const NStringArray& GetLabels() const { return m_labels; }
    /// Parallel to the labels: the columns' "Id" attributes of an XML table (empty when absent),
    /// empty texts for a text table.
    [[nodiscard]] const NStringArray& GetIdentifiers() const { return m_identifiers; }
    [[nodiscard]] const std::vector<int>& GetColumnMap() const { return m_columnMap; }
    [[nodiscard]] const NDescription& GetDescription() const { return m_description; }

private:
    class Cell;

    void Clear();
    /// Clear but for the text.
    void ClearTable();
    /// Parse of m_text.
    bool ParseText(bool descriptionOnly);
    bool ReadXml(const NBaseString& text, bool descriptionOnly);
    /// The tab-separated table in m_text: every row checked, where each starts kept.
    bool ReadText();
    /// An error box under the title: the reading error text with the path, and detail.
    void ShowReadError(const NBaseString& detail) const;

    NString m_title;
    NStringArray m_labels;
    NStringArray m_identifiers;                        // parallel to m_labels
    std::vector<int> m_columnMap;                      // CheckColumns
    std::vector<std::unique_ptr<NStringArray>> m_rows; // an XML table's, each at least as long
                                                       // as m_labels
    NBigString m_text;                                 // a text table's
    std::vector<std::int32_t> m_rowStarts;             // a text table's rows in m_text
    mutable std::vector<Cell> m_cells;                 // cache: the text row last read
    NDescription m_description;
};
