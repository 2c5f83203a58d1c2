#include "annotation/LabelImport.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryName.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "prefs/SharedCategoryData.h"
#include "tables/LabelData.h"
#include "tables/TableFileReader.h"
#include "ui/ApplicationQuestion.h"
#include "ui/PropertyCatalogue.h"
#include "view/NVisualObject.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace
{
constexpr int kRealXProperty = 40;
constexpr int kRealYProperty = 41;
constexpr int kPeakIdProperty = 30;
constexpr int kFileNameProperty = 2;
constexpr int kRealWidthProperty = 108;
constexpr int kRealHeightProperty = 109;

bool IsBlankCell(const NString* cell)
{
    return cell == nullptr || cell->IsEmpty() || cell->Matches(NStr("-"));
}

/// A plain decimal of at most 15 digits with digits on both sides of its point, if any: the
/// digits as an integer divided by a power of ten. Both are exact doubles and the quotient is
/// rounded once, so the value is the one strtod reads.
bool ReadShortDecimal(const char* text, int n, double& value)
{
    constexpr int kMaxDigits = 15; // below 2^53
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = text[0] == '-';
    std::uint64_t digits = 0;
    int count = 0;
    int point = -1; // digits before the point
    for (int i = negative ? 1 : 0; i < n; ++i)
    {
        if (text[i] == '.')
        {
            point = count;
            continue;
        }
        if (++count > kMaxDigits)
            return false;
        digits = digits * 10 + std::uint64_t(text[i] - '0');
    }
    if (point == 0 || point == count)
        return false; // ".5" and "5." are left to the library
    const double magnitude = double(digits) / kTens[point < 0 ? 0 : count - point];
    value = negative ? -magnitude : magnitude;
    return true;
}

/// A cell holding only a plain decimal ("-12.5"): read as strtod reads it, without its set-up.
bool ReadPlainDecimal(const NBaseString& cell, double& value)
{
    const char* text = cell.GetText();
    const int n = cell.GetLength();
    if (n == 0 || n > 64)
        return false;
    bool point = false;
    int digits = 0;
    for (int i = text[0] == '-' ? 1 : 0; i < n; ++i)
    {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    if (digits == 0)
        return false;
    if (ReadShortDecimal(text, n, value))
        return true;
    const std::from_chars_result read = std::from_chars(text, text + n, value);
    return read.ec == std::errc() && read.ptr == text + n;
}

/// The whole cell as a real number (blanks around it allowed).
bool ReadReal(const NString* cell, double& value)
{
    if (cell == nullptr)
        return false;
    if (ReadPlainDecimal(*cell, value))
        return true;
    TRange<int> read;
    if (!cell->ToDouble(0, value, &read))
        return false;
    return read.last >= cell->GetTrimmedRange().last;
}

/// An extent cell: empty, "-" or not a number give 0.
double ReadExtent(const std::vector<const NString*>& row, int column)
{
    if (column < 0 || column >= int(row.size()) || IsBlankCell(row[std::size_t(column)]))
        return 0.0;
    double value = 0.0;
    return ReadReal(row[std::size_t(column)], value) ? value : 0.0;
}

const QuestionKey& ImportQuestionKey()
{
    static const QuestionKey key(NStr("ImportLabels"));
    return key;
}

bool IsSetStyle(const NBaseString& category)
{
    if (category.GetLength() >= 4 && strncasecmp(category.GetText(), "Set:", 4) == 0)
        return true;
    const CategoryData* definition = SharedCategoryData::Find(category);
    return definition != nullptr && definition->GetType() == CategoryDataBase::kSet;
}

/// Where a label goes, in axis values: labels of the same place map to the same rectangle.
struct Place
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool operator==(const Place&) const = default;
};

template <class Record> Place PlaceOf(const Record& label)
{
    return {label.x, label.y, label.width, label.height};
}

/// The rectangle the import computed, kept by the records that have a place for it.
void KeepRectangle(LabelData& label, const QRect& rect)
{
    label.rectangle = rect;
}
template <class Record> void KeepRectangle(Record& /*label*/, const QRect& /*rect*/) {}

/// IsSetStyle of the few categories of an import, each judged once.
class SetStyles
{
public:
    bool Of(const NHashString& category)
    {
        for (const auto& [name, set] : m_known)
            if (SameCategoryName(*name, category))
                return set;
        const bool set = IsSetStyle(category.GetText());
        if (m_known.size() < kKept)
            m_known.emplace_back(&category, set);
        return set;
    }

private:
    static constexpr std::size_t kKept = 16;
    std::vector<std::pair<const NHashString*, bool>> m_known; // names in the records
};

/// The manager's categories of the few names of an import, each looked up until it exists.
class ImportCategories
{
public:
    explicit ImportCategories(AnnotationManager& manager) : m_manager(manager) {}
    [[nodiscard]] AnnotationCategory* Of(const NHashString& name)
    {
        const NString& text = name.GetText();
        for (auto& [known, category] : m_known)
            if (known == &text ||
                (known->GetLength() == text.GetLength() &&
                 std::memcmp(known->GetText(), text.GetText(), std::size_t(text.GetLength())) == 0))
            {
                if (category == nullptr)
                    category = m_manager.FindCategory(text);
                return category;
            }
        AnnotationCategory* category = m_manager.FindCategory(text);
        if (m_known.size() < kKept)
            m_known.emplace_back(&text, category);
        return category;
    }

private:
    static constexpr std::size_t kKept = 16;
    AnnotationManager& m_manager;
    std::vector<std::pair<const NString*, AnnotationCategory*>> m_known; // names in the records
};

/// The annotations of a container by rectangle, in container order: the last of a rectangle is
/// the one AnnotationContainer::FindAtRect finds, without its walk over every annotation. One
/// open-addressed table of 4-byte slots naming entries of one list, one entry per rectangle.
class RectIndex
{
public:
    /// added: how many rectangles the import may add (more make the table grow).
    RectIndex(const AnnotationContainer& container, std::size_t added)
    {
        const std::size_t count = std::size_t(container.GetCount());
        std::size_t capacity = 16;
        // At most two thirds full.
        while (capacity * 2 < (count + added) * 3)
            capacity *= 2;
        m_slots.assign(capacity, 0);
        m_mask = capacity - 1;
        m_entries.reserve(count + added);
        for (int i = 0; i < container.GetCount(); ++i)
            Add(*container[i]);
    }
    [[nodiscard]] Annotation* Find(const QRect& rect) const
    {
        const std::uint32_t slot = m_slots[SlotOf(Key(rect))];
        return slot != 0 ? m_entries[slot - 1].last : nullptr;
    }
    /// An annotation appended to the container.
    void Add(Annotation& annotation)
    {
        const RectKey key = Key(annotation.GetRect());
        std::uint32_t& slot = m_slots[SlotOf(key)];
        if (slot == 0)
        {
            m_entries.push_back({key, &annotation});
            slot = std::uint32_t(m_entries.size());
            if (m_entries.size() * 3 > m_slots.size() * 2)
                Grow();
            return;
        }
        Entry& entry = m_entries[slot - 1];
        if (entry.last != nullptr)
            m_earlier.emplace_back(key, entry.last);
        entry.last = &annotation;
    }
    /// The last annotation added, deleted again.
    void RemoveLast(const Annotation& annotation)
    {
        const RectKey key = Key(annotation.GetRect());
        const std::uint32_t slot = m_slots[SlotOf(key)];
        if (slot == 0 || m_entries[slot - 1].last != &annotation)
            return;
        Entry& entry = m_entries[slot - 1];
        entry.last = nullptr;
        // The one before it at that rectangle, if any, is the latest of its earlier ones.
        for (auto it = m_earlier.rbegin(); it != m_earlier.rend(); ++it)
            if (it->first == key)
            {
                entry.last = it->second;
                m_earlier.erase(std::next(it).base());
                break;
            }
    }

private:
    using RectKey = std::array<int, 4>;
    struct Entry
    {
        RectKey key;
        Annotation* last; // null: every annotation of the rectangle went again
    };

    static RectKey Key(const QRect& r) { return {r.left, r.top, r.right, r.bottom}; }
    static std::size_t Hash(const RectKey& k)
    {
        std::uint64_t h = 0;
        for (const int v : k)
            h = (h ^ std::uint32_t(v)) * 0x9E3779B97F4A7C15ull;
        return std::size_t(h ^ (h >> 29));
    }
    /// The slot of key, or the free slot where it would go.
    [[nodiscard]] std::size_t SlotOf(const RectKey& key) const
    {
        std::size_t at = Hash(key) & m_mask;
        while (m_slots[at] != 0 && m_entries[m_slots[at] - 1].key != key)
            at = (at + 1) & m_mask;
        return at;
    }
    void Grow()
    {
        m_slots.assign(m_slots.size() * 2, 0);
        m_mask = m_slots.size() - 1;
        for (std::size_t e = 0; e < m_entries.size(); ++e)
            m_slots[SlotOf(m_entries[e].key)] = std::uint32_t(e + 1);
    }

    std::vector<std::uint32_t> m_slots; // entry index + 1; 0: free
    std::size_t m_mask = 0;
    std::vector<Entry> m_entries;                           // one per rectangle met
    std::vector<std::pair<RectKey, Annotation*>> m_earlier; // displaced lasts, oldest first
};

} // namespace

