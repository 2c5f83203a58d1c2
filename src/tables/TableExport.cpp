/*
 * Exports chosen columns and records of a table as tab-separated text or as XML. TableToText and
 * WriteXmlToString gather bytes in an Output, which passes them on in blocks, while BuildXmlTable
 * and BuildPrintTable add nodes to the caller's writer. WriteXmlToString has the document writer
 * make only the frame and adds the rows as text, so its row layout and WriteRowSet have to be
 * changed together. The XML exports name their cells through MakeColumnTags, and records outside
 * the table are skipped throughout.
 */
#include "tables/TableExport.h"

#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/NOutputXML.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "base/NXMLException.h"
#include "base/XMLLibrary.h"
#include "base/XMLNode.h"
#include "base/XMLTree.h"
#include "tables/NDescription.h"
#include "ui/NTable.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace
{
/// Pieces gather here and move into the result in blocks, so that the result grows by doubling
/// a few times only.
class Output
{
public:
    // The margin above kBlock is there because a block moves on only after it has reached that
    // size.
    explicit Output(NBigString& out) : m_out(out) { m_block.reserve(kBlock + 256); }

    // The reference stays valid as long as the Output does: Flush empties the string but never
    // replaces it.
    std::string& Block() { return m_block; }
    /// Room for bytes in the result at once, so that it is not copied while it grows (none
    /// when the memory is not there: it then grows as usual).
    void Reserve(std::int64_t bytes)
    {
        (void)m_out.Reserve(int(std::min<std::int64_t>(bytes, INT_MAX - 1)));
    }
    /// Moves a full block on; false when the result cannot grow.
    bool Flush(bool always = false)
    {
        // A failure is final: after it nothing more is appended, and later calls, forced ones too,
        // answer false.
        if (!m_ok || (!always && m_block.size() < kBlock))
            return m_ok;
        m_ok = m_out.Append(NStr(m_block.data(), int(m_block.size())));
        m_block.clear();
        return m_ok;
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    NBigString& m_out;
    std::string m_block;
    bool m_ok = true;
};

// Quotes inside the text are not doubled. Instead a quote directly before a tab or line feed gets
// a space after it, so that inside a cell a quote never touches a separator; only the closing
// quote does.
void AppendQuoted(std::string& out, const NBaseString& text)
{
    const char* s = text.GetText();
    const int length = text.GetLength();
    out += '"';
    for (int i = 0; i < length; ++i)
    {
        out += s[i];
        if (s[i] == '"' && i + 1 < length && (s[i + 1] == '\t' || s[i + 1] == '\n'))
            out += ' ';
    }
    out += '"';
}

// The first byte carries the length mark and the top bits, the following ones six bits each:
// U+00E9 becomes C3 A9. Surrogate pairs must be combined before the call.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

/// One character of element text as the document writer escapes it.
void AppendEscaped(std::string& out, char32_t c)
{
    switch (c)
    {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    // Written as a character reference because an XML parser turns a raw carriage return into a
    // line feed.
    case '\r':
        out += "&#xD;";
        break;
    default:
        AppendUtf8(out, c);
        break;
    }
}

/// Element text as the document writer puts it: characters XML cannot hold dropped (as the
/// document's text nodes drop them), markup escaped, the rest UTF-8.
void AppendElementText(std::string& out, const NBaseString& text)
{
    const char* s = text.GetText();
    const int length = text.GetLength();
    // Plain ASCII needs no decoding and can be copied bytewise; a single byte from 0x80 upwards
    // sends the whole text through ToXMLText below.
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(s[i]) < 0x80;
    if (ascii)
    {
        // Runs of characters written as they are go in at once.
        int start = 0;
        for (int i = 0; i < length; ++i)
        {
            const char c = s[i];
            if (static_cast<unsigned char>(c) >= 0x20 && c != '&' && c != '<' && c != '>')
                continue;
            // Tab and line feed are the control characters that stay in the run as they are.
            if (c == '\t' || c == '\n')
                continue;
            // Writes the run that ends before this character and starts the next one behind it.
            // For a&b that is a, then the escaped ampersand, and b after the loop.
            out.append(s + start, std::size_t(i - start));
            start = i + 1;
            // Other control characters match nothing here and so disappear from the output.
            if (c == '&' || c == '<' || c == '>' || c == '\r')
                AppendEscaped(out, char32_t(c));
        }
        out.append(s + start, std::size_t(length - start));
        return;
    }
    // Malformed bytes are repaired as the document's texts repair them.
    const std::u16string units = XMLLibrary::ToXMLText(text);
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000)
        {
            // Joins a surrogate pair, as one character outside the 16-bit range takes two units:
            // D83D DE00 becomes 1F600. The extra step of i passes over the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        }
        AppendEscaped(out, c);
    }
}

bool IsRecord(const NTable& table, int record)
{
    // The row writers and the text export drop a record that fails this test and go on with the
    // next.
    return record >= 0 && record < table.GetRowCount();
}

// Declared ahead because WriteHead calls it before its definition.
void WriteColumnSet(NTable& table, const std::vector<int>& columns,
                    const std::vector<NString>& tags, NOutputXML& writer);

/// Report Property with the description and the columns under writer's cursor; the cursor is
/// left on Report Property.
void WriteHead(NTable& table, const std::vector<int>& columns, const std::vector<NString>& tags,
               const NDescription& description, const NBaseString& reportName, NOutputXML& writer)
{
    // Left open on purpose: BuildXmlTable ends this node after the rows, and WriteXmlToString
    // places its row set inside it.
    writer.BeginNode(NTagName(NStr("Report Property")));
    (void)writer.GetNode().SetAttribute(NTagName(NStr("Name")), reportName);
    (void)description.WriteXml(writer.GetNode(), true);
    // The reader needs the element, also when there is nothing to describe.
    XMLNode written;
    // NDescription::WriteXml adds no element when it has no groups, which is the case caught here.
    if (!writer.GetNode().FindChild(NTagName(NStr("Description")), written))
        (void)writer.GetNode().AddElement(NTagName(NStr("Description")));
    WriteColumnSet(table, columns, tags, writer);
}

/// ColumnSet under writer's cursor, which stays where it was.
void WriteColumnSet(NTable& table, const std::vector<int>& columns,
                    const std::vector<NString>& tags, NOutputXML& writer)
{
    writer.BeginNode(NTagName(NStr("ColumnSet")));
    const NColumnArray& model = table.GetColumns();
    // tags runs parallel to columns by i, whereas columns[i] is the position in the table's own
    // column list.
    for (std::size_t i = 0; i < columns.size(); ++i)
    {
        const NColumn& column = model[std::size_t(columns[i])];
        writer.BeginNode(NTagName(NStr("Column")));
        XMLNode& node = writer.GetNode();
        (void)node.SetAttribute(NTagName(NStr("Label")), column.caption);
        (void)node.SetAttribute(NTagName(NStr("InternalName")), tags[i]);
        // Id is written only when it differs from the caption, so its absence means that both are
        // equal.
        if (!column.identifier.IsEqual(column.caption))
            (void)node.SetAttribute(NTagName(NStr("Id")), column.identifier);
        (void)node.SetAttribute(NTagName(NStr("Type")), GetPropertyKindName(column.kind));
        writer.EndNode();
    }
    writer.EndNode();
}

/// RowSet with one Row per record under writer's cursor, which stays where it was.
void WriteRowSet(NTable& table, const std::vector<int>& columns, const std::vector<int>& records,
                 const std::vector<NTagName>& names, NOutputXML& writer)
{
    writer.BeginNode(NTagName(NStr("RowSet")));
    NTable::ItemValue value;
    NString text;
    // Num counts the rows written, not the records: in a table of ten rows the records 5, 999 and
    // 7 give rows 1 and 2.
    int number = 0;
    for (const int record : records)
    {
        if (!IsRecord(table, record))
            continue;
        writer.BeginNode(NTagName(NStr("Row")));
        (void)writer.GetNode().SetAttributeInt(NTagName(NStr("Num")), ++number);
        for (std::size_t i = 0; i < columns.size(); ++i)
        {
            table.GetItemValue(record, columns[i], value);
            value.ToString(text);
            writer.WriteText(names[i], text);
        }
        writer.EndNode();
    }
    writer.EndNode();
}

// These two texts must match the document writer's indentation and line ends exactly, since
// WriteXmlToString compares the end of its output with them.
constexpr std::string_view kEmptyRowSet = "    <RowSet/>";
constexpr std::string_view kClosing = "\n  </Report_Property>\n</Report>";
} // namespace

