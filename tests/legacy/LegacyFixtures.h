/*
 * Shared helpers for tests that read old projects: they redirect stored drive paths into a local
 * folder and turn a project that has been read into comparable text. A mapper is handed to a
 * project before reading. Afterwards LegacyDump walks the object tree from the project down, one
 * recursive method for each kind of node, all writing to a single stream. Identifiers are printed
 * instead of table positions and the root folder is replaced by a mark, so the text does not
 * depend on where the files lie.
 */
#pragma once

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "legacy/NClass.h"
#include "legacy/NPop.h"
#include "legacy/NRawGelsManager.h"
#include "legacy/NSet.h"
#include "legacy/Project_V1.h"
#include "legacy/Project_V2.h"
#include "project/FilePathConvert.h"

#include <memory>
#include <sstream>
#include <string>

/// Moves every stored path that begins with a drive letter ("C:/...") under root, dropping
/// the letter: the old machine's disk laid out in a folder of this one.
class DriveMapper : public FilePathConvert
{
public:
    explicit DriveMapper(std::string root) : m_root(std::move(root)) {}
    // Returns false and leaves out untouched for a path without a drive. The size test comes first
    // so that the two index reads stay in range. The letter itself is not checked, and only a
    // forward slash after the colon counts.
    bool Convert(const NFilePath& stored, NFilePath& out) const override
    {
        const std::string text(stored.GetText());
        if (text.size() < 3 || text[1] != ':' || text[2] != '/')
            return false;
        // Dropping two characters keeps the slash: with root /tmp/t, C:/runs/a.gel becomes
        // /tmp/t/runs/a.gel. The root should therefore have no slash at its end.
        out = NFilePath(NFilePath(), NStr((m_root + text.substr(2)).c_str()));
        return true;
    }
    // The copy holds its own root string, so it stays usable after this mapper is gone.
    [[nodiscard]] std::unique_ptr<FilePathConvert> Clone() const override
    {
        return std::make_unique<DriveMapper>(m_root);
    }
    [[nodiscard]] bool IsActive() const override { return true; }

private:
    std::string m_root;
};

inline std::string LegacyDataDir()
{
    return std::string(SPX_TEST_DATA_DIR) + "/legacy";
}

inline NFilePath PathOf(const std::string& text)
{
    return NFilePath(NFilePath(), NStr(text.c_str()));
}

/// The model as text, one object a line, two blanks of indent a level; root is written
/// "<root>" wherever it begins a path.
class LegacyDump
{
public:
    explicit LegacyDump(std::string root) : m_root(std::move(root)) {}

    // The stream is not cleared between calls, so a second call on the same object returns the
    // first text followed by the second. Use one LegacyDump for each text wanted.
    std::string Of(Project_V1& project)
    {
        m_out << "project \"" << project.GetName().GetText() << "\" version "
              << project.GetVersion() << "\n";
        Set(project.GetReports(), 0);
        Set(project.GetDocuments(), 0);
        Set(project.GetGels(), 0);
        return m_out.str();
    }

    // Raw MS-Runs come first, then match sets and then classes, whose entries are printed as
    // references to match-set entries already listed above them.
    std::string Of(Project_V2& project)
    {
        m_out << "project \"" << project.GetName().GetText() << "\" version "
              << project.GetVersion() << "\n";
        Folder(project.GetRawGels().GetRoot(), 0);
        MatchSet(project.GetMatchSetRoot(), 0);
        Class(project.GetClassRoot(), 0);
        Set(project.GetReports(), 0);
        Set(project.GetDocuments(), 0);
        return m_out.str();
    }

private:
    std::string Path(const NFilePath& path) const
    {
        std::string text(path.GetText());
        // A search from the end limited to position 0 tests only for a prefix. With root /tmp/t,
        // /tmp/t/runs/a.gel is written as <root>/runs/a.gel. An empty root would match every path,
        // hence the test before it.
        if (!m_root.empty() && text.rfind(m_root, 0) == 0)
            text = "<root>" + text.substr(m_root.size());
        return text;
    }
    static std::string Id(const GlobalID& identifier)
    {
        return identifier.IsNil() ? "nil" : std::string(identifier.GetText().GetText());
    }
    // Looks the index up in the global table and prints the identifier found there. The index
    // itself depends on what the process registered earlier, so it would differ from one test
    // order to another.
    static std::string MemoryId(const deprecated::MemoryID& identity)
    {
        return Id(deprecated::GetMemoryIDManager().GetElem(identity.GetIndex()).identifier);
    }
    void Indent(int depth) { m_out << std::string(std::size_t(depth) * 2, ' '); }

    // Writes no indent and no line end: Folder and Entry put their own text before and after it on
    // the same line. A negative version and an empty mapped path leave their words out altogether.
    void Data(const deprecated::NGelData& data)
    {
        m_out << data.GetRuntimeInfo().GetName().GetText() << " " << Id(data.GetIdentifier())
              << " " << Path(data.GetPath()) << " kind " << data.GetGelID().GetKind();
        if (data.GetVersion() >= 0)
            m_out << " version " << data.GetVersion();
        if (!data.GetMappedPath().IsEmpty())
            m_out << " mapped " << Path(data.GetMappedPath());
    }