bool SameCategoryName(const NHashString& a, const NHashString& b)
{
    if (a.GetHash() != b.GetHash())
        return false;
    const NString& x = a.GetText();
    const NString& y = b.GetText();
    return (x.GetLength() == y.GetLength() &&
            std::memcmp(x.GetText(), y.GetText(), std::size_t(x.GetLength())) == 0) ||
           a.IsEqual(b);
}

namespace
{
/// Which columns of a table carry what: decided by the captions alone, once.
struct LabelColumns
{
    bool withPeakId = false;
    int widthColumn = -1;
    int heightColumn = -1;
    std::vector<int> labelColumns;
    std::vector<NHashString> categories; // the captions of labelColumns, hashed once
    std::vector<int> nameColumns;
};

/// False (the table told the user) when the required columns are missing.
bool FindLabelColumns(TableFileReader& table, LabelColumns& columns)
{
    int firstLabelColumn = 3;
    columns.withPeakId =
        table.CheckColumns({kRealXProperty, kRealYProperty, kPeakIdProperty}, false);
    if (!columns.withPeakId)
    {
        if (!table.CheckColumns({kRealXProperty, kRealYProperty}, true))
            return false;
        firstLabelColumn = 2;
    }
    columns.widthColumn = table.FindColumn(kRealWidthProperty);
    columns.heightColumn = table.FindColumn(kRealHeightProperty);

    std::vector<const NString*> header;
    table.GetHeader(header);
    const NStr peakIdCaption = GetPropertyCaption(kPeakIdProperty);
    const NStr fileNameCaption = GetPropertyCaption(kFileNameProperty);
    for (int c = firstLabelColumn; c < int(header.size()); ++c)
    {
        const NString& caption = *header[std::size_t(c)];
        if (caption.Matches(fileNameCaption, false))
            columns.nameColumns.push_back(c);
        else if (!caption.IsEmpty() && !caption.Matches(peakIdCaption, false) &&
                 CheckCategoryName(NStr("Read Annotations"), caption, false))
        {
            columns.labelColumns.push_back(c);
            columns.categories.emplace_back(caption);
        }
    }
    return true;
}

/// What a row says of all its labels: the place, the peak and the MS-Run name.
struct RowPlace
{
    double x = LabelData::kNoPosition;
    double y = LabelData::kNoPosition;
    int peakId = -1;
    const NString* runName = &NString::Empty();
};

/// The row's own name, wherever its column stands: every label of the row is on it.
const NString* RunNameOf(const LabelColumns& columns, const std::vector<const NString*>& row)
{
    const NString* name = &NString::Empty();
    for (const int c : columns.nameColumns)
        if (!row[std::size_t(c)]->IsEmpty())
            name = row[std::size_t(c)];
    return name;
}

RowPlace ReadRowPlace(const LabelColumns& columns, const std::vector<const NString*>& row)
{
    RowPlace place;
    if (!ReadReal(row[0], place.x) || !ReadReal(row[1], place.y))
    {
        place.x = LabelData::kNoPosition;
        place.y = LabelData::kNoPosition;
    }
    if (columns.withPeakId && row[2] != nullptr && !row[2]->IsEmpty() &&
        !row[2]->ToInt(0, place.peakId))
        place.peakId = -1;
    place.runName = RunNameOf(columns, row);
    return place;
}

/// The index of name in names, added when missing. Rows of one MS-Run mostly follow each other:
/// the name last found (a copy in listed, at listedIndex; -1: none yet) is not looked up again.
int ListName(NStringArray& names, const NString& name, NString& listed, int& listedIndex)
{
    if (listedIndex < 0 || !listed.IsEqual(name))
    {
        listedIndex = names.IndexOf(name, true);
        if (listedIndex < 0)
        {
            (void)names.Add(name);
            listedIndex = names.GetCount() - 1;
        }
        listed = name;
    }
    return listedIndex;
}
/// Calls take(place, k, cell, width, height, nameIndex) for every filled label cell, last row
/// first: k is the cell's label column, nameIndex its MS-Run name's index in names.
template <class Take>
void ForEachLabelCell(TableFileReader& table, const LabelColumns& columns, NStringArray& names,
                      Take&& take)
{
    std::vector<const NString*> row;
    NString listed; // the name last found in names
    int listedIndex = -1;
    for (int r = table.GetRowCount() - 1; r >= 0; --r)
    {
        table.GetRow(r, row);
        const RowPlace place = ReadRowPlace(columns, row);
        for (std::size_t k = 0; k < columns.labelColumns.size(); ++k)
        {
            const NString* cell = row[std::size_t(columns.labelColumns[k])];
            if (IsBlankCell(cell))
                continue;
            const double width = ReadExtent(row, columns.widthColumn);
            const double height = ReadExtent(row, columns.heightColumn);
            take(place, k, *cell, width, height,
                 ListName(names, *place.runName, listed, listedIndex));
        }
    }
}
} // namespace