// The result has one tag per entry of columns, in the same order, and the callers index both with
// the same i.
std::vector<NString> MakeColumnTags(const NTable& table, const std::vector<int>& columns)
{
    std::vector<NString> tags;
    tags.reserve(columns.size());
    for (const int index : columns)
    {
        const NTagName name(table.GetColumns()[std::size_t(index)].name);
        NString base = name.GetKey().GetText();
        // A name that cannot serve as an element name is replaced; several such columns are then
        // told apart by the numbering below.
        if (!IsValidEncodingName(base))
            base = "InvalidTagName";
        NString tag = base;
        const auto used = [&tags](const NString& t) {
            return std::any_of(tags.begin(), tags.end(),
                               [&t](const NString& u) { return u.IsEqual(t); });
        };
        // The number goes onto the base, not onto the last attempt: three columns with the base
        // Mass become Mass, Mass0 and Mass1. Testing against the tags already given also covers a
        // column whose own name is Mass0.
        for (int n = 0; used(tag); ++n)
            tag = NString(base, NStr(std::to_string(n).c_str()));
        tags.push_back(tag);
    }
    return tags;
}

bool TableToText(NTable& table, const std::vector<int>& columns, const std::vector<int>& records,
                 NBigString& out)
{
    // Held until the function returns, so the cell values are fetched while it exists.
    const NTable::ExportScope exporting;
    out.Clear();
    Output output(out);
    std::string& block = output.Block();
    const NColumnArray& model = table.GetColumns();
    for (std::size_t i = 0; i < columns.size(); ++i)
    {
        AppendQuoted(block, model[std::size_t(columns[i])].caption);
        // Tabs stand between cells and the line feed follows the last one. Without columns nothing
        // is written, not even line ends.
        block += i + 1 < columns.size() ? '\t' : '\n';
    }
    NTable::ItemValue value;
    NString text;
    for (const int record : records)
    {
        if (!IsRecord(table, record))
            continue;
        for (std::size_t i = 0; i < columns.size(); ++i)
        {
            table.GetItemValue(record, columns[i], value);
            value.ToString(text);
            // Numeric values go in bare, while others are quoted.
            if (value.IsNumeric())
                block.append(text.GetText(), std::size_t(text.GetLength()));
            else
                AppendQuoted(block, text);
            block += i + 1 < columns.size() ? '\t' : '\n';
        }
        // Checked once per record, so a block can exceed its size by the rest of a row.
        if (!output.Flush())
            break;
    }
    // Moves the remainder on and also reports a failure that ended the loop, since Output
    // remembers it. The result is then emptied, so no partial table is handed out.
    if (!output.Flush(true))
    {
        out.Clear();
        return false;
    }
    return true;
}

