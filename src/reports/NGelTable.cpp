/*
 * Supplies the columns, cell values and column templates of a table with one row per Gel. SetGels
 * keeps the row pointers and joins the fixed columns to the description columns; GetItemValue then
 * answers a fixed column through the function registered for it, and a later column by looking its
 * caption up in the Gel's properties. The fixed columns sit in one DefaultColumn object shared by
 * every table, and the order in which they are registered is their column index. The image, time
 * and class helpers mark a value undefined, with its type, when its source is absent.
 */
#include "reports/NGelTable.h"

#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationManager.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/GlobalID.h"
#include "msrun/SpotsManager.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "reports/ColumnSync.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
using Value = NTable::ItemValue;

// That is 134774 days of 86400 seconds.
constexpr long long kSecondsFrom1601To1970 = 11644473600LL;

/// The size of the file, -1 when it cannot be read.
long long FileSize(const NFilePath& path)
{
    struct stat info
    {
    };
    // An empty path answers -1 without asking the file system, the same answer as a failed stat,
    // so a caller cannot tell the two cases apart.
    if (path.IsEmpty() || ::stat(path.GetText(), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_size);
}

/// Whether the MS-Run's image lives in a file of its own.
bool HasSeparateDataFile(const Gel& gel)
{
    // A base entry of 0, or one equal to the Gel's own entry, answers false. The size column
    // relies on this so that one file is not added twice.
    return gel.GetBaseId().GetEntry() != 0 && gel.GetBaseId().GetEntry() != gel.GetId().GetEntry();
}

// Converts a corner pixel to calibrated values and keeps one of the two: axis 0 or 1 picks the
// element of the pair that PixelToValue fills. Without image information the cell is undefined,
// since there is no last pixel to convert.
void PixelValue(const Gel& gel, bool last, int axis, Value& out)
{
    const GelImageInfo* size = gel.GetImageSize();
    if (size == nullptr)
    {
        out.SetUndefined(Value::kReal);
        return;
    }
    // Pixel indexes start at 0, so the last pixel lies one below the size: an image of 1000 by 800
    // gives (999, 799).
    const QPoint pixel = last ? QPoint(size->width - 1, size->height - 1) : QPoint(0, 0);
    double values[2] = {};
    gel.PixelToValue(pixel, values);
    out.SetNumber(values[axis], Value::kReal);
}

void ImageDimension(const Gel& gel, bool width, Value& out)
{
    const GelImageInfo* size = gel.GetImageSize();
    if (size == nullptr)
        out.SetUndefined(Value::kInteger);
    else
        out.SetInt(width ? size->width : size->height);
}

// Turns the stored minimum or maximum into an intensity with the Gel's linear calibration.
void CalibratedExtreme(const Gel& gel, bool highest, Value& out)
{
    const GelImageInfo* size = gel.GetImageSize();
    if (size == nullptr)
    {
        out.SetUndefined(Value::kReal);
        return;
    }
    const float stored = float(highest ? size->maximum : size->minimum);
    // With an offset of 10, a factor of 0.5 and a stored value of 200 the cell shows 10 + 0.5 *
    // 200 = 110.
    const float value = gel.GetIntensityOffset() + gel.GetIntensityFactor() * stored;
    out.SetNumber(value, Value::kReal);
}

/// stat's modification time or statx's birth time; no value when the file system has none.
void FileTime(const NFilePath& path, bool created, Value& out)
{
    if (path.IsEmpty())
    {
        out.SetUndefined(Value::kDateTime);
        return;
    }
    if (created)
    {
        struct statx info
        {
        };
        // A successful statx may still lack the birth time. The mask tells whether the field was
        // filled in, and a time of 0 seconds is also taken as none, so that such a file does not
        // show a date in 1970.
        if (::statx(AT_FDCWD, path.GetText(), 0, STATX_BTIME, &info) != 0 ||
            (info.stx_mask & STATX_BTIME) == 0 || info.stx_btime.tv_sec == 0)
            out.SetUndefined(Value::kDateTime);
        else
            out.SetDate(FileTimeOfUnix(info.stx_btime.tv_sec, long(info.stx_btime.tv_nsec)));
        return;
    }
    struct stat info
    {
    };
    if (::stat(path.GetText(), &info) != 0)
        out.SetUndefined(Value::kDateTime);
    else
        out.SetDate(FileTimeOfUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec));
}