bool ReadLabelTable(TableFileReader& table, NStringArray& names, std::vector<LabelData>& labels)
{
    names.DeleteAll();
    labels.clear();
    LabelColumns columns;
    if (!FindLabelColumns(table, columns))
        return true;

    labels.reserve(std::size_t(table.GetRowCount()) * columns.labelColumns.size());
    ForEachLabelCell(table, columns, names,
                     [&](const RowPlace& place, std::size_t k, const NString& cell, double width,
                         double height, int)
                     {
                         labels.emplace_back(*place.runName, place.x, place.y, width, height,
                                             place.peakId, -1, columns.categories[k], cell);
                     });
    return true;
}

bool ReadLabelTable(TableFileReader& table, LabelRecords& out)
{
    out.names.DeleteAll();
    out.categories.clear();
    out.records.clear();
    out.texts.clear();
    LabelColumns columns;
    if (!FindLabelColumns(table, columns))
        return true;

    out.records.reserve(std::size_t(table.GetRowCount()) * columns.labelColumns.size());
    ForEachLabelCell(table, columns, out.names,
                     [&](const RowPlace& place, std::size_t k, const NString& cell, double width,
                         double height, int nameIndex)
                     {
                         LabelRecord& record = out.records.emplace_back();
                         record.x = place.x;
                         record.y = place.y;
                         record.width = width;
                         record.height = height;
                         record.peakId = place.peakId;
                         record.name = nameIndex;
                         record.category = int(k);
                         record.valueAt = int(out.texts.size());
                         record.valueLength = cell.GetLength();
                         out.texts.append(cell.GetText(), std::size_t(cell.GetLength()));
                         out.texts.push_back('\0');
                     });
    out.categories = std::move(columns.categories);
    return true;
}