// After false the writer may hold part of the report with its cursor still inside, so the document
// is not to be used as a result.
bool BuildXmlTable(NTable& table, const std::vector<int>& columns, const std::vector<int>& records,
                   const NDescription& description, const NBaseString& reportName,
                   NOutputXML& writer)
{
    const NTable::ExportScope exporting;
    const std::vector<NString> tags = MakeColumnTags(table, columns);
    std::vector<NTagName> names;
    // The tag names are built once here instead of once per cell.
    for (const NString& tag : tags)
        names.emplace_back(tag);
    try
    {
        WriteHead(table, columns, tags, description, reportName, writer);
    }
    catch (const NXMLException&)
    {
        return false;
    }
    // Stands outside the try block: only an NXMLException from the head becomes false.
    WriteRowSet(table, columns, records, names, writer);
    // Closes the Report Property node that WriteHead left open.
    writer.EndNode();
    return true;
}

bool BuildPrintTable(NTable& table, const std::vector<int>& columns,
                     const std::vector<int>& records, const NDescription& description,
                     NOutputXML& writer)
{
    const NTable::ExportScope exporting;
    const std::vector<NString> tags = MakeColumnTags(table, columns);
    std::vector<NTagName> names;
    for (const NString& tag : tags)
        names.emplace_back(tag);
    try
    {
        // Description and both sets go directly under the writer's current node, with no Report
        // Property around them. A description without groups answers true and leaves no element
        // here, unlike in WriteHead.
        if (!description.WriteXml(writer.GetNode(), true))
            return false;
        WriteColumnSet(table, columns, tags, writer);
    }
    catch (const NXMLException&)
    {
        return false;
    }
    WriteRowSet(table, columns, records, names, writer);
    return true;
}

