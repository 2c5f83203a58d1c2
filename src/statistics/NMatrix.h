#pragma once

#include "base/NDynamicArray.h"

/// A dense matrix of doubles stored row after row, with a pointer to each row.
class NMatrix
{
public:
    NMatrix() = default;
    NMatrix(int columns, int rows) { (void)Resize(columns, rows); }
    NMatrix(const NMatrix&) = delete;
    NMatrix& operator=(const NMatrix&) = delete;

    /// New storage without the old content; false (sizes unchanged) when it cannot be had.
    [[nodiscard]] bool Resize(int columns, int rows);
    /// The other's size and elements.
    [[nodiscard]] bool CopyFrom(const NMatrix& other);

    [[nodiscard]] int GetColumns() const { return m_columns; }
    [[nodiscard]] int GetRows() const { return m_rows; }
    [[nodiscard]] double* operator[](int row) { return m_rowPointers[row]; }
    [[nodiscard]] const double* operator[](int row) const { return m_rowPointers[row]; }
    /// The row pointers, as the eigen solver takes them.
    [[nodiscard]] double** GetRowPointers() { return m_rowPointers.GetItems(); }

private:
    int m_columns = 0;
    int m_rows = 0;
    NDynamicArray<double> m_storage;
    NDynamicArray<double*> m_rowPointers;
};
