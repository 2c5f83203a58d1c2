/*
 * Fills, copies and compares history records; IsEqual tells apart two states of one file that
 * IsSameFile treats as the same.
 */
#include "msrun/GelHistoryInfo.h"

#include "msrun/FileID.h"

GelHistoryInfo::~GelHistoryInfo() = default;

bool GelHistoryInfo::IsEqual(const GelHistoryInfo& other) const
{
    return creator.IsEqual(other.creator) && date == other.date &&
           dataVersion == other.dataVersion && path.IsEqual(other.path) &&
           identifier == other.identifier && kind == other.kind;
}

void GelHistoryInfo::Assign(const GelHistoryInfo& other)
{
    *this = other;
}

void GelHistoryInfo::SetFrom(const FileID& file, const GelInfo& info)
{
    // Assigns the inherited part only; the three assignments after it replace the remaining
    // fields, so nothing of an earlier record stays.
    GelInfo::operator=(info);
    path = file.GetPath();
    identifier = file.GetIdentifier();
    kind = file.GetKind();
}

bool GelHistoryInfo::IsSameFile(const GelHistoryInfo& other) const
{
    return path.IsEqual(other.path) && identifier == other.identifier;
}
