#pragma once

#include "ui/QCursor.h"

/// The number of entries of the cursor table.
constexpr int kCursorCount = 52;

/// The cursor resource of each entry of the cursor table.
[[nodiscard]] int GetCursorResource(int entry);
/// Loads the cursors of the table, entry 0 to 51.
void BuildCursorTable();
/// Deletes the cursors of the table.
void ReleaseCursorTable();
/// The cursor of an entry; null when the table is not built or the entry is outside 0 to 51.
[[nodiscard]] QCursor* GetTableCursor(int entry);
/// Makes the entry's cursor current and answers what was current, for QCursor::Restore. Nothing
/// changes for an entry without a cursor.
QCursor::State SetGlobalCursor(int entry);