bool WriteXmlToString(NTable& table, const std::vector<int>& columns,
                      const std::vector<int>& records, const NDescription& description,
                      const NBaseString& reportName, NBigString& out)
{
    const NTable::ExportScope exporting;
    out.Clear();
    const std::vector<NString> tags = MakeColumnTags(table, columns);
    // Everything but the rows is small: the document writer makes it, with an empty row set
    // whose place the rows then take.
    NBigString head;
    try
    {
        NOutputXML writer(NTagName(NStr("Report")));
        WriteHead(table, columns, tags, description, reportName, writer);
        // The placeholder has to be the last node added, so that the output ends in kEmptyRowSet
        // followed by kClosing.
        writer.BeginNode(NTagName(NStr("RowSet"))).EndNode();
        if (!writer.WriteToString(head))
            return false;
    }
    catch (const NXMLException&)
    {
        return false;
    }
    const std::string_view headText(head.GetText(), std::size_t(head.GetLength()));
    const std::size_t tail = kEmptyRowSet.size() + kClosing.size();
    // The rows may replace the placeholder only if the text really ends as expected; with other
    // indentation or line ends the export is refused rather than cut at the wrong place.
    if (headText.size() < tail || headText.substr(headText.size() - tail) !=
                                      std::string(kEmptyRowSet) + std::string(kClosing))
        return false;

    Output output(out);
    std::string& block = output.Block();
    block.assign(headText.substr(0, headText.size() - tail));
    // Marks where the row set begins, for the size estimate after the first row and for going back
    // when no row follows.
    const std::size_t rowSetStart = block.size();
    block += "    <RowSet>\n";
    // The opening and closing tags of each column's cells, with their indent and line end.
    std::vector<std::pair<std::string, std::string>> cellTags;
    // Built once per column, because the same two strings recur in each row.
    for (const NString& tag : tags)
    {
        const std::string name(tag.GetText(), std::size_t(tag.GetLength()));
        cellTags.emplace_back("        <" + name + ">", "</" + name + ">\n");
    }
    NTable::ItemValue value;
    NString text;
    int number = 0;
    for (const int record : records)
    {
        if (!IsRecord(table, record))
            continue;
        block += "      <Row Num=\"";
        block += std::to_string(++number);
        // Without cells the row is a single closed element, as the document writer would leave it.
        // The jump also passes over the estimate and Flush, so such rows stay in the block until
        // the end.
        if (columns.empty())
        {
            block += "\"/>\n";
            continue;
        }
        block += "\">\n";
        for (std::size_t i = 0; i < columns.size(); ++i)
        {
            table.GetItemValue(record, columns[i], value);
            value.ToString(text);
            block += cellTags[i].first;
            AppendElementText(block, text);
            block += cellTags[i].second;
        }
        block += "      </Row>\n";
        // The estimate needs the head and first row still in the block, so it has to come before
        // Flush, which may empty it.
        if (number == 1)
        {
            // Later rows are about as long as the first.
            const std::size_t rowBytes = block.size() - rowSetStart;
            // A quarter is added for longer rows: a block of 1000 bytes, 200 bytes per row and
            // 1000 records ask for 1000 + 250000 + 64 bytes. The product is formed in 64 bits, and
            // Reserve caps it to the int range.
            output.Reserve(std::int64_t(block.size()) +
                           std::int64_t(rowBytes) * std::int64_t(records.size()) * 5 / 4 + 64);
        }
        if (!output.Flush())
            break;
    }
    // Reached with an empty record list as well as with one whose records all lie outside the
    // table.
    if (number == 0)
    {
        // The first block still holds the head: the row set stays empty.
        block.resize(rowSetStart);
        block += kEmptyRowSet;
    }
    else
        block += "    </RowSet>";
    // kClosing starts with the line feed that ends the row set's line, which is why neither branch
    // above writes one.
    block += kClosing;
    if (!output.Flush(true))
    {
        out.Clear();
        return false;
    }
    return true;
}

bool WriteXmlFile(NTable& table, const std::vector<int>& columns, const std::vector<int>& records,
                  const NDescription& description, const NBaseString& reportName,
                  const NFilePath& path)
{
    NBigString text;
    // The text is complete in memory before the path is used, so a failed export leaves an
    // existing file as it was.
    if (!WriteXmlToString(table, columns, records, description, reportName, text))
        return false;
    return NFile::WriteAll(path, text, NStr("Save Table"), NStr());
}