namespace
{
/// The records of a vector: categoryOf and valueOf give a record's category and value text.
template <class Record, class CategoryFn, class ValueFn> class RecordList
{
public:
    /// The records in order, or from the last.
    class Cursor
    {
    public:
        Cursor(std::vector<Record>& labels, bool backward) : m_labels(labels), m_backward(backward)
        {
        }
        /// Null after the last.
        Record* Next()
        {
            if (m_next == m_labels.size())
                return nullptr;
            const std::size_t at = m_backward ? m_labels.size() - 1 - m_next : m_next;
            ++m_next;
            return &m_labels[at];
        }

    private:
        std::vector<Record>& m_labels;
        bool m_backward;
        std::size_t m_next = 0;
    };

    RecordList(std::vector<Record>& labels, CategoryFn categoryOf, ValueFn valueOf)
        : m_labels(labels), m_categoryOf(categoryOf), m_valueOf(valueOf)
    {
    }
    Cursor Begin(bool backward) { return Cursor(m_labels, backward); }
    const NHashString& CategoryOf(const Record& label) const { return m_categoryOf(label); }
    NStr ValueOf(const Record& label) const { return m_valueOf(label); }

private:
    std::vector<Record>& m_labels;
    CategoryFn m_categoryOf;
    ValueFn m_valueOf;
};

/// ImportLabels over records of any form: labels gives cursors over them (RecordList's
/// members).
template <class Records>
bool ImportRecords(Gel& gel, const NBaseString& title, const NStringArray& names, Records& labels,
                   NStringArray& rejected, std::vector<AnnotationLabel*>& created,
                   AnnotationsUndoCreator* undo)
{
    AnnotationManager* manager = gel.GetAnnotationManager();
    if (manager == nullptr)
        return false;
    bool result = true;
    const NHashString landmark(NStr("Landmark"));
    // The labels that go: all but those of "Landmark", skipped again below. The labels of a row
    // follow each other: runs of one place and peak bound the rectangles they add.
    std::size_t going = 0;
    std::size_t places = 0;
    bool anyPrevious = false;
    Place previous;
    int previousPeak = -1;
    auto inOrder = labels.Begin(false);
    while (const auto* next = inOrder.Next())
    {
        const auto& label = *next;
        if (labels.CategoryOf(label).IsEqual(landmark))
        {
            (void)rejected.AddUnique(labels.CategoryOf(label).GetText());
            result = false;
            continue;
        }
        ++going;
        if (!anyPrevious || !(PlaceOf(label) == previous) || label.peakId != previousPeak)
            ++places;
        anyPrevious = true;
        previous = PlaceOf(label);
        previousPeak = label.peakId;
    }
    if (going == 0)
        return result;

    std::string question = "Do you want to import " + std::to_string(going) + " labels";
    if (names.GetCount() > 0)
        question += " from " + std::to_string(names.GetCount()) + " MS-Runs";
    question += " in " +
                std::string(gel.GetName().GetText(), std::size_t(gel.GetName().GetLength())) + " ?";
    if (!AskApplicationQuestionRemembered(ImportQuestionKey(), title, NStr(question.c_str()),
                                          NStr(""), NStr("Yes"), NStr("No")))
        return true;

    if (const std::size_t needed = created.size() + going; needed > created.capacity())
        created.reserve(std::max(needed, 2 * created.capacity()));
    const NDynamicArray<GelPane*>& panes = gel.GetPanes();
    // Thousands of new overlays: past the first areas, each pane redraws once as a whole.
    const AnnotationChangeBatches batches(panes);
    // Each label touches its category several times: the categories tell once, at the end.
    const AnnotationManager::TouchBatch touches(*manager);
    SetAnnotationLayersState(panes, NVisualObject::kClearSelected);
    SpotsManager* spots = gel.GetSpotsManager();
    AnnotationContainer& container = manager->GetContainer();
    RectIndex byRect(container, places);
    const QRect image = gel.GetImageRect();
    const int recorded = ++GetAnnotationVisitCounter();
    // The labels of one row follow each other and share its place: it is mapped, and its peak
    // looked up, once.
    bool anyPlaced = false;
    Place placed;
    QRect placedRect;
    bool anyLookedUp = false;
    int lookedUpPeak = -1;
    QRect lookedUpRect;
    BaseSpot* rowPeak = nullptr;
    bool offRowPeak = false;
    SetStyles setStyles;
    ImportCategories categories(*manager);
    auto backwards = labels.Begin(true);
    while (auto* next = backwards.Next())
    {
        auto& label = *next;
        if (labels.CategoryOf(label).IsEqual(landmark))
            continue;
        if (!anyPlaced || !(PlaceOf(label) == placed))
        {
            const double from[2] = {label.x, label.y};
            const double to[2] = {label.x + label.width, label.y + label.height};
            placedRect.SetFromPoints(gel.ValueToPixel(from), gel.ValueToPixel(to));
            anyPlaced = true;
            placed = PlaceOf(label);
        }
        const QRect& rect = placedRect;
        KeepRectangle(label, rect);

        // The value is judged first, so that no annotation is made for a value that is not set.
        const NHashString& categoryName = labels.CategoryOf(label);
        const NString& category = categoryName.GetText();
        const NStr valueText = labels.ValueOf(label);
        const NBaseString* value = &valueText;
        if (!value->IsEmpty() && setStyles.Of(categoryName))
        {
            if (value->Matches(NStr("1")))
                value = &category;
            else if (!value->Matches(category, false))
                continue; // only "1" sets a label of a set: any other value is no failure
        }
        const NBaseString& text = *value;
        // As AnnotationManager::CheckValue, with the category found once.
        AnnotationCategory* known = categories.Of(categoryName);
        if (text.IsEmpty() || !(known != nullptr ? known->CheckValue(text, true, nullptr)
                                                 : manager->CheckValue(category, text)))
        {
            (void)rejected.AddUnique(category);
            result = false;
            continue;
        }

        BaseSpot* peak = nullptr;
        bool offPeak = false; // the rectangle's corner is on another peak or on none
        if (label.peakId >= 1 && spots != nullptr)
        {
            if (!anyLookedUp || lookedUpPeak != label.peakId || !(lookedUpRect == rect))
            {
                rowPeak = spots->FindSpot(label.peakId);
                offRowPeak = rowPeak != nullptr && rect.left >= 0 && rect.top >= 0 &&
                             spots->FindSpotAt(QPoint(rect.left, rect.top)) != rowPeak;
                anyLookedUp = true;
                lookedUpPeak = label.peakId;
                lookedUpRect = rect;
            }
            peak = rowPeak;
            offPeak = offRowPeak;
        }
        Annotation* annotation = nullptr;
        if (peak != nullptr)
        {
            if (offPeak)
            {
                peak = nullptr;
                annotation = byRect.Find(rect);
            }
            else if (!peak->GetLinkedAnnotations().empty())
                annotation = peak->GetLinkedAnnotations().front();
        }
        else
            annotation = byRect.Find(rect);

        Annotation* made = nullptr;
        if (annotation != nullptr)
        {
            if (annotation->FindLabel(category) != nullptr)
            {
                BaseSpot* on = annotation->GetLinkedPeak();
                made = Annotation::Create(*manager, -1);
                if (on != nullptr)
                    made->LinkToPeak(on);
                else
                    made->SetRect(rect);
                byRect.Add(*made);
                annotation = made;
            }
        }
        // Without a peak, a rectangle that is not wholly on the image places nothing.
        else if (peak != nullptr ||
                 (!image.IsEmpty() && image.Contains(QPoint(rect.left, rect.top)) &&
                  image.Contains(QPoint(rect.right, rect.bottom))))
        {
            made = Annotation::Create(*manager, -1);
            if (peak != nullptr)
                made->LinkToPeak(peak);
            else
                made->SetRect(rect);
            byRect.Add(*made);
            annotation = made;
        }
        if (annotation == nullptr)
        {
            (void)rejected.AddUnique(category);
            result = false;
            continue;
        }
        // Its state before the import is all the undo needs: later labels of the same
        // annotation add no record.
        if (undo != nullptr && annotation->GetVisitStamp() != recorded)
        {
            annotation->SetVisitStamp(recorded);
            undo->Record(*annotation);
        }

        AnnotationLabel* set = known != nullptr ? annotation->SetLabel(*known, text)
                                                : annotation->SetLabel(category, text);
        if (set != nullptr)
        {
            set->SetOverlaysState(panes, NVisualObject::kSetSelected);
            created.push_back(set);
            continue;
        }
        if (made != nullptr)
        {
            byRect.RemoveLast(*made);
            container.DeleteAnnotations({made});
        }
        (void)rejected.AddUnique(category);
        result = false;
    }
    return result;
}
} // namespace