/// The names of the classes shown in the current analysis-set sheet that hold the MS-Run.
void ClassText(Gel& gel, Value& out)
{
    // The cast also fails when there is no current sheet, so one null test covers both cases. The
    // cell is undefined then, whereas a Gel that is merely in no shown class gets an empty text.
    auto* sheet = dynamic_cast<AnalysisSetSheet*>(GetCurrentSheet());
    NPopulationLeaf* leaf = gel.GetLeaf();
    if (sheet == nullptr || leaf == nullptr || leaf->GetParent() == nullptr)
    {
        out.SetUndefined(Value::kText);
        return;
    }
    NString text;
    NPopulation::RootData* root = leaf->GetRoot()->GetRootData();
    if (root != nullptr)
    {
        std::vector<NClass::ClassGel*> entries;
        // The entries come from the whole class tree below the root, so each still has to be
        // matched against this Gel by its file identifier and against the classes that the sheet
        // shows.
        root->GetClassRoot().CollectUniqueGels(entries, true);
        const GlobalID& identifier = gel.GetId().GetIdentifier();
        // Walked from the last entry to the first, which fixes the order of the names in the cell.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        {
            const NPopulationLeaf* member = (*it)->GetLeaf();
            NClass* owner = (*it)->GetOwner();
            if (member == nullptr || owner == nullptr ||
                !(member->GetDataID().GetIdentifier() == identifier) ||
                sheet->FindShownClass(owner) == nullptr)
                continue;
            // The separator goes before each name but the first, so two classes A and B read "A;
            // B" with nothing trailing.
            if (!text.IsEmpty())
                text.Append(NStr("; "));
            text.Append(owner->GetName());
        }
    }
    out.SetText(text);
}

// Stays null until GetDefaultColumns is first called.
NGelTable::DefaultColumn* s_columns = nullptr;
} // namespace

// For example 1536 bytes are 1.5 and give 2, while 511 bytes give 0. The -1 that FileSize answers
// for an unreadable file also rounds to 0.
long long KilobytesOfSize(long long bytes)
{
    return std::llround(double(bytes) / 1024.0);
}

// The seconds are shifted to 1601 before the cast to unsigned, so times before 1970 work as long
// as they are not before 1601. One second and 250 nanoseconds after 1970 add 10000000 + 2 units to
// the 1970 value; the remainder below 100 nanoseconds is dropped.
std::uint64_t FileTimeOfUnix(long long seconds, long nanoseconds)
{
    return std::uint64_t(seconds + kSecondsFrom1601To1970) * 10000000ULL +
           std::uint64_t(nanoseconds / 100);
}

