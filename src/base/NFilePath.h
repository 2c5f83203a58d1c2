#pragma once

#include "base/NString.h"
#include "base/TRange.h"

class NTime;

/// A file or folder path: 8-bit (UTF-8) text with '/' as the only separator, cut into folder,
/// name and extension. Identity is byte-exact, as the file system's.
class NFilePath
{
public:
    static constexpr char kSeparator = '/';

    NFilePath() = default;
    NFilePath(const NFilePath& other) = default;
    NFilePath(NFilePath&& other) noexcept = default;
    /// Set(folder, name).
    NFilePath(const NFilePath& folder, const NBaseString& name);
    virtual ~NFilePath() = default;

    NFilePath& operator=(const NFilePath& other) = default;
    NFilePath& operator=(NFilePath&& other) noexcept = default;

    /// The shared empty path: the folder argument when a path is made from a full text.
    static const NFilePath& Empty();

    void Assign(const NFilePath& other);
    /// this = folder joined with name: an empty name gives the folder, an empty folder the name;
    /// a separator is put between them unless the folder ends with one. The name is taken as it is.
    void Set(const NFilePath& folder, const NBaseString& name);
    /// Set(this, name).
    void Append(const NBaseString& name);
    /// A path read from a stored file: '\' separators become '/'; a drive letter stays.
    void SetStoredText(const NBaseString& text);

    [[nodiscard]] const NString& GetString() const { return m_text; }
    [[nodiscard]] const char* GetText() const { return m_text.GetText(); }
    [[nodiscard]] int GetLength() const { return m_text.GetLength(); }

    /// After the last separator inside range to the end of range (limited to the text); the
    /// limited range itself when it holds no separator.
    [[nodiscard]] TRange<int> GetNameRange(const TRange<int>& range = TRange<int>::All()) const;
    /// Before the last separator; empty without one. A path whose only separator leads ("/a")
    /// has the root "/" as its folder.
    [[nodiscard]] TRange<int> GetFolderRange() const;
    /// After the name's last '.'; (n + 1, n) when the name has none.
    [[nodiscard]] TRange<int> GetExtensionRange() const;

    /// Folder part, name without extension, extension without '.'.
    void Split(NFilePath& folder, NString& name, NString& extension) const;
    /// Name with its extension.
    void GetNameOf(NString& out) const;
    void GetFolder(NFilePath& out) const;
    /// The last component of the folder part.
    void GetFolderName(NString& out) const;
    void GetExtension(NString& out) const;
    void GetBaseNameAndExtension(NString& name, NString* extension = nullptr) const;
    /// Into this path's own text, at the name part.
    [[nodiscard]] const char* GetNamePointer() const;
    /// Into this path's own text, at the folder name; runs on to the end of the path.
    [[nodiscard]] const char* GetFolderNamePointer() const;

    /// Replaces the extension; an empty one removes it with its '.'.
    void SetExtension(const NBaseString& extension);
    /// Appends '.' and the extension; an empty one adds nothing.
    void AddExtension(const NBaseString& extension);

    [[nodiscard]] bool IsEmpty() const { return m_text.IsEmpty(); }
    /// Same bytes.
    [[nodiscard]] bool IsEqual(const NFilePath& other) const;
    /// The folder part equals folder: the path lies directly in it.
    [[nodiscard]] bool IsInFolder(const NFilePath& folder) const;
    /// This path is folder itself or lies somewhere below it: the text begins with folder's text,
    /// followed by a separator or nothing. An empty folder contains nothing.
    [[nodiscard]] bool StartsWith(const NFilePath& folder) const;
    [[nodiscard]] bool HasColon() const;

    /// Something (file or folder) exists at the path; a dangling link does not.
    [[nodiscard]] bool Exists() const;
    /// The path names a folder, or a link to one.
    [[nodiscard]] bool IsFolder() const;
    [[nodiscard]] bool ExistsAny() const;
    /// The null time when the times cannot be read or the path is no file.
    void GetLastWriteTime(NTime& out) const;
    void GetCreationTime(NTime& out) const;
    /// True when nothing had to be done or the target was found.
    bool ResolveLink();

    /// None of \ / : * ? " < > | (names stay usable on every platform the files move to).
    [[nodiscard]] static bool IsValidFileName(const NBaseString& name);
    static void GetInvalidFileNameText(NString& out);

private:
    NString m_text;
};
