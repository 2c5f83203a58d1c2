#pragma once

#include "numeric/DisplayColorTables.h"

#include <cstdint>
#include <utility>
#include <vector>

/// Installs one display colour table whose entries all differ (entry m = (m, 255 - m, 7)) and
/// puts the old tables back.
class TestPalette
{
public:
    TestPalette()
    {
        DisplayColorTables& tables = DisplayColorTables::Get();
        for (int i = 0; i < tables.GetCount(); ++i)
            m_saved.push_back(*tables.GetTable(i));
        DisplayColorTables::Table table{};
        for (int m = 0; m < 256; ++m)
            table[std::size_t(m)] = {std::uint8_t(m), std::uint8_t(255 - m), 7, 0};
        tables.SetTables({table});
    }
    TestPalette(const TestPalette&) = delete;
    TestPalette& operator=(const TestPalette&) = delete;
    ~TestPalette() { DisplayColorTables::Get().SetTables(std::move(m_saved)); }

private:
    std::vector<DisplayColorTables::Table> m_saved;
};
