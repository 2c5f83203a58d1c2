#include "reports/ExcelExporter.h"

#include "base/FileReplacement.h"
#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "base/SaveTemporary.h"
#include "reports/NTableReport.h"
#include "ui/NTable.h"
#include "ui/ShowProgress.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::atomic<ExcelExporter::CloseHook> s_closeHook{nullptr};

/// The first data column: B.
constexpr int kFirstColumn = 1;
/// The widest column a worksheet takes, in characters.
constexpr double kMaxWidth = 255.0;

/// Characters of UTF-8 text (continuation bytes not counted).
int CountCharacters(const NBaseString& text)
{
    int count = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

/// The number a numeric cell shows, read as the C locale reads it; false when the text is no
/// finite number as a whole (the undefined "-", a text shown instead of the number).
bool ReadNumber(const NBaseString& text, double& out)
{
    const char* first = text.GetText();
    const char* last = first + text.GetLength();
    if (first == last)
        return false;
    const auto [end, error] = std::from_chars(first, last, out, std::chars_format::general);
    return error == std::errc() && end == last && std::isfinite(out);
}

/// The system's reason for a failed file operation, a full disk in plain words.
NString SystemReason(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return NString("The disk is full");
    return NString(std::strerror(error));
}

/// Whether the library's error is a failed file operation, whose cause errno tells.
bool IsFileError(int result)
{
    switch (result)
    {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return true;
    default:
        return false;
    }
}

/// One workbook being written into the temporary file beside its target.
class Book
{
public:
    Book(const NFilePath& temporary, NString& why) : m_why(why)
    {
        // Rows go to disk as they are written, strings inline: large tables stay fast and small.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_workbook.reset(workbook_new_opt(temporary.GetText(), &options));
        if (m_workbook == nullptr)
        {
            Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
            return;
        }
        m_bold = workbook_add_format(m_workbook.get());
        m_header = workbook_add_format(m_workbook.get());
        m_cell = workbook_add_format(m_workbook.get());
        if (m_bold == nullptr || m_header == nullptr || m_cell == nullptr)
        {
            Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
            return;
        }
        format_set_bold(m_bold);
        format_set_bold(m_header);
        format_set_align(m_header, LXW_ALIGN_CENTER);
        format_set_align(m_header, LXW_ALIGN_VERTICAL_CENTER);
        // Entry 19 of the default palette.
        format_set_bg_color(m_header, 0xFFFFCC);
        format_set_border(m_header, LXW_BORDER_THIN);
        format_set_border(m_cell, LXW_BORDER_THIN);
    }

    [[nodiscard]] bool IsGood() const { return m_good; }

    bool AddSheet(const NBaseString& name)
    {
        if (!m_good)
            return false;
        const NString cleaned = ExcelExporter::CleanSheetName(name);
        m_sheet = workbook_add_worksheet(m_workbook.get(),
                                         cleaned.IsEmpty() ? nullptr : cleaned.GetText());
        if (m_sheet == nullptr)
            return Fail(LXW_ERROR_SHEETNAME_ALREADY_USED);
        return true;
    }

    bool WriteText(int column, int row, const NBaseString& text, lxw_format* format)
    {
        if (!m_good)
            return false;
        Measure(column, text);
        return Check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column),
                                            text.GetText(), format),
                     column, row);
    }

    bool WriteNumber(int column, int row, double value, const NBaseString& text)
    {
        Measure(column, text);
        return Check(
            worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, m_cell),
            column, row);
    }

    /// The header and the rows from column first at row header; the row advances past them.
    bool WriteRows(NTable& table, const std::vector<int>& columns, const std::vector<int>& records,
                   int first, int& header)
    {
        const NColumnArray& model = table.GetColumns();
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (!WriteText(first + int(i), header, model[std::size_t(columns[i])].caption,
                           m_header))
                return false;
        const NTable::ExportScope exporting;
        const int count = int(records.size());
        std::unique_ptr<ShowProgress> progress;
        if (count > 0)
        {
            const ShowProgress* outer = ShowProgress::GetCurrent();
            progress = std::make_unique<ShowProgress>(
                outer != nullptr ? outer->GetTitle() : NString(ExcelExporter::kErrorTitle),
                NStr(""), count, false, 0.1, true, false, -1, ShowProgress::kStatusBar);
        }
        const std::string total = "/" + std::to_string(count);
        NTable::ItemValue value;
        NString text;
        int row = header + 1;
        for (int r = 0; r < count; ++r)
        {
            const int record = records[std::size_t(r)];
            progress->SetMessage(NStr(("Exporting line:" + std::to_string(r) + total).c_str()));
            (void)progress->SetPosition(r, -1);
            if (record < 0 || record >= table.GetRowCount())
                continue;
            for (std::size_t i = 0; i < columns.size(); ++i)
            {
                table.GetItemValue(record, columns[i], value);
                value.ToString(text);
                double number = 0.0;
                const int column = first + int(i);
                const bool written = value.IsNumeric() && ReadNumber(text, number)
                                         ? WriteNumber(column, row, number, text)
                                         : WriteText(column, row, text, m_cell);
                if (!written)
                    return false;
            }
            ++row;
        }
        header = row;
        return true;
    }

    /// Each column's width from its longest text; the workbook is then written out. The
    /// library frees it in any case.
    bool Close(const NFilePath& temporary)
    {
        if (m_good)
            for (std::size_t i = 0; i < m_widths.size(); ++i)
                if (m_widths[i] > 0)
                {
                    // Room for the bold header and the borders.
                    const double width = std::min(kMaxWidth, m_widths[i] + 2.0);
                    if (!Check(worksheet_set_column(m_sheet, lxw_col_t(i), lxw_col_t(i), width,
                                                    nullptr),
                               int(i), 0))
                        break;
                }
        if (!m_good)
            return false;
        // The library leaves the system's reason of a failed write in errno.
        errno = 0;
        int result = workbook_close(m_workbook.release());
        if (const ExcelExporter::CloseHook hook = s_closeHook.load())
            result = hook(temporary, result);
        const int error = errno;
        if (result == LXW_NO_ERROR)
            return true;
        if (IsFileError(result) && error != 0)
        {
            m_why = SystemReason(error);
            m_good = false;
            return false;
        }
        return Fail(lxw_error(result));
    }

    lxw_format* Bold() const { return m_bold; }

