/*
 * Keeps history records that the array owns through raw pointers. AddCopy and Adopt hand a record
 * over only once its pointer is stored, and the replacing methods build a complete local array
 * before they touch the old content. An exception while copying therefore leaves the array as it
 * was.
 */
#include "msrun/GelHistoryArray.h"

#include "base/NException.h"
#include "msrun/FileID.h"

GelHistoryArray::~GelHistoryArray()
{
    DeleteAll();
}

void GelHistoryArray::AddCopy(const GelHistoryInfo& record)
{
    Adopt(std::make_unique<GelHistoryInfo>(record));
}

void GelHistoryArray::Adopt(std::unique_ptr<GelHistoryInfo> record)
{
    if (!Add(record.get()))
        throw QMemoryException();
    // Give up ownership only after Add succeeded; on the throw above, the unique_ptr still frees
    // the record.
    record.release();
}

void GelHistoryArray::Assign(const GelHistoryArray& other)
{
    if (&other == this)
        return;
    GelHistoryArray copies;
    if (!copies.Reserve(other.GetCount()))
        throw QMemoryException();
    for (const GelHistoryInfo* record : other)
        copies.AddCopy(*record);
    DeleteAll();
    Swap(copies);
}

void GelHistoryArray::AssignFromSource(const GelHistoryArray& source,
                                       const FileID& sourceFile, const GelInfo& sourceInfo)
{
    auto record = std::make_unique<GelHistoryInfo>();
    record->SetFrom(sourceFile, sourceInfo);
    GelHistoryArray copies;
    copies.Assign(source);
    copies.Adopt(std::move(record));
    DeleteAll();
    Swap(copies);
}

void GelHistoryArray::DeleteAll()
{
    // The qualified name is needed, as a plain DeleteAll() would call itself without end.
    NDynamicArray<GelHistoryInfo*>::DeleteAll();
}

void GelHistoryArray::RemoveAdjacentDuplicates()
{
    // From the last down, so that each record is compared with its neighbour of the original
    // order: a run of records of one file keeps its first.
    for (int i = GetCount() - 1; i >= 1; --i)
    {
        if ((*this)[i]->IsSameFile(*(*this)[i - 1]))
        {
            delete (*this)[i];
            (*this)[i] = nullptr;
        }
    }
    // Closes the gaps in order: A A B became A null B above, and ends as A B with kept = 2.
    int kept = 0;
    for (int i = 0; i < GetCount(); ++i)
        if ((*this)[i] != nullptr)
            (*this)[kept++] = (*this)[i];
    (void)SetCount(kept);
}
