#pragma once

#include "base/NString.h"
#include "base/QColor.h"
#include "base/QRect.h"

#include <cstdint>

class NView;

/// The table model that cells of a table can be bound to: a bound cell keeps no value of its own
/// and reads and writes the model's cell (row = the record's index, column = the model's column
/// identifier). Only what the cells call is here; report tables implement it.
class NTable
{
public:
    /// One value of a model cell.
    struct ItemValue
    {
        enum class Type : std::uint8_t
        {
            Empty,
            Boolean,
            Integer,
            Real,
            Text,
        };

        Type type = Type::Empty;
        std::int64_t integer = 0; // booleans and integers
        double real = 0.0;
        NString text;

        [[nodiscard]] static ItemValue Boolean(bool value);
        [[nodiscard]] static ItemValue Integer(std::int64_t value);
        [[nodiscard]] static ItemValue Text(const NBaseString& value);
        /// The value as the cell shows it: empty, "1"/"0", the decimal integer, the real with up
        /// to 6 significant digits, or the text.
        void ToString(NString& out) const;
    };

    /// How a bound cell is drawn; filled by GetItemDrawArgs over the table's defaults.
    struct ItemDrawArgs
    {
        QColor textColor;
        QColor backgroundColor;
        bool bold = false;
    };

    NTable() = default;
    NTable(const NTable&) = delete;
    NTable& operator=(const NTable&) = delete;
    virtual ~NTable() = default;

    virtual void GetItemValue(int row, int column, ItemValue& out) = 0;
    virtual void SetItemValue(int row, int column, const ItemValue& value) = 0;
    /// The text the user typed into a bound text cell.
    virtual void SetItemText(int row, int column, const NBaseString& text) = 0;
    /// Order of two rows by the column: negative, 0 or positive.
    [[nodiscard]] virtual int CompareRows(int column, int rowA, int rowB) = 0;
    /// Changes args for the cell; nothing in the base.
    virtual void GetItemDrawArgs(int row, int column, ItemDrawArgs& args);
    /// Places view inside cell (the cell's rectangle); nothing in the base.
    virtual void PositionViewCell(int row, int column, NView& view, const QRect& cell);
};
