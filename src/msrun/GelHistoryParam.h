#pragma once

#include "command/NParameterList.h"

#include <cstdint>
#include <memory>

class GelHistoryArray;
class GelHistoryInfo;
class GelInfo;
class GlobalID;
class FileID;

/// The stored history of an MS-Run: an unnamed list whose list "Gels" holds one "Gel
/// Information" element per source MS-Run, oldest first, and last the MS-Run itself.
class GelHistoryParam : public NParameterList::Def
{
public:
    class GelParam;

    GelHistoryParam();

    /// Appends one element per record, in order.
    static void WriteEntries(const GelHistoryArray& records, NParameter& list);
    /// The history records with neighbouring records of one file merged, then the MS-Run's own
    /// record (its identity and info, with the info's own version).
    static void Write(const FileID& file, const GelInfo& info, const GelHistoryArray& history,
                      NParameter& list);
    /// Reads back what Write wrote: the last element is the MS-Run's own record (identifier,
    /// kind, info); the others, with neighbouring records of one file merged, replace the
    /// history. False, outputs untouched, when "Gels" is empty. Null outputs are skipped.
    static bool Read(NParameter& list, GlobalID* identifier, std::int32_t* kind, GelInfo* info,
                     GelHistoryArray* history);
};

/// One history record as the list "Gel Information": "Gel Id" (identifier, path, kind),
/// "Spot Id", "Annotation Id", "Version", "Date", "UserName" and the optional "GelType".
class GelHistoryParam::GelParam : public NParameterList::Def
{
public:
    GelParam();

    /// The shared definition, built on first use.
    [[nodiscard]] static const GelParam& Instance();
    /// A new definition; null when memory runs out.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();

    /// Fills a list of this definition from record.
    static void WriteEntry(const GelHistoryInfo& record, NParameter& list);
    /// Reads a list of this definition into record: a date that does not read leaves the
    /// record's date; a kind given neither by "Gel Id" nor by "GelType" is -1.
    static void ReadEntry(NParameter& list, GelHistoryInfo& record);
};

/// The shared definition of MS-Run histories, built on first use.
[[nodiscard]] const GelHistoryParam& GetGelHistoryParam();
