/*
 * Cuts and joins path text by index ranges. The ranges are inclusive at both ends, and one whose
 * last lies before its first is empty. GetNameRange, GetFolderRange and GetExtensionRange find the
 * parts by searching backwards for a separator or dot, and the getters copy or point at what they
 * return. Methods that write a path or several parts build the results apart first, since an
 * output may be the path being read. Questions about the disk go to access or to the file system
 * helpers.
 */
#include "base/NFilePath.h"

#include "base/FileSystem.h"

#include <algorithm>
#include <unistd.h>

namespace
{
constexpr char kInvalidNameChars[] = "\\/:*?\"<>|";

/// Index of the last c in text[first..last], or -1.
int FindLast(const NBaseString& text, char c, int first, int last)
{
    // An empty range, such as 0 to -1 for an empty text, skips the loop and gives -1.
    for (int i = last; i >= first; --i)
        if (text[i] == c)
            return i;
    return -1;
}
} // namespace

NFilePath::NFilePath(const NFilePath& folder, const NBaseString& name)
{
    Set(folder, name);
}

const NFilePath& NFilePath::Empty()
{
    static const NFilePath empty;
    return empty;
}

void NFilePath::Assign(const NFilePath& other)
{
    m_text.Assign(other.m_text);
}

void NFilePath::Set(const NFilePath& folder, const NBaseString& name)
{
    // Built apart: folder or name may be this path's own text.
    NString joined;
    if (name.IsEmpty())
        joined.Assign(folder.m_text);
    else if (folder.IsEmpty())
        joined.Assign(name);
    else if (folder.m_text[folder.GetLength() - 1] == kSeparator)
        joined.AssignConcat(folder.m_text, name);
    else
        joined.AssignConcat(folder.m_text, NCharStr(kSeparator), name);
    m_text = std::move(joined);
}

void NFilePath::Append(const NBaseString& name)
{
    Set(*this, name);
}

void NFilePath::SetStoredText(const NBaseString& text)
{
    NString converted(text);
    char* p = converted.GetBuffer();
    // Converts in place on a copy, byte by byte; the length stays the same.
    for (int i = 0; i < converted.GetLength(); ++i)
        if (p[i] == '\\')
            p[i] = kSeparator;
    m_text = std::move(converted);
}

TRange<int> NFilePath::GetNameRange(const TRange<int>& range) const
{
    const int n = GetLength();
    // Limits the range to the text, so a caller may pass one that reaches beyond it. An empty path
    // gives (0, -1).
    const TRange<int> limited(std::max(range.first, 0), std::min(range.last, n - 1));
    const int separator = FindLast(m_text, kSeparator, limited.first, limited.last);
    if (separator < 0)
        return limited;
    // A path ending in a separator has an empty name: "a/" gives (2, 1).
    return TRange<int>(separator + 1, limited.last);
}

TRange<int> NFilePath::GetFolderRange() const
{
    // For "/a/b" the last separator is at 2, so the folder is 0 to 1, "/a".
    const int separator = FindLast(m_text, kSeparator, 0, GetLength() - 1);
    if (separator < 0)
        return TRange<int>(0, -1);
    // The root keeps its separator: the folder of "/a" is "/".
    if (separator == 0)
        return TRange<int>(0, 0);
    return TRange<int>(0, separator - 1);
}

TRange<int> NFilePath::GetExtensionRange() const
{
    const int n = GetLength();
    const TRange<int> name = GetNameRange();
    // Searching only the name keeps a dot in a folder out of it: "a.b/c" has no extension. A
    // leading dot counts, so ".x" has the extension "x" and an empty base name.
    const int dot = FindLast(m_text, '.', name.first, name.last);
    if (dot < 0)
        return TRange<int>(n + 1, n);
    return TRange<int>(dot + 1, n - 1);
}

void NFilePath::Split(NFilePath& folder, NString& name, NString& extension) const
{
    // Parts first: folder may be this path.
    NString baseName;
    NString ext;
    GetBaseNameAndExtension(baseName, &ext);
    GetFolder(folder);
    name = std::move(baseName);
    extension = std::move(ext);
}

void NFilePath::GetNameOf(NString& out) const
{
    out.AssignRange(m_text, GetNameRange());
}

void NFilePath::GetFolder(NFilePath& out) const
{
    // Copied out before the assignment, because out may be this path.
    NString folder(m_text, GetFolderRange());
    out.m_text = std::move(folder);
}

