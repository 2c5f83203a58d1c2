#pragma once

#include "base/NDynamicArray.h"
#include "base/NFilePath.h"
#include "base/NString.h"

/// One of the system's numbered file types, with its dialog description, filter pattern and
/// default extension, and the folder each type was last used in.
class NFileType
{
public:
    /// 0 to 52: an index into the file-type table.
    using Type = int;
    static constexpr Type kCount = 53;
    static constexpr Type kAllFiles = 51;
    static constexpr Type kNoType = 52;

    /// A record of the table. pattern: ';'-separated filter entries; extension: the default
    /// extension, the first entry's text after its '.' (empty without one).
    struct Info
    {
        NString description;
        NString pattern;
        NString extension;
    };

    explicit NFileType(Type type) : m_type(type) {}

    [[nodiscard]] Type GetType() const { return m_type; }
    /// Type 51 matches every path; a type whose pattern is a bare name ("fid") matches files of
    /// that name; others compare the path's extension with theirs. Case is ignored; an empty
    /// pattern matches paths without extension.
    [[nodiscard]] bool Matches(const NFilePath& path) const;
    /// The record of type, which must lie in 0..52.
    [[nodiscard]] static const Info& GetInfo(Type type);

    /// The folder in which each type was last opened or saved, for the file dialogs; kept in
    /// memory only.
    class DefaultFolderManager
    {
    public:
        struct Data
        {
            NFilePath folder;
            NDynamicArray<Type> types;
        };

        /// The default folder is the documents folder (GetDocumentsFolder), which type 11 (Text)
        /// also gets as its entry.
        DefaultFolderManager();
        DefaultFolderManager(const DefaultFolderManager&) = delete;
        DefaultFolderManager& operator=(const DefaultFolderManager&) = delete;
        virtual ~DefaultFolderManager();

        /// The one manager of the program, made on first use.
        static DefaultFolderManager& Get();

        /// The folder of the type's entry, else the default folder.
        [[nodiscard]] NFilePath GetFolder(Type type) const;
        [[nodiscard]] bool HasFolder(Type type) const;
        /// An empty path forgets the type's folder; type 51 without an entry of its own sets the
        /// default folder.
        void SetFolder(Type type, const NFilePath& path);
        void RemoveType(Type type);
        /// The last entry that lists type; -1 when none does.
        [[nodiscard]] int FindEntry(Type type) const;

    private:
        NDynamicArray<Data*> m_entries; // owned
        NFilePath m_defaultFolder;
    };

private:
    Type m_type;
};

/// The type of MS-Run image files: 10.
[[nodiscard]] NFileType::Type GetMSRunFileType();
