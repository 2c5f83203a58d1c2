/*
 * Sizes and copies a dense matrix; new storage is built aside and swapped in only after both
 * allocations succeed.
 */
#include "statistics/NMatrix.h"

#include <algorithm>
#include <climits>

bool NMatrix::Resize(int columns, int rows)
{
    // Dividing keeps the test itself from overflowing: with 50000 columns INT_MAX / 50000 is
    // 42949, so 50000 rows are refused.
    if (columns < 0 || rows < 0 || (columns > 0 && rows > INT_MAX / columns))
        return false;
    NDynamicArray<double> storage;
    NDynamicArray<double*> pointers;
    if (!storage.SetCount(columns * rows, false) || !pointers.SetCount(rows, false))
        return false;
    for (int r = 0; r < rows; ++r)
        pointers[r] = storage.GetItems() + std::size_t(r) * std::size_t(columns);
    m_storage.Swap(storage);
    m_rowPointers.Swap(pointers);
    m_columns = columns;
    m_rows = rows;
    return true;
}

bool NMatrix::CopyFrom(const NMatrix& other)
{
    if (!Resize(other.m_columns, other.m_rows))
        return false;
    std::copy(other.m_storage.begin(), other.m_storage.end(), m_storage.begin());
    return true;
}
