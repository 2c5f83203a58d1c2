#pragma once

#include "base/NBigString.h"
#include "base/NDynamicArray.h"
#include "base/NFilePath.h"

/// Owning list of paths: every path put in is a new copy, freed with the array.
class NFilePathArray : public NDynamicArray<NFilePath*>
{
public:
    explicit NFilePathArray(int initialCapacity = 0);
    // A copy would have to duplicate every path; use Assign.
    NFilePathArray(const NFilePathArray&) = delete;
    NFilePathArray& operator=(const NFilePathArray&) = delete;
    ~NFilePathArray() override;

    /// Appends a copy; false (array unchanged) when storage cannot be had.
    bool Add(const NFilePath& path);
    /// Appends a copy unless IndexOf finds the path; true when appended.
    bool AddUnique(const NFilePath& path);
    /// The highest index of a path with the same bytes; -1 when absent.
    [[nodiscard]] int IndexOf(const NFilePath& path) const;
    using NDynamicArray<NFilePath*>::IndexOf;
    /// Appends copies of the other's paths in order, through AddUnique when unique is set.
    bool AddAll(const NFilePathArray& other, bool unique);
    /// Replaces the content by copies of the other's paths.
    bool Assign(const NFilePathArray& other);

    /// Count 0 (storage kept); every path freed, last first.
    void DeleteAll();
    // A raw copy of the pointers would free every path twice.
    bool CopyFrom(const NDynamicArray<NFilePath*>&) = delete;
    bool CopyFrom(NFilePath* const*, int) = delete;

    /// Natural order of the texts, digits first; equal texts in no defined order.
    void Sort();
    /// For each path "   - ", its name without extension and "\n".
    static void AppendBaseNames(const NFilePathArray& paths, NBigString& out);
};