void NFilePath::GetFolderName(NString& out) const
{
    const TRange<int> folder = GetFolderRange();
    if (folder.IsEmpty())
    {
        out.Clear();
        return;
    }
    // The same name search, limited to the folder part: "/a/b/c" has the folder "/a/b" and so the
    // folder name "b".
    out.AssignRange(m_text, GetNameRange(folder));
}

void NFilePath::GetExtension(NString& out) const
{
    out.AssignRange(m_text, GetExtensionRange());
}

void NFilePath::GetBaseNameAndExtension(NString& name, NString* extension) const
{
    const TRange<int> nameRange = GetNameRange();
    const TRange<int> ext = GetExtensionRange();
    // Stepping back 2 from the extension passes its first character and the dot. In "a/b.txt" the
    // extension starts at 4, so the base name is 2 to 2, "b". Without a dot n + 1 - 2 is the last
    // character, and the whole name is kept.
    NString baseName(m_text, TRange<int>(nameRange.first, ext.first - 2));
    if (extension != nullptr)
        extension->AssignRange(m_text, ext);
    name = std::move(baseName);
}

const char* NFilePath::GetNamePointer() const
{
    // With an empty name this points at the terminating zero, so the result is an empty string and
    // not null.
    return GetText() + std::min(GetNameRange().first, std::max(GetLength(), 0));
}

const char* NFilePath::GetFolderNamePointer() const
{
    const TRange<int> folder = GetFolderRange();
    if (folder.IsEmpty())
        return GetText() + GetLength();
    return GetText() + GetNameRange(folder).first;
}

void NFilePath::SetExtension(const NBaseString& extension)
{
    const TRange<int> ext = GetExtensionRange();
    // True whenever the name has a dot, even a final one: in "a." the extension starts at 2, the
    // length, and the text is cut to "a". Only the last extension goes, so "a.tar.gz" set to "zip"
    // becomes "a.tar.zip".
    if (ext.first <= GetLength())
        m_text.KeepTo(ext.first - 2); // drops the '.' too
    AddExtension(extension);
}

void NFilePath::AddExtension(const NBaseString& extension)
{
    if (!extension.IsEmpty())
        m_text.Append(NStr("."), extension);
}

bool NFilePath::IsEqual(const NFilePath& other) const
{
    return m_text.IsEqual(other.m_text);
}

bool NFilePath::IsInFolder(const NFilePath& folder) const
{
    NFilePath own;
    GetFolder(own);
    // Compared byte for byte, so folder must come without a trailing separator: "/a/b" lies in
    // "/a" but not in "/a/". The root is the exception, as its text is "/".
    return own.IsEqual(folder);
}

bool NFilePath::StartsWith(const NFilePath& folder) const
{
    const int n = folder.GetLength();
    // The length test comes first so that the range compared lies inside both texts.
    if (n <= 0 || n > GetLength() || !m_text.Matches(folder.m_text, true, TRange<int>(0, n - 1)))
        return false;
    // The match must end at a component's border: "/a/b" is below "/a", but "/ab" is not. The last
    // test covers a folder that ends with its own separator, such as "/".
    return n == GetLength() || m_text[n] == kSeparator || folder.m_text[n - 1] == kSeparator;
}

bool NFilePath::HasColon() const
{
    int at = 0;
    return m_text.FindChar(':', at);
}

bool NFilePath::Exists() const
{
    return !IsEmpty() && access(GetText(), F_OK) == 0;
}

bool NFilePath::IsFolder() const
{
    return IsFolderPath(*this);
}

bool NFilePath::ExistsAny() const
{
    return Exists() || IsFolder();
}

void NFilePath::GetLastWriteTime(NTime& out) const
{
    GetFileTimes(*this, &out, nullptr);
}

void NFilePath::GetCreationTime(NTime& out) const
{
    GetFileTimes(*this, nullptr, &out);
}

bool NFilePath::ResolveLink()
{
    return ResolveShellLink(*this);
}

bool NFilePath::IsValidFileName(const NBaseString& name)
{
    int at = 0;
    return !name.FindOneOf(kInvalidNameChars, at);
}

void NFilePath::GetInvalidFileNameText(NString& out)
{
    out.AssignConcat(NStr(" A filename cannot contain any of the following characters:\n"),
                     NStr(kInvalidNameChars));
}