bool ImportLabels(Gel& gel, const NBaseString& title, const NStringArray& names,
                  std::vector<LabelData>& labels, NStringArray& rejected,
                  std::vector<AnnotationLabel*>& created, AnnotationsUndoCreator* undo)
{
    RecordList list(
        labels, [](const LabelData& label) -> const NHashString& { return label.category; },
        [](const LabelData& label) { return NStr(label.value.GetText()); });
    return ImportRecords(gel, title, names, list, rejected, created, undo);
}

bool ImportLabels(Gel& gel, const NBaseString& title, const NStringArray& names,
                  const LabelRecords& from, std::vector<LabelRecord>& labels,
                  NStringArray& rejected, std::vector<AnnotationLabel*>& created,
                  AnnotationsUndoCreator* undo)
{
    RecordList list(
        labels,
        [&from](const LabelRecord& label) -> const NHashString&
        { return from.categories[std::size_t(label.category)]; },
        [&from](const LabelRecord& label) { return from.ValueOf(label); });
    return ImportRecords(gel, title, names, list, rejected, created, undo);
}

struct LabelTableRows::Columns
{
    LabelColumns columns;
};

/// One record, as a walk over the rows makes it: its value is a cell of the row being read.
struct LabelTableRows::Record
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    int peakId = -1;
    int category = 0; // in the label columns
    NStr value;
};