private:
    struct Free
    {
        void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
    };

    void Measure(int column, const NBaseString& text)
    {
        if (std::size_t(column) >= m_widths.size())
            m_widths.resize(std::size_t(column) + 1, 0);
        m_widths[std::size_t(column)] =
            std::max(m_widths[std::size_t(column)], CountCharacters(text));
    }

    bool Check(lxw_error error, int column, int row)
    {
        if (error == LXW_NO_ERROR)
            return true;
        m_why = NString(NStr("Cell "), ExcelExporter::CellAddress(column, row), NStr(": "));
        m_why.Append(NStr(lxw_strerror(error)));
        m_good = false;
        return false;
    }

    bool Fail(lxw_error error)
    {
        // The library's own text; the message of a cell write is already there.
        if (m_good)
            m_why = lxw_strerror(error);
        m_good = false;
        return false;
    }

    std::unique_ptr<lxw_workbook, Free> m_workbook;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;   // owned by the workbook
    lxw_format* m_header = nullptr; // owned by the workbook
    lxw_format* m_cell = nullptr;   // owned by the workbook
    std::vector<int> m_widths;      // characters, per column
    NString& m_why;
    bool m_good = true;
};

/// The file the workbook replaces: path, or the file a link at path names; whether it exists
/// and its permission then. False (why set) when path names a folder.
bool ResolveTarget(const NFilePath& path, NFilePath& target, unsigned& permission, bool& replacing,
                   NString& why)
{
    target = path;
    struct stat status;
    if (lstat(path.GetText(), &status) == 0 && S_ISLNK(status.st_mode))
        if (char* resolved = realpath(path.GetText(), nullptr))
        {
            target.Set(NFilePath::Empty(), NStr(resolved));
            std::free(resolved);
        }
    permission = 0666;
    replacing = stat(target.GetText(), &status) == 0;
    if (!replacing)
        return true;
    if (S_ISDIR(status.st_mode))
    {
        why = std::strerror(EISDIR);
        return false;
    }
    permission = status.st_mode & 07777;
    return true;
}
} // namespace

