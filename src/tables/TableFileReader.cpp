#include "tables/TableFileReader.h"

#include "base/MessageBox.h"
#include "base/NBigString.h"
#include "base/NTagName.h"
#include "base/ReportAssertion.h"
#include "base/XMLTree.h"
#include "tables/TableText.h"
#include "ui/PropertyCatalogue.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
NTagName Tag(const char* name)
{
    return NTagName(NStr(name));
}

/// Labels of old files: optical density became intensity.
void ApplyLegacyLabel(NString& label)
{
    if (label.Matches(NStr("Od"), false))
        label = "Intensity";
    else if (label.Matches(NStr("%Od"), false))
        label = "%Intensity";
}

/// One field of the text table at position, which moves past the field's separator. ended is
/// the separator: '\t', '\n', or 0 at the end of the text.
void ReadField(const NBaseString& text, int& position, NStr& field, char& ended)
{
    const char* s = text.GetText();
    const int n = text.GetLength();
    if (position >= n)
    {
        field = NStr();
        ended = '\0';
        position = n;
        return;
    }
    if (s[position] == '"')
    {
        // Quoted: up to the first quote followed by a separator or the end of the text. Inner
        // quotes before a separator were written with a blank after them.
        const int start = position + 1;
        for (int q = start; q < n; ++q)
        {
            const void* next = std::memchr(s + q, '"', std::size_t(n - q));
            if (next == nullptr)
                break;
            q = int(static_cast<const char*>(next) - s);
            if (q + 1 == n || s[q + 1] == '\t' || s[q + 1] == '\n')
            {
                field = NStr(s + start, q - start);
                ended = q + 1 == n ? '\0' : s[q + 1];
                position = std::min(q + 2, n);
                return;
            }
        }
        field = NStr(s + start, n - start);
        ended = '\0';
        position = n;
        return;
    }
    int end = position;
    while (end < n && s[end] != '\t' && s[end] != '\n')
        ++end;
    field = NStr(s + position, end - position);
    ended = end < n ? s[end] : '\0';
    position = end < n ? end + 1 : n;
}
} // namespace

/// A cell of the text row last read: its buffer is kept for the next rows.
class TableFileReader::Cell : public NString
{
public:
    void Put(const NBaseString& text)
    {
        const int n = text.GetLength();
        if (n > m_capacity && !Resize(n, false))
        {
            Clear();
            return;
        }
        SetLength(n);
        (void)WriteAt(0, text);
    }
};

TableFileReader::TableFileReader() : m_title("Import") {}

TableFileReader::~TableFileReader() = default;

bool TableFileReader::ReadFile(const NFilePath& path, bool descriptionOnly)
{
    Assign(path);
    Clear();
    NString why;
    if (!TableText::ReadFile(path, m_text, why))
    {
        Clear();
        ShowReadError(why);
        return false;
    }
    return ParseText(descriptionOnly);
}

bool TableFileReader::Parse(const NBaseString& text, bool descriptionOnly)
{
    Clear();
    if (!m_text.Append(text))
        return false;
    return ParseText(descriptionOnly);
}

bool TableFileReader::ParseText(bool descriptionOnly)
{
    if (m_text.IsEmpty())
        return true;
    // Only a text that starts with an element (blanks aside) can be an XML document.
    const char* s = m_text.GetText();
    const char* first = s + std::strspn(s, " \t\r\n");
    if (*first == '<')
    {
        if (ReadXml(m_text, descriptionOnly))
        {
            m_text = NBigString();
            return true;
        }
        // What the XML reading left is not a table.
        ClearTable();
    }
    return ReadText();
}

void TableFileReader::Clear()
{
    ClearTable();
    m_text = NBigString();
}

void TableFileReader::ClearTable()
{
    m_labels.DeleteAll();
    m_identifiers.DeleteAll();
    m_columnMap.clear();
    m_rows.clear();
    m_rowStarts = std::vector<std::int32_t>();
    m_cells.clear();
    m_description.Clear();
}

bool TableFileReader::ReadXml(const NBaseString& text, bool descriptionOnly)
{
    XMLTree tree;
    if (descriptionOnly)
    {
        if (!tree.ReadText(text, Tag("Description"), false, GetString()))
            return false;
        return m_description.ReadXml(tree.GetRoot(), false);
    }
    (void)m_labels.ClearAndReserve(16);
    m_rows.reserve(128);
    if (!tree.ReadText(text, Tag("Report"), false, GetString()))
        return false;
    const XMLNode root = tree.GetRoot();
    XMLNode table;
    if (!root.FindChild(Tag("Report"), table) && !root.FindChild(Tag("Report Property"), table))
        return false;
    if (!m_description.ReadXml(table, true))
        return false;

    XMLNode columns;
    if (!table.FindChild(Tag("ColumnSet"), columns))
        return false;
    const NTagName labelTag = Tag("Label");
    const NTagName idTag = Tag("Id");
    XMLNode column;
    columns.GetFirstChild(column);
    NString label;
    NString identifier;
    for (; !column.IsEmpty(); column.GetNextSibling(column))
    {
        if (!column.IsElement())
            continue;
        (void)column.GetAttribute(labelTag, label); // empty when absent
        ApplyLegacyLabel(label);
        (void)column.GetAttribute(idTag, identifier);
        m_labels.Add(label);
        m_identifiers.Add(identifier);
    }
    const int columnCount = m_labels.GetCount();
    if (columnCount == 0)
        return true;

    XMLNode rows;
    if (!table.FindChild(Tag("RowSet"), rows))
        return false;
    XMLNode row;
    rows.GetFirstChild(row);
    NString cell;
    for (; !row.IsEmpty(); row.GetNextSibling(row))
    {
        if (!row.IsElement())
            continue;
        auto cells = std::make_unique<NStringArray>(columnCount);
        XMLNode child;
        row.GetFirstChild(child);
        for (; !child.IsEmpty(); child.GetNextSibling(child))
        {
            if (!child.IsElement())
                continue;
            cell.Clear();
            (void)child.GetText(cell);
            cells->Add(cell);
        }
        // A row element that lacks cells gives empty ones, so that every column can be read.
        while (cells->GetCount() < columnCount)
            cells->Add(NStr());
        m_rows.push_back(std::move(cells));
    }
    return true;
}

