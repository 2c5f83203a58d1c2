/*
 * Keeps the list of imported files in named containers, writes it to XML and reads it back, and
 * works out destination paths inside m_folder. Lookups run from the last container to the first,
 * so the latest match wins. AddFile refuses a duplicate only within one container, so two
 * containers may list the same path. Adding, removing and replacing entries set m_modified; Write,
 * Read and Clear reset it.
 */
#include "project/ImportFileManager.h"

#include "project/FilePathConvert.h"

#include "base/NFile.h"
#include "base/NFilePathArray.h"
#include "base/NFileType.h"
#include "base/NHashString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "project/NameRules.h"

#include <string>

namespace
{
/// The element and attribute names of the list.
struct Tags
{
    NTagName importedFiles{NStr("Imported Files")};
    NTagName file{NStr("File")};
    NTagName path{NStr("Path")};
    NTagName name{NStr("Name")};
    NTagName status{NStr("Status")};
};

const Tags& Tag()
{
    // Built on the first call and shared by reading and writing, so both use the same names.
    static const Tags tags;
    return tags;
}

/// The first state of a document's files: added by the program, read from a document.
constexpr std::int32_t kFirstReadState = FileWithState::kAdded | FileWithState::kReadFlag;

/// The children of element named tag (ignoring case), in order.
std::vector<XMLNode> ChildrenNamed(const XMLNode& element, const NTagName& tag)
{
    std::vector<XMLNode> out;
    XMLNode child;
    if (element.GetFirstChild(child))
        for (; !child.IsEmpty(); child.GetNextSibling(child))
            if (HasNameIgnoringCase(child, tag))
                out.push_back(child);
    return out;
}
} // namespace

ImportFileManager::ImportFileManager(const NFolder& folder) : m_folder(folder) {}

ImportFileManager::~ImportFileManager() = default;

void ImportFileManager::Clear()
{
    m_containers.clear();
    m_modified = false;
}

FileContainer* ImportFileManager::FindContainer(const NBaseString& name) const
{
    // Names are compared as hash strings, which ignore case, as for the reserved name "Files".
    const NHashString key(name);
    for (auto at = m_containers.rbegin(); at != m_containers.rend(); ++at)
        if (NHashString((*at)->GetName()).IsEqual(key))
            return at->get();
    return nullptr;
}

FileContainer* ImportFileManager::FindContainerOfFile(const NFilePath& path) const
{
    for (auto at = m_containers.rbegin(); at != m_containers.rend(); ++at)
        if ((*at)->IndexOf(path) >= 0)
            return at->get();
    return nullptr;
}

FileContainer& ImportFileManager::CreateContainer(const NBaseString& name)
{
    m_containers.push_back(std::make_unique<FileContainer>(name));
    m_modified = true;
    return *m_containers.back();
}

FileContainer& ImportFileManager::CreateUniqueContainer(const NBaseString& name)
{
    NString unique(name);
    // With "Gel" and "Gel_1" present, "Gel" becomes "Gel_2". The number is appended to the given
    // name each time, not to the last attempt.
    for (int n = 1; FindContainer(unique) != nullptr; ++n)
        unique = NString(name, NStr("_"), NStr(std::to_string(n).c_str()));
    return CreateContainer(unique);
}

FileContainer* ImportFileManager::GetContainer(const NBaseString& name, bool create)
{
    FileContainer* container = FindContainer(name);
    if (container == nullptr && create)
        container = &CreateContainer(name);
    return container;
}

void ImportFileManager::AddFile(const NFilePath& path, std::int32_t state,
                                const NBaseString& containerName)
{
    // An empty container name means "Files". The container is created when missing, which marks
    // the list modified by itself.
    FileContainer* container =
        GetContainer(containerName.IsEmpty() ? NStr("Files") : containerName, true);
    // A path already in the container keeps its old state, and the list is not marked modified for
    // it.
    if (container->Add(FileWithState(path, state)))
        m_modified = true;
}

bool ImportFileManager::RemoveFile(const NFilePath& path)
{
    NString name;
    path.GetNameOf(name);
    // Only a file of the folder itself: never one elsewhere, never the folder or its parent.
    const bool ours = path.IsInFolder(m_folder) ||
                      (!m_earlierFolder.IsEmpty() && path.IsInFolder(m_earlierFolder));
    // The result is ignored: the entry leaves the list even when the file could not be deleted. A
    // file outside these folders stays on disk and only loses its entry.
    if (ours && IsValidFileName(name))
        (void)NFile::Delete(path);
    for (auto at = m_containers.rbegin(); at != m_containers.rend(); ++at)
    {
        FileContainer& container = **at;
        const int index = container.IndexOf(path);
        if (index < 0)
            continue;
        (void)container.RemoveAt(index);
        // An emptied container goes too. The base of a reverse iterator lies one past its element,
        // so next(at).base() is the element itself: for index 2 of 3, at.base() is 3 and the next
        // one's base is 2.
        if (container.GetCount() == 0)
            m_containers.erase(std::next(at).base());
        m_modified = true;
        // Needed after the erase, which invalidates the iterator. It also means that one call
        // removes one entry, from the last container that lists the path.
        break;
    }
    return true;
}

void ImportFileManager::ReplaceFilePath(const NFilePath& oldPath, const NFilePath& newPath)
{
    FileContainer* container = FindContainerOfFile(oldPath);
    if (container == nullptr)
        return;
    FileWithState& file = container->GetAt(container->IndexOf(oldPath));
    // Assigns the path part alone, so the file keeps its state and its position.
    static_cast<NFilePath&>(file) = newPath;
    m_modified = true;
}

