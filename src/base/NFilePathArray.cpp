/*
 * Keeps a list of paths as pointers to its own copies, so a caller's path may change or go away
 * after it is added. Add and AddUnique make the copies, AddAll and Assign build on them, and the
 * destructor empties the list.
 */
#include "base/NFilePathArray.h"

#include <cstdlib>
#include <new>

namespace
{
int CompareElements(const void* a, const void* b)
{
    // qsort passes pointers to the elements, which are themselves pointers, hence the double
    // indirection.
    const NFilePath* first = *static_cast<NFilePath* const*>(a);
    const NFilePath* second = *static_cast<NFilePath* const*>(b);
    return CompareNatural(first->GetText(), second->GetText(), true);
}

/// A new copy of path; null when storage cannot be had.
NFilePath* CopyOf(const NFilePath& path)
{
    NFilePath* copy = new (std::nothrow) NFilePath(path);
    // The text copy leaves itself empty when its buffer cannot be had.
    if (copy != nullptr && copy->GetLength() != path.GetLength())
    {
        delete copy;
        copy = nullptr;
    }
    return copy;
}
} // namespace

NFilePathArray::NFilePathArray(int initialCapacity) : NDynamicArray<NFilePath*>(initialCapacity) {}

NFilePathArray::~NFilePathArray()
{
    DeleteAll();
}

bool NFilePathArray::Add(const NFilePath& path)
{
    NFilePath* copy = CopyOf(path);
    if (copy == nullptr)
        return false;
    if (!NDynamicArray<NFilePath*>::Add(copy))
    {
        // The array did not take the copy, so it is still owned here and has to be freed.
        delete copy;
        return false;
    }
    return true;
}

bool NFilePathArray::AddUnique(const NFilePath& path)
{
    if (IndexOf(path) >= 0)
        return false;
    return Add(path);
}

int NFilePathArray::IndexOf(const NFilePath& path) const
{
    // Searches from the end, so among equal paths the last one's index is returned.
    for (int i = m_count - 1; i >= 0; --i)
        if (m_items[i]->IsEqual(path))
            return i;
    return -1;
}

bool NFilePathArray::AddAll(const NFilePathArray& other, bool unique)
{
    // other may be this array: its count is taken before anything is added.
    const int otherCount = other.m_count;
    // Without unique, a failed Add does not stop the loop: the remaining paths are still tried,
    // and the result is false if one failed.
    bool done = true;
    for (int i = 0; i < otherCount; ++i)
    {
        if (unique)
            (void)AddUnique(*other.m_items[i]);
        else
            done = Add(*other.m_items[i]) && done;
    }
    return done;
}

bool NFilePathArray::Assign(const NFilePathArray& other)
{
    // Emptying first would destroy the source.
    if (&other == this)
        return true;
    DeleteAll();
    return AddAll(other, false);
}

void NFilePathArray::DeleteAll()
{
    NDynamicArray<NFilePath*>::DeleteAll();
}

void NFilePathArray::Sort()
{
    // Only the pointers are moved; the path objects stay where they are.
    if (m_count > 1)
        std::qsort(m_items, std::size_t(m_count), sizeof(NFilePath*), CompareElements);
}

void NFilePathArray::AppendBaseNames(const NFilePathArray& paths, NBigString& out)
{
    NString name;
    for (const NFilePath* path : paths)
    {
        // Folder and extension are left out, so "/a/b.txt" adds the line "   - b".
        path->GetBaseNameAndExtension(name);
        (void)out.Append(NStr("   - "), name, NStr("\n"));
    }
}