// Registers the fixed columns and fills the two templates. GetItemValue passes a column index
// straight to GetValue, so the order of the AddColumn calls is the order of the columns in the
// table. A new column needs its property id in the lists at the end as well if the templates are
// to name it.
NGelTable::DefaultColumn::DefaultColumn()
{
    AddColumn(
        2, [](Gel& g, Value& v) { v.SetGelName(g.GetName(), NStr(g.GetId().GetPath().GetText())); },
        true);
    AddColumn(
        4, [](Gel& g, Value& v) { v.SetText(g.GetId().GetIdentifier().GetText()); }, false);
    AddColumn(
        85,
        [](Gel& g, Value& v)
        {
            const NPopulationLeaf* leaf = g.GetLeaf();
            if (leaf == nullptr || leaf->GetParent() == nullptr)
                v.SetUndefined(Value::kText);
            else
                v.SetText(leaf->GetParent()->GetName());
        },
        true);
    AddColumn(57, ClassText, true);
    AddColumn(
        6, [](Gel& g, Value& v) { ImageDimension(g, true, v); }, true);
    AddColumn(
        5, [](Gel& g, Value& v) { ImageDimension(g, false, v); }, true);
    AddColumn(
        42, [](Gel& g, Value& v) { PixelValue(g, false, 0, v); }, false);
    AddColumn(
        43, [](Gel& g, Value& v) { PixelValue(g, true, 0, v); }, false);
    AddColumn(
        44, [](Gel& g, Value& v) { PixelValue(g, false, 1, v); }, false);
    AddColumn(
        45, [](Gel& g, Value& v) { PixelValue(g, true, 1, v); }, false);
    AddColumn(
        86, [](Gel& g, Value& v) { v.SetNumber(g.GetMzStepPerPixel(), Value::kReal); }, true);
    AddColumn(
        8,
        [](Gel& g, Value& v)
        {
            const AnnotationManager* manager = g.GetAnnotationManager();
            v.SetInt(manager != nullptr ? manager->GetContainer().GetCount() : 0);
        },
        false);
    AddColumn(
        7,
        [](Gel& g, Value& v)
        { v.SetInt(g.GetSpotsManager() != nullptr ? g.GetSpotsManager()->GetCount() : 0); },
        false);
    AddColumn(
        12, [](Gel& g, Value& v) { CalibratedExtreme(g, false, v); }, false);
    AddColumn(
        13, [](Gel& g, Value& v) { CalibratedExtreme(g, true, v); }, true);
    AddColumn(
        3, [](Gel& g, Value& v) { v.SetText(NStr(g.GetId().GetPath().GetText())); }, false);
    AddColumn(
        77,
        [](Gel& g, Value& v)
        {
            long long bytes = FileSize(g.GetId().GetPath());
            // The sum is formed in bytes and rounded once; rounding each file alone could differ,
            // as two files of 512 bytes give 1 and not 2.
            if (HasSeparateDataFile(g))
                bytes += FileSize(g.GetBaseId().GetPath());
            v.SetInt(double(KilobytesOfSize(bytes)));
        },
        false);
    AddColumn(
        76, [](Gel& g, Value& v) { FileTime(g.GetId().GetPath(), true, v); }, false);
    AddColumn(
        75, [](Gel& g, Value& v) { FileTime(g.GetId().GetPath(), false, v); }, true);
    AddColumn(
        79, [](Gel& g, Value& v) { v.SetText(NStr(g.GetBaseId().GetPath().GetText())); }, false);
    AddColumn(
        20,
        [](Gel& g, Value& v)
        {
            const SpotsManager* spots = g.GetSpotsManager();
            // Without spots, or with spots that are not normalized, there is no method to name, so
            // the cell is undefined and not an empty text.
            if (spots == nullptr || !spots->IsNormalized())
            {
                v.SetUndefined(Value::kText);
                return;
            }
            NString text;
            spots->GetNormalizationText(text);
            v.SetText(text);
        },
        true);

    // The templates name the columns by their property ids.
    const auto make = [this](NColumnArray& out, std::initializer_list<int> shown,
                             std::initializer_list<int> hidden)
    {
        // Shown columns come first in a template, in the order listed, and the hidden ones follow.
        for (const int id : shown)
            out.emplace_back(id, true);
        for (const int id : hidden)
            out.emplace_back(id, false);
    };
    make(m_files, {2, 4, 3, 77, 76, 75, 85, 57}, {6, 5, 42, 43, 44, 45, 8, 7, 12, 13, 86, 79});
    make(m_descriptions, {2},
         {4, 85, 57, 6, 5, 42, 43, 44, 45, 86, 8, 7, 12, 13, 3, 77, 76, 75, 79});
}

void NGelTable::DefaultColumn::GetTemplate(const NBaseString& name, NColumnArray& out) const
{
    const auto is = [&name](const char* text) { return name.IsEqual(NStr(text)); };
    if (is("Files"))
        out = m_files;
    else if (is("Descriptions"))
        out = m_descriptions;
    else if (is("Calibration"))
        out.clear();
    else
        out = GetColumns();
}

const NGelTable::DefaultColumn& NGelTable::GetDefaultColumns()
{
    if (s_columns == nullptr)
        s_columns = new DefaultColumn(); // lives for the whole run
    return *s_columns;
}

// Starts from a fresh copy of the fixed columns each time, so description columns of an earlier
// call do not pile up. The pointers in gels are kept as they are and used without a null test, so
// they must be valid for as long as the table holds them.
void NGelTable::SetGels(const std::vector<Gel*>& gels)
{
    NColumnArray columns = GetDefaultColumns().GetColumns();
    SyncDescriptionColumns(columns);
    m_columns = std::move(columns);
    m_gels = gels;
}

NString NGelTable::GetName() const
{
    return NString("MS-Run Table");
}

void NGelTable::GetObjects(const std::vector<int>& records, GelObjects& out)
{
    out.RemoveAll();
    // Records outside the rows are skipped. The record number is handed over together with its
    // Gel.
    for (const int record : records)
        if (record >= 0 && record < GetRowCount())
            (void)out.FindOrAddGel(*m_gels[std::size_t(record)], record);
}

void NGelTable::GetItemValue(int row, int column, ItemValue& out)
{
    // A cell outside the table leaves out as the caller passed it, unlike a missing description,
    // which is set to undefined.
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= int(m_columns.size()))
        return;
    Gel& gel = *m_gels[std::size_t(row)];
    // The fixed columns come first, so this count is also the index of the first description
    // column: 21 columns are registered, hence column 21 is looked up by caption.
    const int fixed = int(GetDefaultColumns().GetColumns().size());
    if (column < fixed)
    {
        (void)GetDefaultColumns().GetValue(column, gel, out);
        return;
    }
    if (const NString* text = gel.GetProperties().FindValue(m_columns[std::size_t(column)].caption))
        out.SetText(*text);
    else
        out.SetUndefined(ItemValue::kText);
}
