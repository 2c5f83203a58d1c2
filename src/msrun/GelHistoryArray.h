#pragma once

#include "base/NDynamicArray.h"
#include "msrun/GelHistoryInfo.h"

#include <memory>

class FileID;

/// The history of an MS-Run: the records of the MS-Runs it was made from, oldest first. The
/// array owns its records and frees them with itself.
class GelHistoryArray : public NDynamicArray<GelHistoryInfo*>
{
public:
    GelHistoryArray() = default;
    // A copy would have to duplicate every record; use Assign.
    GelHistoryArray(const GelHistoryArray&) = delete;
    GelHistoryArray& operator=(const GelHistoryArray&) = delete;
    ~GelHistoryArray() override;

    /// Appends a copy of record; throws QMemoryException when storage cannot be had.
    void AddCopy(const GelHistoryInfo& record);
    /// Appends record, which the array then owns; throws QMemoryException as AddCopy.
    void Adopt(std::unique_ptr<GelHistoryInfo> record);
    /// Replaces the content by copies of the other's records (other may be this array).
    void Assign(const GelHistoryArray& other);
    /// Copies of source's records followed by a record of the source file itself (its identity
    /// and info): the history of an MS-Run made from that source.
    void AssignFromSource(const GelHistoryArray& source, const FileID& sourceFile,
                          const GelInfo& sourceInfo);
    /// Frees every record, last first; the storage is kept.
    void DeleteAll();
    /// Frees every record that has the same path and identifier as the record before it;
    /// the others keep their order.
    void RemoveAdjacentDuplicates();

    // A raw copy of the pointers would free every record twice.
    bool CopyFrom(const NDynamicArray<GelHistoryInfo*>&) = delete;
    bool CopyFrom(GelHistoryInfo* const*, int) = delete;
};
