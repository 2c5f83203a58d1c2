#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

/// The display's colour tables, each of 256 colours, indexed by a mapping's colour table
/// number. The application makes them at start-up; user-interface thread only.
class DisplayColorTables
{
public:
    /// Four bytes an entry.
    struct Entry
    {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        std::uint8_t reserved = 0;
    };
    using Table = std::array<Entry, 256>;

    /// The display's tables; none until they are set.
    [[nodiscard]] static DisplayColorTables& Get();

    [[nodiscard]] int GetCount() const { return int(m_tables.size()); }
    /// Null for an index without a table.
    [[nodiscard]] const Table* GetTable(int index) const;
    void SetTables(std::vector<Table> tables) { m_tables = std::move(tables); }

private:
    std::vector<Table> m_tables;
};
