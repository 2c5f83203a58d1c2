#pragma once

#include "base/NFilePath.h"
#include "base/NString.h"
#include "project/NFileDetails.h"
#include "project/ProjectDescription.h"

#include <memory>
#include <vector>

class QTableControl;

/// What one row of the workspace window's properties table shows for one tree item.
struct NodeProperties
{
    NameAndComment nameAndComment;
    NUserInfo userInfo;  // its creation-date text shows when the item has no file
    NFileDetails file;   // an empty path: the item has no file
    NString type;
    NFilePath matchSetName; // empty: the item lies in no match set
    NFilePath className;    // empty: the item lies in no class
};

/// "Name", "MatchSet", "Class", "Path", "Creation Date", "Modification Date", "Type",
/// "Size(KB)", "Comment".
[[nodiscard]] std::vector<NString> GetNodePropertyColumnTitles();
/// Gives a table without columns the nine columns of GetNodePropertyColumnTitles.
void SetNodePropertyColumns(QTableControl& table);
/// Removes every record of the table, then adds one row per node in order.
void FillNodePropertyRows(QTableControl& table,
                          const std::vector<std::unique_ptr<NodeProperties>>& nodes);
/// Appends the node's row and redraws the table. Without a file path, "Path",
/// "Modification Date" and "Size(KB)" show "-" and "Creation Date" the user information's text;
/// the size shows in KB rounded half away from zero.
void AddNodePropertyRow(QTableControl& table, const NodeProperties& node);