/// The records of the rows whose names go, read from the table as ImportRecords walks them.
class LabelTableRows::Walk
{
public:
    /// The records in the order of ReadLabelTable's (rows from the last, label columns from the
    /// first), or from the last of them.
    class Cursor
    {
    public:
        Cursor(const Walk& walk, bool backward)
            : m_rows(walk.m_rows), m_goes(walk.m_goes), m_backward(backward),
              m_columns(m_rows.m_columns->columns),
              m_labelCount(int(m_columns.labelColumns.size())),
              m_rowCount(int(m_rows.m_rowNames.size()))
        {
        }
        /// Null after the last; the record holds until the next call.
        Record* Next()
        {
            for (;;)
            {
                if (m_nextLabel < m_labelCount)
                {
                    const int k = m_backward ? m_labelCount - 1 - m_nextLabel : m_nextLabel;
                    ++m_nextLabel;
                    const NString* cell =
                        m_cells[std::size_t(m_columns.labelColumns[std::size_t(k)])];
                    if (IsBlankCell(cell))
                        continue;
                    m_record.category = k;
                    m_record.value = NStr(cell->GetText(), cell->GetLength());
                    return &m_record;
                }
                if (m_nextRow == m_rowCount)
                    return nullptr;
                const int r = m_backward ? m_nextRow : m_rowCount - 1 - m_nextRow;
                ++m_nextRow;
                const int name = m_rows.m_rowNames[std::size_t(r)];
                if (name < 0 || (m_goes != nullptr && (*m_goes)[std::size_t(name)] == 0))
                    continue;
                m_rows.m_table.GetRow(r, m_cells);
                const RowPlace place = ReadRowPlace(m_columns, m_cells);
                m_record.x = place.x;
                m_record.y = place.y;
                m_record.width = ReadExtent(m_cells, m_columns.widthColumn);
                m_record.height = ReadExtent(m_cells, m_columns.heightColumn);
                m_record.peakId = place.peakId;
                m_nextLabel = 0;
            }
        }