    void Folder(const deprecated::NGelFolder& folder, int depth)
    {
        Indent(depth);
        m_out << "folder \"" << folder.GetName().GetText() << "\" \""
              << folder.GetComment().GetText() << "\"\n";
        for (int i = 0; i < folder.GetGelCount(); ++i)
        {
            Indent(depth + 1);
            Data(folder.GetGel(i));
            m_out << " memory " << MemoryId(folder.GetGel(i).GetMemoryID()) << "\n";
        }
        // Sub-folders follow the folder's own MS-Runs, one level deeper.
        for (const deprecated::NGelFolder* child : folder.GetChildren())
            Folder(*child, depth + 1);
    }

    // The label is more than text: the exact word "master" also switches off the memory identity.
    void Entry(const char* label, deprecated::NPop::PopGel& gel, int depth)
    {
        Indent(depth);
        m_out << label;
        // A master's memory identity is made new at each reading.
        if (std::string(label) != "master")
            m_out << " memory " << MemoryId(gel.GetMemoryID());
        // The entry's own identifier and path appear only when its entry number is not 0. What
        // follows the arrow is the MS-Run data the entry stands for.
        if (gel.GetGelID().GetEntry() != 0)
            m_out << " own " << Id(gel.GetGelID().GetIdentifier()) << " "
                  << Path(gel.GetGelID().GetPath());
        m_out << " -> ";
        Data(gel.GetData());
        m_out << "\n";
    }

    void MatchSet(deprecated::NPop& matchSet, int depth)
    {
        Indent(depth);
        m_out << "match set \"" << matchSet.GetName().GetText() << "\" \""
              << matchSet.GetComment().GetText() << "\" memory "
              << MemoryId(matchSet.GetMemoryID()) << (matchSet.IsDige() ? " dige" : "") << "\n";
        Indent(depth + 1);
        m_out << "file " << Path(matchSet.GetFile()) << "\n";
        if (matchSet.GetMaster() != nullptr)
            Entry("master", *matchSet.GetMaster(), depth + 1);
        for (int i = 0; i < matchSet.GetGels().GetCount(); ++i)
        {
            deprecated::NPop::PopGel& gel = matchSet.GetGels().GetAt(i);
            // The reference is found by address, so of two entries with equal contents only the
            // actual reference object is marked.
            Entry(&gel == matchSet.GetGels().GetReference() ? "entry (reference)" : "entry", gel,
                  depth + 1);
        }
        for (int i = 0; i < matchSet.GetChildCount(); ++i)
        {
            // The mark is a line of its own, written just before the sub-match-set it belongs to.
            // If GetReference() is null no child matches and no mark is written.
            if (&matchSet.GetChild(i) == matchSet.GetReference())
            {
                Indent(depth + 1);
                m_out << "reference sub-match-set:\n";
            }
            MatchSet(matchSet.GetChild(i), depth + 1);
        }
    }

    void Class(const deprecated::NClass& node, int depth)
    {
        Indent(depth);
        m_out << "class \"" << node.GetName().GetText() << "\" \"" << node.GetComment().GetText()
              << "\"\n";
        for (int i = 0; i < node.GetGelCount(); ++i)
        {
            // A class holds no MS-Run data of its own here: it leads to an entry of a match set,
            // so the memory identity and the name of the owning match set are enough to tell which
            // one.
            deprecated::NPop::PopGel& gel = node.GetGel(i).GetGel();
            Indent(depth + 1);
            m_out << "class entry -> memory " << MemoryId(gel.GetMemoryID()) << " of \""
                  << gel.GetOwner().GetName().GetText() << "\"\n";
        }
        for (int i = 0; i < node.GetChildCount(); ++i)
            Class(node.GetChild(i), depth + 1);
    }

    void Set(const NSet& set, int depth)
    {
        Indent(depth);
        const NFileSet& files = set.GetFileSet();
        m_out << "set \"" << set.GetName().GetText() << "\" \"" << set.GetComment().GetText()
              << "\" " << set.GetRuntimeInfo().GetName().GetText() << " over "
              << files.GetRuntimeInfo().GetName().GetText() << " kind " << set.GetKind()
              << " level " << set.GetLevel() << "\n";
        // Only an NGelFileSet has a reference file. For other file sets the cast gives null, and
        // the null test below then keeps every file unmarked.
        const auto* gelFiles = dynamic_cast<const NGelFileSet*>(&files);
        for (int i = 0; i < files.GetCount(); ++i)
        {
            Indent(depth + 1);
            const bool reference = gelFiles != nullptr && gelFiles->GetReference() == &files.GetAt(i);
            m_out << (reference ? "file (reference) " : "file ") << Id(files.GetAt(i).GetIdentifier())
                  << " " << Path(files.GetAt(i).GetPath()) << "\n";
        }
        // The set's own files come before its sub-sets, so the order in the text shows the order
        // of both lists.
        for (const NSet* child : set.GetChildren())
            Set(*child, depth + 1);
    }

    std::string m_root;
    std::ostringstream m_out;
};
