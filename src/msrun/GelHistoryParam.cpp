/*
 * Converts the history of an MS-Run to and from a parameter list. Write merges neighbouring
 * records of one file and then appends the MS-Run's own record; Read takes that last record off
 * again before it merges the rest. GelParam does the same conversion for a single element and
 * leaves the file identity to GelIdParam. Items are reached by position, so the index constants
 * and the order of definitions in the constructors must agree.
 */
#include "msrun/GelHistoryParam.h"

#include "base/NString.h"
#include "msrun/FileID.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GelIdParam.h"

#include <new>

namespace
{
constexpr int kGelsItem = 0;

// Positions in the order in which the GelParam constructor adds its definitions; inserting or
// moving one there shifts the numbers here.
constexpr int kGelIdItem = 0;
constexpr int kSpotIdItem = 1;
constexpr int kAnnotationIdItem = 2;
constexpr int kVersionItem = 3;
constexpr int kDateItem = 4;
constexpr int kUserNameItem = 5;
constexpr int kGelTypeItem = 6;

/// Reads every element of "Gels" into records; false when there is none.
bool ReadEntries(NParameter& list, GelHistoryArray& records)
{
    NParameter& gels = *list.GetAt(kGelsItem);
    if (gels.GetCount() == 0)
        return false;
    // Clears only after the empty check, so a list without elements leaves records as it was.
    records.DeleteAll();
    for (int i = 0; i < gels.GetCount(); ++i)
    {
        // A fresh record per element: a date that cannot be parsed then keeps its default instead
        // of one carried over from the element before.
        auto record = std::make_unique<GelHistoryInfo>();
        GelHistoryParam::GelParam::ReadEntry(*gels.GetAt(i), *record);
        records.Adopt(std::move(record));
    }
    return true;
}
} // namespace

GelHistoryParam::GelHistoryParam()
{
    AddNamedValuesDef(NStr("Gels"), GelParam::Create);
}

void GelHistoryParam::WriteEntries(const GelHistoryArray& records, NParameter& list)
{
    NParameter& gels = *list.GetAt(kGelsItem);
    for (const GelHistoryInfo* record : records)
        GelParam::WriteEntry(*record, *gels.AddNew());
}

void GelHistoryParam::Write(const FileID& file, const GelInfo& info,
                            const GelHistoryArray& history, NParameter& list)
{
    GelHistoryArray records;
    // Merging frees records, so it works on a copy and the caller's history stays whole.
    records.Assign(history);
    records.RemoveAdjacentDuplicates();
    GelHistoryInfo own;
    own.SetFrom(file, info);
    // Added after the merge, so that the own record stays a separate last element even when the
    // newest source record names the same file. Read relies on this position.
    records.AddCopy(own);
    WriteEntries(records, list);
}

bool GelHistoryParam::Read(NParameter& list, GlobalID* identifier, std::int32_t* kind,
                           GelInfo* info, GelHistoryArray* history)
{
    GelHistoryArray records;
    if (!ReadEntries(list, records))
        return false;
    // The own record is always the last one written; merging it into a source record of the
    // same file would bring back that source's counters.
    std::unique_ptr<GelHistoryInfo> own(records[records.GetCount() - 1]);
    // The pointer now belongs to own; its slot must leave the array, or the record would be freed
    // a second time when records is destroyed.
    records.RemoveLast();
    records.RemoveAdjacentDuplicates();
    // The outputs are written from here on, when nothing can make the read answer false any more.
    if (identifier != nullptr)
        *identifier = own->identifier;
    if (kind != nullptr)
        *kind = own->kind;
    if (info != nullptr)
        *info = static_cast<const GelInfo&>(*own);
    if (history != nullptr)
    {
        history->DeleteAll();
        // The swap hands the remaining records over without copying them; the local array leaves
        // with the emptied one.
        history->Swap(records);
    }
    return true;
}

GelHistoryParam::GelParam::GelParam()
{
    SetName(NStr("Gel Information"));
    AddNamedDef(NStr("Gel Id"), GelIdParam::Create);
    AddInt(NStr("Spot Id"), 0, 0, 2147483647);
    AddInt(NStr("Annotation Id"), 0, 0, 2147483647);
    AddInt(NStr("Version"), 0, -2147483647, 2147483647);
    AddString(NStr("Date"), NStr(""), false);
    AddString(NStr("UserName"), NStr(""), true);
    // Undefined until set, so that a stored record without it reads as undefined.
    AddInt(NStr("GelType"), NUndefinedInt, -2147483647, 2147483647)->SetOptional(true);
}

const GelHistoryParam::GelParam& GelHistoryParam::GelParam::Instance()
{
    static const GelParam instance;
    return instance;
}

std::unique_ptr<NParameter::Def> GelHistoryParam::GelParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) GelParam());
}

void GelHistoryParam::GelParam::WriteEntry(const GelHistoryInfo& record, NParameter& list)
{
    // The kind is stored twice, here inside "Gel Id" and below as "GelType"; ReadEntry turns to
    // the second only when the first is undefined.
    GelIdParam::SetValues(record.identifier.GetText(), record.path, record.kind,
                          *list.GetAt(kGelIdItem));
    list.GetAt(kSpotIdItem)->SetInt(record.peakIdCounter);
    list.GetAt(kAnnotationIdItem)->SetInt(record.annotationIdCounter);
    list.GetAt(kVersionItem)->SetInt(record.dataVersion);
    NString date;
    record.date.Format(date, true, NStr(DateTimeSeparator));
    list.GetAt(kDateItem)->SetString(date);
    list.GetAt(kUserNameItem)->SetString(record.creator);
    list.GetAt(kGelTypeItem)->SetInt(record.kind);
}

void GelHistoryParam::GelParam::ReadEntry(NParameter& list, GelHistoryInfo& record)
{
    record.peakIdCounter = list.GetAt(kSpotIdItem)->GetInt();
    record.annotationIdCounter = list.GetAt(kAnnotationIdItem)->GetInt();
    record.dataVersion = list.GetAt(kVersionItem)->GetInt();
    (void)record.date.Parse(list.GetAt(kDateItem)->GetString());
    record.creator = list.GetAt(kUserNameItem)->GetString();
    std::int32_t kind = NUndefinedInt;
    GelIdParam::GetValues(*list.GetAt(kGelIdItem), record.identifier, record.path, kind);
    // For example, an undefined "Type" with "GelType" 1 gives 1, and both undefined give -1, the
    // default of a new record.
    if (kind == NUndefinedInt)
        kind = list.GetAt(kGelTypeItem)->GetInt();
    record.kind = kind == NUndefinedInt ? -1 : kind;
}

const GelHistoryParam& GetGelHistoryParam()
{
    static const GelHistoryParam instance;
    return instance;
}
