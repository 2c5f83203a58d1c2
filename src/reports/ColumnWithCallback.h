#pragma once

#include "ui/NColumn.h"
#include "ui/NTable.h"

#include <cstddef>
#include <vector>

/// The fixed columns of a table type, built once at start-up and never changed afterwards.
class DefaultColumns
{
public:
    DefaultColumns() = default;
    DefaultColumns(const DefaultColumns&) = delete;
    DefaultColumns& operator=(const DefaultColumns&) = delete;
    virtual ~DefaultColumns() = default;

    [[nodiscard]] const NColumnArray& GetColumns() const { return m_columns; }

protected:
    NColumnArray m_columns;
};

/// Fixed columns whose values come from a function of the row's data object: entry i of the
/// callbacks gives column i's value; an empty entry leaves the value to the table.
template <class Table, class Data> class ColumnWithCallback : public DefaultColumns
{
public:
    using Callback = void (*)(Data& data, NTable::ItemValue& value);

    /// Appends a column of the property with the catalogue's caption and name.
    void AddColumn(int propertyId, Callback callback, bool visible)
    {
        m_columns.emplace_back(propertyId, visible);
        m_callbacks.push_back(callback);
    }
    /// Null for an empty entry or an index outside the list.
    [[nodiscard]] Callback GetCallback(int column) const
    {
        return column >= 0 && std::size_t(column) < m_callbacks.size()
                   ? m_callbacks[std::size_t(column)]
                   : nullptr;
    }
    /// Sets value through entry column; false when it is empty.
    bool GetValue(int column, Data& data, NTable::ItemValue& value) const
    {
        const Callback callback = GetCallback(column);
        if (callback == nullptr)
            return false;
        callback(data, value);
        return true;
    }

private:
    std::vector<Callback> m_callbacks;
};