    private:
        const LabelTableRows& m_rows;
        const std::vector<char>* m_goes;
        bool m_backward;
        const LabelColumns& m_columns;
        int m_labelCount;
        int m_rowCount;
        int m_nextRow = 0;
        int m_nextLabel = INT_MAX; // past the labels: the next row comes first
        std::vector<const NString*> m_cells;
        Record m_record;
    };

    Walk(const LabelTableRows& rows, const std::vector<char>* goes) : m_rows(rows), m_goes(goes) {}

    Cursor Begin(bool backward) const { return Cursor(*this, backward); }
    const NHashString& CategoryOf(const Record& record) const
    {
        return m_rows.m_columns->columns.categories[std::size_t(record.category)];
    }
    static NStr ValueOf(const Record& record) { return record.value; }

private:
    const LabelTableRows& m_rows;
    const std::vector<char>* m_goes; // null: every name goes
};

LabelTableRows::LabelTableRows(TableFileReader& table)
    : m_table(table), m_columns(std::make_unique<Columns>())
{
}

LabelTableRows::~LabelTableRows() = default;

bool LabelTableRows::Read()
{
    m_rowNames.clear();
    m_names.DeleteAll();
    m_categoriesInUse.DeleteAll();
    m_recordsPerName.clear();
    m_recordCount = 0;
    LabelColumns& columns = m_columns->columns;
    columns = LabelColumns();
    if (!FindLabelColumns(m_table, columns))
        return false;
    const int rowCount = m_table.GetRowCount();
    m_rowNames.assign(std::size_t(rowCount), -1);
    std::vector<bool> inUse(columns.labelColumns.size(), false);
    std::vector<const NString*> row;
    NString listed; // the name last found in m_names
    int listedIndex = -1;
    for (int r = rowCount - 1; r >= 0; --r)
    {
        m_table.GetRow(r, row);
        std::size_t records = 0;
        for (std::size_t k = 0; k < columns.labelColumns.size(); ++k)
        {
            if (IsBlankCell(row[std::size_t(columns.labelColumns[k])]))
                continue;
            ++records;
            if (!inUse[k])
            {
                inUse[k] = true;
                (void)m_categoriesInUse.Add(columns.categories[k].GetText());
            }
        }
        if (records == 0)
            continue;
        const int name = ListName(m_names, *RunNameOf(columns, row), listed, listedIndex);
        m_rowNames[std::size_t(r)] = name;
        if (std::size_t(name) >= m_recordsPerName.size())
            m_recordsPerName.resize(std::size_t(name) + 1, 0);
        m_recordsPerName[std::size_t(name)] += records;
        m_recordCount += records;
    }
    return true;
}

bool LabelTableRows::Import(Gel& gel, const NBaseString& title, const NStringArray& names,
                            const std::vector<char>* goes, NStringArray& rejected,
                            std::vector<AnnotationLabel*>& created,
                            AnnotationsUndoCreator* undo) const
{
    Walk walk(*this, goes);
    return ImportRecords(gel, title, names, walk, rejected, created, undo);
}