void ImportFileManager::GetAllFiles(std::vector<FileWithState*>& out) const
{
    // Appends to out without emptying it, unlike GetAllPaths. The pointers refer to files the
    // containers own and end with their entries.
    for (const auto& container : m_containers)
        for (int i = 0; i < container->GetCount(); ++i)
            out.push_back(&container->GetAt(i));
}

void ImportFileManager::GetAllPaths(NFilePathArray& out) const
{
    out.DeleteAll();
    for (const auto& container : m_containers)
        for (int i = 0; i < container->GetCount(); ++i)
            (void)out.Add(container->GetAt(i));
}

void ImportFileManager::Relocate(const NFolder& folder)
{
    m_folder = folder;
    for (const auto& container : m_containers)
    {
        for (int i = 0; i < container->GetCount(); ++i)
        {
            FileWithState& file = container->GetAt(i);
            NString name;
            // Only the file name survives: an entry from a subfolder lands directly in the new
            // folder. Files on disk are not touched, nor is m_modified.
            file.GetNameOf(name);
            static_cast<NFilePath&>(file) = NFilePath(folder, name);
        }
    }
}

void ImportFileManager::MakeDestinationPath(const NFilePath& source, bool unique, NFilePath& out,
                                            const NFilePathArray* taken) const
{
    NString base;
    source.GetBaseNameAndExtension(base);
    // Destinations take the extension of the MS-Run file type, whatever the source had.
    const NString& extension = NFileType::GetInfo(GetMSRunFileType()).extension;
    const auto pathFor = [&](const NBaseString& name)
    {
        NFilePath path(m_folder, name);
        path.AddExtension(extension);
        return path;
    };
    out = pathFor(base);
    if (!unique)
        return;
    const auto isTaken = [&](const NFilePath& path)
    {
        // A file on disk counts as taken only when a container lists it as well; a path in taken
        // counts without existing.
        return (path.Exists() && FindContainerOfFile(path) != nullptr) ||
               (taken != nullptr && taken->IndexOf(path) >= 0);
    };
    // For the base "run" the attempts are "run", "run(1)", "run(2)", each with the extension. The
    // number goes to the base, so suffixes never pile up.
    for (int n = 1; isTaken(out); ++n)
        out = pathFor(NString(base, NStr("("), NStr(std::to_string(n).c_str()), NStr(")")));
}

void ImportFileManager::MakeDestinationPaths(const NFilePathArray& sources, bool unique,
                                             NFilePathArray& out,
                                             const NFilePathArray* taken) const
{
    out.DeleteAll();
    // A copy of taken that also collects the paths given out here, so two sources with the same
    // base differ: "run", then "run(1)". Without unique the list has no effect, and equal paths
    // can result.
    NFilePathArray working;
    if (taken != nullptr)
        (void)working.Assign(*taken);
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        NFilePath path;
        MakeDestinationPath(*sources[i], unique, path, &working);
        (void)working.Add(path);
        (void)out.Add(path);
    }
}

void ImportFileManager::Write(NOutputXML& writer)
{
    // An empty list writes no element, which Read accepts as a list without files.
    if (!m_containers.empty())
    {
        writer.BeginNode(Tag().importedFiles);
        for (const auto& container : m_containers)
        {
            writer.BeginNode(Tag().file);
            (void)writer.GetNode().SetAttribute(Tag().name, container->GetName());
            for (int i = 0; i < container->GetCount(); ++i)
            {
                const FileWithState& file = container->GetAt(i);
                // The path element goes into the container's node that BeginNode has just opened.
                // The read flag is masked out of its status, so 9 is written as 8.
                XMLNode path = WritePathElement(writer.GetNode(), file);
                (void)path.SetAttributeInt(Tag().status,
                                           file.GetState() & ~FileWithState::kReadFlag);
            }
            writer.EndNode();
        }
        writer.EndNode();
    }
    m_modified = false;
}

void ImportFileManager::Read(NInputXML& reader, const FilePathConvert* converter)
{
    XMLNode list;
    if (!GoToNodeIgnoringCase(reader.GetNode(), Tag().importedFiles, &list, false))
    {
        // Containers already held are left alone.
        m_modified = false;
        return;
    }
    struct Noted
    {
        NFilePath path;
        std::int32_t state;
        NString container;
    };
    std::vector<Noted> noted;
    // Declared outside both loops: a path without a status takes the state of the one before it,
    // across containers too. The first such path gets 9, which is 8 with the read flag.
    std::int32_t state = kFirstReadState;
    for (const XMLNode& file : ChildrenNamed(list, Tag().file))
    {
        NString name;
        (void)file.GetAttribute(Tag().name, name);
        for (const XMLNode& element : ChildrenNamed(file, Tag().path))
        {
            NFilePath path;
            if (!element.GetTextPath(path) || path.IsEmpty())
                continue;
            if (converter != nullptr)
            {
                // The answer can be ignored, because Convert fills its result also when it changes
                // nothing.
                NFilePath converted;
                (void)converter->Convert(path, converted);
                path = converted;
            }
            int status = 0;
            // The stored status replaces everything but the read flag: 8 becomes 9. This happens
            // before the existence test, so a missing file still passes its status on.
            if (element.GetAttributeInt(Tag().status, status))
                state = (state & FileWithState::kReadFlag) | status;
            // Tested on the converted path; a file that isn't there is left out of the list.
            if (path.Exists())
                noted.push_back({path, state, name});
        }
    }
    for (const Noted& file : noted)
        AddFile(file.path, file.state, file.container);
    // Undoes the mark that AddFile set, since reading is no change to the document.
    m_modified = false;
}
