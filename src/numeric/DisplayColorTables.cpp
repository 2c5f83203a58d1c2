/*
 * Keeps one shared set of tables, created on first use, and looks them up by checked index.
 */
#include "numeric/DisplayColorTables.h"

DisplayColorTables& DisplayColorTables::Get()
{
    static DisplayColorTables s_tables;
    return s_tables;
}

const DisplayColorTables::Table* DisplayColorTables::GetTable(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &m_tables[std::size_t(index)];
}
