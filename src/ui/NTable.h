#pragma once

#include "base/NString.h"
#include "base/QColor.h"
#include "base/QRect.h"
#include "ui/NColumn.h"

#include <cstdint>
#include <vector>

class GelObjects;
class NDescription;
class NView;

/// A report table's model: rows of model objects and a list of columns, each naming a catalogue
/// property. Cells bound to it keep no value of their own: they read and write the model's cell
/// (row = record index, column = index into the model's column list).
class NTable
{
public:
    /// The text of the type identifier that every table type shares.
    static constexpr char kTypeGuid[] = "c4d0e460-a34d-11d4-86c7-000102097038";

    /// One value of a model cell. The undefined value is the text "-" with the value minus the
    /// largest double; a non-finite number is never stored (it becomes the undefined value).
    /// Callers reuse one value across cells: GetItemValue sets whatever the cell needs.
    class ItemValue
    {
    public:
        static constexpr int kText = 8;
        static constexpr int kDateTime = 9;
        static constexpr int kReal = 16;
        static constexpr int kInteger = 17;
        static constexpr int kByte = 18;
        static constexpr int kTextBit = 0x08;
        static constexpr int kNumericBit = 0x10;
        static constexpr double kUndefinedValue = -1.7976931348623157e308;
        /// Reals closer than this compare equal.
        static constexpr double kTolerance = 1e-8;

        /// Undefined, kind text, the current time.
        ItemValue();

        [[nodiscard]] static ItemValue Boolean(bool value);
        [[nodiscard]] static ItemValue Integer(std::int64_t value);
        [[nodiscard]] static ItemValue Real(double value);
        [[nodiscard]] static ItemValue Text(const NBaseString& value);

        /// "-", minus the largest double, kind.
        void SetUndefined(int kind);
        /// Kind text; the text is copied.
        void SetText(const NBaseString& text);
        /// The shown text only; the kind stays.
        void SetOwnedText(const NBaseString& text);
        /// value of kind; text (null: none) is shown instead of the number.
        void SetNumber(double value, int kind, const char* text = nullptr);
        void SetInt(double value, const char* text = nullptr) { SetNumber(value, kInteger, text); }
        void SetByte(int value, const char* text = nullptr) { SetNumber(value, kByte, text); }
        /// Kind date and time: the file time (100 ns since 1601) and its text, date and time in
        /// the user's formats separated by one blank.
        void SetDate(std::uint64_t fileTime);
        /// An MS-Run: its display name, or while an export runs its file path.
        void SetGelName(const NBaseString& name, const NBaseString& exportPath);

        [[nodiscard]] int GetKind() const { return m_kind; }
        [[nodiscard]] double GetValue() const { return m_value; }
        [[nodiscard]] std::uint64_t GetTime() const { return m_time; }
        /// Whether a text is shown instead of the number.
        [[nodiscard]] bool HasText() const { return m_hasText; }
        [[nodiscard]] const NString& GetText() const { return m_text; }
        [[nodiscard]] bool IsNumeric() const { return (m_kind & kNumericBit) != 0; }
        /// The value is not 0 (a check box).
        [[nodiscard]] bool GetBool() const { return m_value != 0.0; }
        [[nodiscard]] bool IsUndefined() const;

        /// -1, 0 or 1, a strict weak ordering: two date-times by time, two texts in natural
        /// order, anything else by value, undefined values first; reals equal when they round
        /// to the same multiple of kTolerance.
        [[nodiscard]] int Compare(const ItemValue& other) const;
        /// The text; else reals with 6 significant digits (automatic notation), integers and
        /// bytes truncated; else "-".
        void ToString(NString& out) const;

    private:
        int m_kind = kText;
        bool m_hasText = true;
        bool m_sharedDash = true; // the undefined text, not one set by a caller
        NString m_text;
        double m_value = kUndefinedValue;
        std::uint64_t m_time = 0;
    };

    /// How a cell is drawn. The control fills it with the cell's colours, the model changes it.
    struct ItemDrawArgs
    {
        QColor textColor;
        QColor backgroundColor;
        bool bold = false;
        /// The cell's drawing option.
        int option = 0;
    };

    /// While one lives a table is being exported: MS-Runs are named by their file paths. The
    /// flag clears when the scope ends, also by an exception.
    class ExportScope
    {
    public:
        ExportScope();
        ExportScope(const ExportScope&) = delete;
        ExportScope& operator=(const ExportScope&) = delete;
        ~ExportScope();

    private:
        bool m_previous;
    };
    [[nodiscard]] static bool IsExportMode();

    NTable() = default;
    NTable(const NTable&) = delete;
    NTable& operator=(const NTable&) = delete;
    virtual ~NTable() = default;

    /// The text of the type identifier (the same for every table type).
    [[nodiscard]] virtual NStr GetTypeGuid() const { return NStr(kTypeGuid); }
    [[nodiscard]] virtual NString GetName() const = 0;
    /// The model objects of the records, as selection lists per MS-Run.
    virtual void GetObjects(const std::vector<int>& records, GelObjects& out) = 0;
    /// Adds the table type's own description entries; nothing in the base.
    virtual void AddDescription(NDescription& description);
    /// A value edited in the control (check box, combo); the base accepts it (true).
    virtual bool SetItemValue(int row, int column, const ItemValue& value);
    /// A text edited in place; the base refuses it (false).
    virtual bool SetItemText(int row, int column, const NBaseString& oldText,
                             const NBaseString& newText);
    [[nodiscard]] virtual int GetRowCount() const = 0;
    /// Nothing in the base: out keeps its state.
    virtual void GetItemValue(int row, int column, ItemValue& out);
    /// Changes args for the cell; nothing in the base.
    virtual void GetItemDrawArgs(int row, int column, ItemDrawArgs& args);
    /// Order of two rows by the column, as a sort shows them: CompareCells in the base.
    [[nodiscard]] virtual int CompareRows(int column, int rowA, int rowB);
    /// Places view inside cell (the cell's rectangle); nothing in the base.
    virtual void PositionViewCell(int row, int column, NView& view, const QRect& cell);
    /// The row's content goes into view, which answers the size its cell asks for (the row
    /// takes the height, the column's fit the width); (0, 0), the base, asks nothing.
    [[nodiscard]] virtual QPoint GetViewCellSize(int row, int column, NView& view);

    [[nodiscard]] const NColumnArray& GetColumns() const { return m_columns; }
    [[nodiscard]] NColumnArray& GetColumns() { return m_columns; }
    /// Copies of columns replace the table's columns.
    void SetColumns(const NColumnArray& columns) { m_columns = columns; }
    /// The last column whose caption equals caption, letter case ignored; -1 when none.
    [[nodiscard]] int FindColumn(const NBaseString& caption) const;
    /// The two rows' values of the column compared (ItemValue::Compare).
    [[nodiscard]] int CompareCells(int rowA, int rowB, int column);

protected:
    NColumnArray m_columns;
};
