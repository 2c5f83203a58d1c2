/*
 * Rebuilds a tree of match sets from XML files that refer to one another by path. ReadRoot binds
 * the identity and folder from the project's element, opens the set's file and hands it to
 * ReadContent, which reads the name, master, entries and sub-match-sets in that order; a
 * sub-match-set opens its own file and runs ReadContent again. Entries do not own their MS-Run but
 * point into the NRawGelsManager, which must be filled first and outlive their use; the master
 * owns its data.
 */
#include "legacy/NPop.h"

#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "legacy/NRawGelsManager.h"
#include "legacy/Project_V2.h"
#include "msrun/FileID.h"
#include "project/FilePathConvert.h"

#include <algorithm>

namespace deprecated
{

namespace
{

// Sub-match-set files refer to one another by path: a chain deeper than this, or one that comes
// back to a file it is reading, is a damaged project, not a tree.
constexpr std::size_t kMaxMatchSetDepth = 64;

NTagName Tag(const char* name)
{
    return NTagName(NStr(name));
}

bool HasName(const XMLNode& node, const char* name)
{
    NString text;
    return node.GetName(text) && text.IsEqual(NStr(name));
}

std::vector<XMLNode> ChildrenNamed(const XMLNode& parent, const char* name)
{
    std::vector<XMLNode> out;
    XMLNode child;
    for (parent.GetFirstChild(child); !child.IsEmpty(); child.GetNextSibling(child))
        if (HasName(child, name))
            out.push_back(child);
    return out;
}

/// The child's text without outer blanks; empty when there is none.
NString ChildText(const XMLNode& parent, const char* name)
{
    XMLNode child;
    NString text;
    if (!parent.FindChild(Tag(name), child) || !child.GetText(text))
        text.Clear();
    text.Trim(true);
    text.Trim(false);
    return text;
}

GlobalID ChildIdentifier(const XMLNode& parent, const char* name)
{
    GlobalID identifier;
    (void)identifier.FromString(ChildText(parent, name));
    return identifier;
}

bool ChildPath(const XMLNode& parent, const char* name, NFilePath& out)
{
    XMLNode child;
    out = NFilePath();
    return parent.FindChild(Tag(name), child) && child.GetTextPath(out) && !out.IsEmpty();
}

// A missing child leaves out untouched, so callers set their default beforehand, as ReadMaster
// does with -1 for the kind.
bool ChildInt(const XMLNode& parent, const char* name, int& out)
{
    XMLNode child;
    return parent.FindChild(Tag(name), child) && child.GetTextInt(out);
}

/// Identifiers compare by their bytes; a text that is no identifier names nothing.
bool SameIdentifier(const GlobalID& a, const GlobalID& b)
{
    return !a.IsNil() && a == b;
}

} // namespace

NFilePath MapMatchSetBase(const NFilePath& base, const NBaseString& idText,
                          const FilePathConvert* mapper)
{
    if (mapper == nullptr)
        return base;
    // With base D:\old and id A the file is D:\old\A\A.txt; if the mapper answers E:\new\A\A.txt,
    // its folder is E:\new\A and the one above that, E:\new, is the result.
    NFilePath file(NFilePath(base, idText), idText);
    file.AddExtension(NStr("txt"));
    NFilePath mapped;
    if (!mapper->Convert(file, mapped))
        return base;
    NFilePath folder;
    mapped.GetFolder(folder);
    NFilePath above;
    folder.GetFolder(above);
    return above;
}

NPop::PopGel::PopGel(NPop& owner, NGelData& data, const GlobalID& memoryId)
    : m_owner(&owner), m_data(&data)
{
    m_memoryID.Register(memoryId, this);
}

// m_data is declared before m_ownedData and so is initialised first; swapping the two members
// would read the pointer after it was moved away and leave m_data null.
NPop::PopGel::PopGel(NPop& owner, std::unique_ptr<NGelData> data)
    : m_owner(&owner), m_data(data.get()), m_ownedData(std::move(data))
{
    m_memoryID.RegisterNew(this);
}

NPop::PopGel::~PopGel()
{
    m_memoryID.ReleaseObject(this);
}

// The kind is taken from the data at this moment, so the data must already be bound to its file;
// ReadMaster keeps that order.
void NPop::PopGel::BindOwnFile(const GlobalID& identifier, const NFilePath& path)
{
    m_gelID.Bind(identifier, path, m_data->GetGelID().GetKind());
}

void NPop::PopGel::Relocate(const FilePathConvert& mapper)
{
    if (m_gelID.GetEntry() != 0)
    {
        NFilePath mapped;
        if (mapper.Convert(m_gelID.GetPath(), mapped) && !mapped.IsEqual(m_gelID.GetPath()))
            BindOwnFile(m_gelID.GetIdentifier(), mapped);
    }
    // The entry's own file names the MS-Run by its old path; the mapped one is kept with the
    // data for whoever opens it, and the file stays as it is.
    m_data->Relocate(mapper);
}

NPop::NPop(Project_V2* project) : m_project(project)
{
    m_memoryID.RegisterNew(this);
    m_creationDate.SetNow();
}

NPop::~NPop()
{
    // The master, entries and children go while this object is still whole, as entries keep a
    // plain pointer to it. The project is used below, so it has to outlive its match sets.
    m_master.reset();
    m_gels.Clear();
    ClearChildren();
    m_memoryID.ReleaseObject(this);
    if (m_project != nullptr && !GetName().IsEmpty())
        m_project->GetMatchSetNames().RemoveString(GetName());
}

void NPop::SetName(const NBaseString& name)
{
    // The old name leaves the list before the new one joins, and an empty name is not listed.
    // Renaming from A to B removes A and adds B; renaming from A to empty only removes A.
    if (m_project != nullptr && !GetName().IsEmpty())
        m_project->GetMatchSetNames().RemoveString(GetName());
    NameAndComment::SetName(name);
    if (m_project != nullptr && !GetName().IsEmpty())
        (void)m_project->GetMatchSetNames().Add(GetName());
}

void NPop::SetFolders(const NFilePath& base, const NBaseString& idText)
{
    m_baseFolder = base;
    m_folder = NFilePath(base, idText);
    m_file = NFilePath(m_folder, idText);
    m_file.AddExtension(NStr("txt"));
}

bool NPop::ReadRoot(NInputXML& reader, NRawGelsManager& raw, const FilePathConvert* mapper,
                    int version)
{
    NString idText;
    (void)reader.ReadText(Tag("Id"), idText, true);
    idText.Trim(true);
    idText.Trim(false);
    GlobalID identifier;
    (void)identifier.FromString(idText);
    m_memoryID.Bind(identifier);
    SetFolders(m_baseFolder, idText);
    NFilePath base;
    // Without a "Path" the base folder already held stays in use, and the mapper is not asked.
    if (ChildPath(reader.GetNode(), "Path", base))
        SetFolders(MapMatchSetBase(base, idText, mapper), idText);
    m_fileID.Bind(identifier, m_file, PopulationFileID::kKind);

    NInputXML file;
    if (!file.Open(m_file, Tag("Match Set"), false, false))
        return false;
    std::vector<std::string> files{std::string(m_file.GetText())};
    (void)ReadContent(file, raw, mapper, version, files);
    return true;
}

bool NPop::ReadContent(NInputXML& reader, NRawGelsManager& raw, const FilePathConvert* mapper,
                       int version, std::vector<std::string>& files)
{
    const XMLNode root = reader.GetNode();
    NString name;
    (void)root.GetAttribute(Tag("Name"), name);
    SetName(name);
    NString comment;
    if (!reader.ReadText(Tag("Comment"), comment, true))
        return false;
    SetComment(comment);
    bool dige = false;
    // Has to be known before ReadMaster, which picks the class of the master's data by it.
    if (root.GetAttributeBool(Tag("Is Dige"), dige) && dige)
        m_dige = true;

    if (!ReadMaster(reader, version))
        return false;
    if (!ReadGels(reader, raw, version))
        return false;
    return ReadSubMatchSets(reader, raw, mapper, version, files);
}

bool NPop::ReadMaster(NInputXML& reader, int version)
{
    XMLNode reference;
    if (!reader.GetNode().FindChild(Tag("Reference"), reference))
        return true;
    std::unique_ptr<NGelData> data;
    if (m_dige)
        data = std::make_unique<NDige::DigeGel>();
    else
        data = std::make_unique<NGelData>();
    const GlobalID referenceId = ChildIdentifier(reference, "Id");
    NFilePath relative;
    (void)ChildPath(reference, "Path", relative);
    const NFilePath referencePath(m_folder, relative.GetString());
    int kind = -1;
    (void)ChildInt(reference, "Type", kind);
    if (version <= 15)
    {
        // Up to version 15 the reference names the MS-Run itself, so its identifier and path go to
        // the data and the entry gets no own file. Above 15 they belong to the entry's own file,
        // and the data takes those of the image.
        data->BindFile(referenceId, referencePath, kind);
        m_master = std::make_unique<PopGel>(*this, std::move(data));
        return true;
    }

    GlobalID imageId;
    NFilePath imagePath;
    XMLNode image;
    if (reference.FindChild(Tag("Image"), image))
    {
        imageId = ChildIdentifier(image, "Id");
        (void)ChildPath(image, "Path", imagePath);
    }
    else
    {
        // The master's own file names its image.
        NInputXML own;
        // m_master is not set yet, so when the own file does not open or names no readable image,
        // the match set stays without a master and ReadContent stops before the entries.
        if (!own.Open(referencePath, Tag("File"), false, false) ||
            !own.EnterNode(Tag("Image"), true) ||
            !FileID::ReadIdentifier(own.GetNode(), imagePath, imageId))
            return false;
        (void)ChildInt(own.GetNode(), "Type", kind);
    }
    data->BindFile(imageId, imagePath, kind);
    m_master = std::make_unique<PopGel>(*this, std::move(data));
    m_master->BindOwnFile(referenceId, referencePath);
    return true;
}

bool NPop::ReadGels(NInputXML& reader, NRawGelsManager& raw, int version)
{
    XMLNode gels;
    if (!GoToNode(reader.GetNode(), Tag("Gels"), &gels, true))
        return false;
    const GlobalID referenceId = ChildIdentifier(gels, "Reference");
    for (const XMLNode& gel : ChildrenNamed(gels, "Gel"))
    {
        const GlobalID memoryId = ChildIdentifier(gel, "MemoryId");
        const GlobalID ownId = ChildIdentifier(gel, "Id");
        // Which identifier finds the raw MS-Run depends on the version: at 15 it is the entry's
        // "Id"; at 16 it is the "Id" inside "Image", or "MemoryId" when there is no "Image".
        GlobalID rawId = ownId;
        XMLNode image;
        if (version > 15)
            rawId = gel.FindChild(Tag("Image"), image) ? ChildIdentifier(image, "Id") : memoryId;
        NGelData* data = raw.FindGel(rawId);
        // An entry whose MS-Run is not among the raw ones is dropped, and so cannot become the
        // reference either.
        if (data == nullptr)
            continue;
        PopGel& entry = m_gels.Add(std::make_unique<PopGel>(*this, *data, memoryId));
        if (version > 15)
        {
            NFilePath ownPath;
            if (ChildPath(gel, "Path", ownPath))
                entry.BindOwnFile(ownId, ownPath);
        }
        // The container's "Reference" is matched against memory identifiers above version 15 and
        // against the entries' own "Id" up to it.
        if (SameIdentifier(referenceId, version > 15 ? memoryId : ownId))
            m_gels.SetReference(&entry);
    }
    return true;
}

bool NPop::ReadSubMatchSets(NInputXML& reader, NRawGelsManager& raw,
                            const FilePathConvert* mapper, int version,
                            std::vector<std::string>& files)
{
    XMLNode container;
    if (!reader.GetNode().FindChild(Tag("Match Set"), container))
        return true;
    const GlobalID referenceId = ChildIdentifier(container, "Reference");
    bool allCreated = true;
    for (const XMLNode& element : ChildrenNamed(container, "Match_Set"))
    {
        const NString idText = ChildText(element, "Id");
        GlobalID identifier;
        (void)identifier.FromString(idText);
        NFilePath base;
        (void)ChildPath(element, "Path", base);
        base = MapMatchSetBase(base, idText, mapper);
        NFilePath file(NFilePath(base, idText), idText);
        file.AddExtension(NStr("txt"));
        const std::string key(file.GetText());
        NInputXML subReader;
        // The tests run in order, so a path refused by the first two is not opened. With A reading
        // B and B naming A, files holds A and B, and the second A is refused. The size counts the
        // root's file, so at most 63 levels lie below it; the limit also ends a loop that spells a
        // path differently. A skipped element makes the result false, but its siblings are still
        // read.
        if (files.size() >= kMaxMatchSetDepth ||
            std::find(files.begin(), files.end(), key) != files.end() ||
            !subReader.Open(file, Tag("Match Set"), false, false))
        {
            allCreated = false;
            continue;
        }
        // The sub-match-set stays even when its content fails part-way, and that failure does not
        // change the result.
        NPop& sub = AddChild(std::make_unique<NPop>(m_project));
        sub.m_memoryID.Bind(identifier);
        sub.SetFolders(base, idText);
        sub.m_fileID.Bind(identifier, sub.m_file, PopulationFileID::kKind);
        files.push_back(key);
        (void)sub.ReadContent(subReader, raw, mapper, version, files);
        // Only files on the current chain count, so two siblings may name the same file.
        files.pop_back();
        if (SameIdentifier(referenceId, identifier))
            SetReference(&sub);
    }
    return allCreated;
}

void NPop::RelocateMatchSets(const FilePathConvert& mapper)
{
    if (m_master)
        m_master->Relocate(mapper);
    // Entries can share one raw MS-Run, which is then mapped more than once; its mapped path is
    // worked out from the registered path, so repeated calls do not build on one another.
    for (int i = 0; i < m_gels.GetCount(); ++i)
        m_gels.GetAt(i).Relocate(mapper);
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i).RelocateMatchSets(mapper);
}

NPop::PopGel* NPop::FindGelByMemoryID(const GlobalID& identifier) const
{
    if (identifier.IsNil())
        return nullptr;
    const MemoryIDManager& manager = GetMemoryIDManager();
    // The identifier sits in the manager's element, reached through the entry's index. The master
    // is not searched.
    for (int i = 0; i < m_gels.GetCount(); ++i)
    {
        PopGel& gel = m_gels.GetAt(i);
        if (manager.GetElem(gel.GetMemoryID().GetIndex()).identifier == identifier)
            return &gel;
    }
    for (int i = 0; i < GetChildCount(); ++i)
        if (PopGel* found = GetChild(i).FindGelByMemoryID(identifier))
            return found;
    return nullptr;
}

} // namespace deprecated