bool ExcelExporter::Export(NTableReport& report, const std::vector<int>& records,
                           const NFilePath& path)
{
    Heading heading;
    heading.sheetName = report.NBaseReport::GetReportName();
    report.GetTitle(heading.title);
    report.GetMessageText(heading.description);
    NString why;
    if (report.GetTable() != nullptr &&
        WriteWorkbook(*report.GetTable(), report.GetColumnIndexes(true), records, heading, path,
                      why))
        return true;
    ShowMessage(&report, NMessageKind::Error, NStr(kErrorTitle), NStr(kErrorText),
                NString(path.GetString(), NStr("\n"), why), -1);
    return false;
}

bool ExcelExporter::WriteWorkbook(NTable& table, const std::vector<int>& columns,
                                  const std::vector<int>& records, const Heading& heading,
                                  const NFilePath& path, NString& why)
{
    why.Clear();
    if (int(columns.size()) > kMaxColumns)
    {
        why = NString(NStr("A worksheet holds at most "), NStr(std::to_string(kMaxColumns).c_str()),
                      NStr(" columns from column B."));
        return false;
    }
    NFilePath target;
    unsigned permission = 0666;
    bool replacing = false;
    if (path.IsEmpty() || !ResolveTarget(path, target, permission, replacing, why))
        return false;
    SaveTemporary temporary(target, permission);
    if (!temporary.IsOpen())
    {
        why = SystemReason(errno);
        return false;
    }
    // The library writes the file itself; the descriptor only keeps the name locked. A file
    // replaced keeps its permission; a new one has the umask's.
    if (replacing && fchmod(temporary.GetDescriptor(), permission) != 0)
    {
        why = SystemReason(errno);
        return false;
    }
    Book book(temporary.GetPath(), why);
    int row = 1;
    if (book.AddSheet(heading.sheetName))
    {
        (void)(book.WriteText(kFirstColumn, row, NStr("Title:"), book.Bold()) &&
               book.WriteText(kFirstColumn + 1, row, heading.title, nullptr));
        row += 2;
        if (!heading.description.IsEmpty())
        {
            (void)(book.WriteText(kFirstColumn, row, NStr("Description:"), book.Bold()) &&
                   book.WriteText(kFirstColumn + 1, row, heading.description, nullptr));
            row += 3;
        }
        if (book.IsGood() && !columns.empty())
            (void)book.WriteRows(table, columns, records, kFirstColumn, row);
    }
    if (!book.Close(temporary.GetPath()))
        return false;
    // On disk before it takes the old file's place: the descriptor names the same file.
    if (fsync(temporary.GetDescriptor()) != 0 || !temporary.Close() ||
        !PutReplacementInPlace(temporary, target))
    {
        why = SystemReason(errno);
        return false;
    }
    SyncFolderOf(target);
    return true;
}

NString ExcelExporter::CellAddress(int column, int row)
{
    char address[LXW_MAX_CELL_NAME_LENGTH];
    lxw_rowcol_to_cell(address, lxw_row_t(row), lxw_col_t(column));
    return NString(address);
}

NString ExcelExporter::CleanSheetName(const NBaseString& name)
{
    std::string text(name.GetText(), std::size_t(std::max(name.GetLength(), 0)));
    for (char& c : text)
        if (std::strchr("[]:*?/\\", c) != nullptr && c != 0)
            c = '_';
    const std::size_t first = text.find_first_not_of('\'');
    text = first == std::string::npos ? std::string() : text.substr(first);
    // At most 31 characters, never cutting one in two.
    int characters = 0;
    std::size_t end = 0;
    while (end < text.size())
    {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 &&
            ++characters > LXW_SHEETNAME_MAX)
            break;
        ++end;
    }
    text.resize(end);
    while (!text.empty() && text.back() == '\'')
        text.pop_back();
    return NString(text.c_str());
}

ExcelExporter::CloseHook ExcelExporter::SetCloseHook(CloseHook hook)
{
    return s_closeHook.exchange(hook);
}