bool TableFileReader::ReadText()
{
    const NBaseString& text = m_text;
    const int length = text.GetLength();
    int position = 0;
    NStr field;
    char ended = '\0';
    do
    {
        ReadField(text, position, field, ended);
        m_labels.Add(field);
        m_identifiers.Add(NStr());
    } while (ended == '\t');
    const int columnCount = m_labels.GetCount();

    // Rows are counted in fields, since a quoted cell may hold a line feed; a row is sound when
    // its fields end at tabs and its last one at a line feed or the end of the text. Anything
    // else would shift every later row onto the wrong columns.
    // Blank lines at the end of the text (editors and spreadsheets often leave them) are no rows
    // of a table with several columns.
    const char* s = text.GetText();
    int end = length;
    if (columnCount > 1)
        while (end > position && (s[end - 1] == '\n' || s[end - 1] == '\r'))
            --end;
    while (position < end)
    {
        const int start = position;
        for (int c = 0; c < columnCount; ++c)
        {
            ReadField(text, position, field, ended);
            const bool last = c == columnCount - 1;
            if (last ? ended == '\t' : ended != '\t')
            {
                const std::string row = std::to_string(m_rowStarts.size() + 1);
                const std::string count = std::to_string(columnCount);
                Clear();
                ShowReadError(NStr(
                    ("Row " + row + " does not have the " + count + " fields of the header line.")
                        .c_str()));
                return false;
            }
        }
        m_rowStarts.push_back(start);
    }
    m_cells.resize(std::size_t(columnCount));
    return true;
}

bool TableFileReader::CheckColumns(const std::vector<int>& requiredIds, bool showMessage)
{
    m_columnMap.clear();
    const int columnCount = m_labels.GetCount();
    bool accepted = true;
    NString captions;
    for (const int id : requiredIds)
    {
        const NStr caption = GetPropertyCaption(id);
        captions.Append(caption, NStr("\n"));
        const int index = m_labels.IndexOf(caption, false);
        if (index >= 0)
            m_columnMap.push_back(index);
        else
            accepted = false;
    }
    for (int i = 0; i < columnCount; ++i)
        if (std::find(m_columnMap.begin(), m_columnMap.end(), i) == m_columnMap.end())
            m_columnMap.push_back(i);
    if (!accepted && showMessage)
        ShowMessage(nullptr, NMessageKind::Error, m_title,
                    NString(NStr("The file "), GetString(), NStr(" has not the required format")),
                    NString(NStr("It should contain the following columns:\n"), captions), -1);
    return accepted;
}

int TableFileReader::FindColumn(int propertyId) const
{
    const NStr caption = GetPropertyCaption(propertyId);
    const int index = m_labels.IndexOf(caption, false);
    if (index < 0 || m_columnMap.empty())
        return index;
    return int(std::find(m_columnMap.begin(), m_columnMap.end(), index) - m_columnMap.begin());
}

void TableFileReader::GetHeader(std::vector<const NString*>& out) const
{
    out.clear();
    if (m_columnMap.empty())
        for (const NString* label : m_labels)
            out.push_back(label);
    else
        for (const int index : m_columnMap)
            out.push_back(m_labels[index]);
}

void TableFileReader::GetRow(int row, std::vector<const NString*>& out) const
{
    out.clear();
    if (row < 0 || row >= GetRowCount())
        ReportAssertion("row >= 0 && row < GetRowCount()", __FILE__, __DATE__, __LINE__);
    if (!m_rows.empty())
    {
        const NStringArray& cells = *m_rows[std::size_t(row)];
        if (m_columnMap.empty())
            for (int i = 0; i < m_labels.GetCount(); ++i)
                out.push_back(cells[i]);
        else
            for (const int index : m_columnMap)
                out.push_back(cells[index]);
        return;
    }
    // The row was checked whole when the table was read.
    int position = m_rowStarts[std::size_t(row)];
    NStr field;
    char ended = '\0';
    for (Cell& cell : m_cells)
    {
        ReadField(m_text, position, field, ended);
        cell.Put(field);
    }
    if (m_columnMap.empty())
        for (const Cell& cell : m_cells)
            out.push_back(&cell);
    else
        for (const int index : m_columnMap)
            out.push_back(&m_cells[std::size_t(index)]);
}

void TableFileReader::ShowReadError(const NBaseString& detail) const
{
    ShowMessage(nullptr, NMessageKind::Error, m_title,
                NString(NStr("An error has occured when reading the file\n"), GetString()), detail,
                -1);
}
