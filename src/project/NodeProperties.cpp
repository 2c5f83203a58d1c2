/*
 * Fills a table with one record per tree item. Cells are matched to columns by position, so the
 * order of the titles and the order in which AddNodePropertyRow adds its items must stay the same.
 * An empty file path decides whether dates and size come from the file or from the user
 * information and placeholders.
 */
#include "project/NodeProperties.h"

#include "ui/QTableControl.h"

#include <cstdint>

namespace
{
const NString& Placeholder()
{
    // Static because OrPlaceholder hands out a reference to it.
    static const NString placeholder("-");
    return placeholder;
}

const NBaseString& OrPlaceholder(const NFilePath& path)
{
    return path.IsEmpty() ? Placeholder() : path.GetString();
}

/// Bytes as KB, rounded half away from zero: -1 (unreadable) gives 0.
std::int64_t KilobytesOf(std::int64_t size)
{
    const double kilobytes = double(size) / 1024.0;
    // The cast cuts towards zero, so a half is added away from zero first: 1536 bytes are 1.5 KB
    // and give 2, while -1 byte ends near -0.501 and gives 0.
    return kilobytes >= 0 ? std::int64_t(kilobytes + 0.5) : std::int64_t(kilobytes - 0.5);
}
} // namespace

std::vector<NString> GetNodePropertyColumnTitles()
{
    return {NString("Name"), NString("MatchSet"), NString("Class"),
            NString("Path"), NString("Creation Date"), NString("Modification Date"),
            NString("Type"), NString("Size(KB)"), NString("Comment")};
}

void SetNodePropertyColumns(QTableControl& table)
{
    table.SetColumns(GetNodePropertyColumnTitles(), false);
}

void FillNodePropertyRows(QTableControl& table,
                          const std::vector<std::unique_ptr<NodeProperties>>& nodes)
{
    table.ResetContent();
    for (const std::unique_ptr<NodeProperties>& node : nodes)
        AddNodePropertyRow(table, *node);
}

void AddNodePropertyRow(QTableControl& table, const NodeProperties& node)
{
    QTableRecord& record = table.GetRows().AddRecord();
    const NFileDetails& file = node.file;
    const bool hasFile = !file.GetPath().IsEmpty();
    (void)record.AddItem(node.nameAndComment.GetName());
    (void)record.AddItem(OrPlaceholder(node.matchSetName));
    (void)record.AddItem(OrPlaceholder(node.className));
    (void)record.AddItem(OrPlaceholder(file.GetPath()));
    // Both branches must add two cells, or the later ones would slip into the wrong columns.
    if (hasFile)
    {
        (void)record.AddDateTimeItem(file.GetCreationTime().GetFileTime());
        (void)record.AddDateTimeItem(file.GetLastWriteTime().GetFileTime());
    }
    else
    {
        (void)record.AddItem(node.userInfo.GetCreationDate());
        (void)record.AddItem(Placeholder());
    }
    (void)record.AddItem(node.type);
    if (hasFile)
        (void)record.AddItem(NString(std::to_string(KilobytesOf(file.GetSize())).c_str()));
    else
        (void)record.AddItem(Placeholder());
    (void)record.AddItem(node.nameAndComment.GetComment());
    table.Populate();
}
