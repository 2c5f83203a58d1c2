/*
 * Writes a match set tree to its XML file and builds the tree again from it, together with the
 * list of match sets in a project. Writing walks from the root down, each node laying down its
 * attributes, identifiers, fusion and pair table before its children. Reading goes the same way,
 * but links that name other nodes by identifier are resolved after the children exist. Pair tables
 * and landmarks are handled apart from the tree: a root keeps their stored XML, or reads it from
 * the file when asked, and a file stamp in the root data tells whether what is kept still equals
 * the file. A save must therefore carry over parts that are not loaded, and refresh the stamp once
 * the file is replaced.
 */
#include "project/MatchSetFile.h"

#include "base/FileSystem.h"
#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "base/QuestionKey.h"
#include "base/SystemReason.h"
#include "base/XMLNode.h"
#include "base/XMLTree.h"
#include "msrun/FileID.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelID.h"
#include "project/FilePathConvert.h"
#include "project/KeptXMLElement.h"
#include "project/LandmarkModel.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NameRules.h"
#include "project/NodePairTable.h"
#include "project/PopulationFileID.h"
#include "project/PopulationLoader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
/// Element and attribute names; the file holds their keys, read ignoring case.
struct Tags
{
    // One name serves three places: the root element of a file, each node nested in it, and the
    // list of match sets with its entries that WriteMatchSetList writes.
    NTagName matchSet{NStr("Match Set")};
    NTagName typeNode{NStr("Type Node")};
    NTagName leafNode{NStr("Leaf Node")};
    NTagName series{NStr("Series")};
    NTagName isMatched{NStr("Is Matched")};
    NTagName normalize{NStr("Normalize")};
    NTagName isPropagated{NStr("Is Propagated")};
    NTagName containFusionSpots{NStr("Contain Fusion Spots")};
    NTagName pairvection{NStr("Pairvection")};
    NTagName locked{NStr("Locked")};
    NTagName editionType{NStr("Edition Type")};
    NTagName massStep{NStr("Mass Step")};
    NTagName isDetected{NStr("Is Detected")};
    NTagName id{NStr("Id")};
    NTagName user{NStr("User")};
    NTagName path{NStr("Path")};
    NTagName reference{NStr("Reference")};
    NTagName fusion{NStr("Fusion")};
    // Holds the data file of a leaf with its image inside. Below "Gels" it occurs twice, one
    // within the other.
    NTagName gel{NStr("Gel")};
    NTagName gels{NStr("Gels")};
    NTagName image{NStr("Image")};
    NTagName memoryId{NStr("MemoryId")};
    NTagName classes{NStr("Classes")};
    NTagName cls{NStr("Class")};
    NTagName comment{NStr("Comment")};
    NTagName pairsTable{NStr("PairsTable")};
    NTagName landmarks{NStr("Landmarks")};
};

const Tags& Tag()
{
    // Built on the first call, so the names do not depend on the order in which static objects of
    // other source files are initialised.
    static const Tags tags;
    return tags;
}

/// The key under which the "Load MatchSet" notices are remembered.
const QuestionKey& LoadMatchSetKey()
{
    // One key for both load errors, so the boxes of LoadFile and ReadStoredMatches pass the same
    // number.
    static const QuestionKey key;
    return key;
}

// Succeeds only when the whole trimmed text is one decimal integer that fits an int; otherwise
// value keeps what the caller put there.
bool ReadIntAttribute(const XMLNode& element, const NTagName& tag, int& value)
{
    NString text;
    if (!element.GetAttributeIgnoringCase(tag, text))
        return false;
    text.Trim(true);
    text.Trim(false);
    const char* first = text.GetText();
    const char* last = first + text.GetLength();
    int read = 0;
    const auto [end, error] = std::from_chars(first, last, read);
    // The parse stops at the first character that does not belong to the number: "12a" reads 12
    // but leaves end at the "a", so it is refused. A number too large for int comes back as an
    // error.
    if (error != std::errc() || end != last)
        return false;
    value = read;
    return true;
}

/// A present attribute holding a non-zero number.
bool ReadBoolAttribute(const XMLNode& element, const NTagName& tag)
{
    // A missing attribute, a text such as "true" and the number 0 all give false; any other
    // integer, negative ones included, gives true.
    int value = 0;
    return ReadIntAttribute(element, tag, value) && value != 0;
}

// Leaves value alone when it returns false, which lets ReadNode keep "not stored" apart from a
// stored number.
bool ReadFloatAttribute(const XMLNode& element, const NTagName& tag, float& value)
{
    NString text;
    if (!element.GetAttributeIgnoringCase(tag, text) || text.IsEmpty())
        return false;
    char* end = nullptr;
    const float read = std::strtof(text.GetText(), &end);
    // end still at the start means that no digit was read. A number beyond the float range, such
    // as 1e50, becomes infinite and is refused here together with "nan" and "inf".
    if (end == text.GetText() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

// Returns the reader it was given, so that a reader just made for a child element can be set up
// within the call that uses it.
NInputXML& Reader(NInputXML& reader)
{
    reader.IgnoreCase(true);
    return reader;
}

/// The child elements of element named by tag (ignoring case), in order.
std::vector<XMLNode> ChildrenNamed(const XMLNode& element, const NTagName& tag)
{
    std::vector<XMLNode> out;
    XMLNode child;
    // The node steps along its own siblings: GetNextSibling writes the next one into child, and an
    // empty child ends the loop.
    if (element.GetFirstChild(child))
        for (; !child.IsEmpty(); child.GetNextSibling(child))
            if (HasNameIgnoringCase(child, tag))
                out.push_back(child);
    return out;
}

/// A pair table or the landmarks lie in element or in one of its match sets.
bool HoldsStoredParts(const XMLNode& element)
{
    // The search descends only through nested match sets and ends at the first hit. Its answer
    // becomes storedHasParts, which allows ReadFileParts to answer without opening the file.
    XMLNode child;
    if (element.GetFirstChild(child))
        for (; !child.IsEmpty(); child.GetNextSibling(child))
            if (HasNameIgnoringCase(child, Tag().pairsTable) ||
                HasNameIgnoringCase(child, Tag().landmarks) ||
                (HasNameIgnoringCase(child, Tag().matchSet) && HoldsStoredParts(child)))
                return true;
    return false;
}

/// Every pair table of root's tree counts as loaded, and empty.
void MarkEmptyPairTablesLoaded(NPopulation* root)
{
    std::vector<NPopulation*> nodes;
    NPopulation::CollectAllNodes(root, nodes);
    // Leaves and the nodes IsDigeOfEachRunTree names are left out, as they are when pair tables
    // are read and written.
    for (NPopulation* node : nodes)
        if (!node->IsLeaf() && !NPopulation::IsDigeOfEachRunTree(node))
            node->SetPairTableLoaded(true);
}

/// The identifier text of element's "Id" child; nil without one.
GlobalID ReadIdChild(const XMLNode& element)
{
    GlobalID identifier;
    XMLNode id;
    NString text;
    if (GoToNodeIgnoringCase(element, Tag().id, &id, false) && id.GetText(text))
        (void)identifier.FromString(text);
    return identifier;
}

bool KeepsModified(const FilePathConvert* converter)
{
    // Without a converter the answer is false: a tree read as it stands is then marked unmodified
    // after it is built.
    return converter != nullptr && converter->KeepsModified();
}

void Convert(const FilePathConvert* converter, NFilePath& path)
{
    // No converter means that stored paths hold as they are.
    if (converter == nullptr)
        return;
    // The result goes into a path of its own, so the converter does not write over the path it is
    // still reading.
    NFilePath converted;
    converter->Convert(path, converted);
    path = converted;
}

void MarkProjectModified(NProject* project)
{
    // Match sets can be read without a project, hence the test.
    if (project != nullptr)
        project->SetModified(true);
}

// Test for FindNode. The data pointer must lead to a GlobalID that outlives the search.
bool HasIdentifier(const NPopulation& node, const void* data)
{
    return node.GetIdentifier() == *static_cast<const GlobalID*>(data);
}

// Test for FindLeaf, used to find fusion sources. A leaf whose data entry is 0 does not match,
// whatever identifier is looked for.
bool HasDataIdentifier(const NPopulationLeaf& leaf, const void* data)
{
    return leaf.GetDataID().GetEntry() != 0 &&
           leaf.GetDataID().GetIdentifier() == *static_cast<const GlobalID*>(data);
}

/// The element describes a leaf, as ReadNode decides.
bool IsLeafElement(const XMLNode& element)
{
    int type = 0;
    // The leaf flag wins; the type number is asked only when the flag is absent or zero.
    if (ReadBoolAttribute(element, Tag().leafNode))
        return true;
    return ReadIntAttribute(element, Tag().typeNode, type) &&
           std::uint32_t(type) == NPopulation::kLeaf;
}

/// The name of the folder the node element's files were stored in: the folder depth levels
/// above the data file of the first MS-Run entry below it; empty when no entry names one.
NString StoredFolderName(const XMLNode& element, int depth = 1)
{
    // With a leaf directly below the element, a data file /p/A/x gives /p/A after one step and so
    // the name "A". With a node B in between, the file is /p/A/B/x, the recursion carries depth 2,
    // and two steps up lead to "A" again.
    for (const XMLNode& child : ChildrenNamed(element, Tag().matchSet))
    {
        if (!IsLeafElement(child))
        {
            NString name = StoredFolderName(child, depth + 1);
            if (!name.IsEmpty())
                return name;
            continue;
        }
        for (const XMLNode& entry : ChildrenNamed(child, Tag().gel))
        {
            NFilePath path;
            GlobalID identifier;
            // An entry that cannot be read or has no path says nothing about the folder, so the
            // next one is tried.
            if (!FileID::ReadIdentifier(entry, path, identifier) || path.IsEmpty())
                continue;
            for (int i = 0; i < depth; ++i)
            {
                NFilePath folder;
                path.GetFolder(folder);
                path = folder;
            }
            NString name;
            path.GetNameOf(name);
            return name;
        }
    }
    return NString();
}

/// The folder storedName of parent's folder takes name, the repaired name of a child read
/// now, so that the files below it stay where the child's folder is; from is the old folder
/// then. An empty folder of that name gives way; any other is never replaced: nothing moves
/// and a box says so.
bool FollowRepairedName(const NPopulation& parent, const NBaseString& name,
                        const NBaseString& storedName, NFilePath& from)
{
    // Cleared first: an empty path after the call tells ReadChild that nothing moved.
    from = NFilePath();
    // "." and ".." would name the parent's folder itself or the one above it, so they are never
    // taken as a child's folder. An empty name comes from StoredFolderName when no entry gave a
    // path.
    if (storedName.IsEmpty() || storedName.IsEqual(NStr(".")) || storedName.IsEqual(NStr("..")) ||
        parent.GetProject() == nullptr)
        return false;
    NFilePath folder;
    parent.GetFolder(folder);
    const NFilePath source(folder, storedName);
    const NFilePath target(folder, name);
    // Nothing to do when the two names lead to the same place, and nothing is moved that lies
    // outside the match set folder or does not exist as a folder.
    if (source.IsEqual(target) || !parent.IsInMatchSetFolder(source) || !IsFolderPath(source))
        return false;
    NStringArray folders;
    NStringArray files;
    // The target is removed only after a listing has succeeded and shown neither folders nor
    // files; a listing that fails leaves it in place. The result of the removal is not needed,
    // since the move below reports a target still in the way.
    if (IsFolderPath(target) && ListFolder(target, NStr(""), &folders, &files) &&
        folders.GetCount() == 0 && files.GetCount() == 0)
        (void)RemoveFolderPath(target);
    if (!MoveFolderToName(source, name))
    {
        // errno is turned into text at once, because later calls, the message box among them, may
        // change it.
        const NString reason = SystemReason(errno);
        ShowMessage(nullptr, NMessageKind::Warning, NStr("Read MatchSet"),
                    NString(NStr("The folder '"), source.GetString(),
                            NStr("' could not be renamed '"), name, NStr("'.")),
                    NString(NStr("Its files stay there: "), reason), -1);
        return false;
    }
    from = source;
    return true;
}

/// The fusions of node and below it whose files lay in from, now node's folder, name them there.
void RebaseFusions(NPopulation* node, const NFilePath& from)
{
    // Must run after the node got its new name, as GetFolder has to give the folder the files lie
    // in now.
    NFilePath folder;
    node->GetFolder(folder);
    // Swaps the old folder prefix for the new one. With from /p/old and folder /p/new, the path
    // /p/old/f/a loses the prefix and the separator after it, leaving f/a, and becomes /p/new/f/a.
    // Paths elsewhere, and from itself, are left alone.
    const auto moved = [&](const NFilePath& path, NFilePath& out)
    {
        if (!path.StartsWith(from) || path.GetLength() == from.GetLength())
            return false;
        out = folder;
        out.Append(NStr(path.GetText() + from.GetLength() + 1));
        return true;
    };
    std::vector<NPopulationLeaf*> fusions;
    NPopulation::CollectFusionLeaves(node, fusions, true);
    for (NPopulationLeaf* fusion : fusions)
    {
        NFilePath path;
        if (moved(fusion->GetImageID().GetPath(), path))
            NPopulationLeaf::RebindImageFile(*fusion, path);
        // The identifier is handed back unchanged: the data file is the same one, only its place
        // differs.
        if (moved(fusion->GetDataID().GetPath(), path))
            NPopulationLeaf::RebindDataFile(*fusion, path, fusion->GetDataID().GetIdentifier());
    }
}

/// The node's own normalize flag is restored when no ancestor carries it, so that an unchanged
/// tree writes the same attribute again.
void RestoreNormalize(NPopulation* node, std::uint32_t flags)
{
    // WriteNode stores the result of IsNormalized, not the node's own flag, so the attribute alone
    // does not tell where the flag was set. Asking the parent settles it, which needs the node to
    // be attached and its ancestors restored first: with root and child both stored as normalized,
    // only the root gets the flag.
    if ((flags & PopulationProperties::kNormalize) != 0 &&
        !NPopulation::IsNormalized(node->GetParent()))
        node->SetNormalizeFlag(true);
}
} // namespace

// The user info exists from the start, because ReadNode and the code that copies it dereference
// the pointer without a test.
PopulationProperties::PopulationProperties() : userInfo(std::make_unique<NUserInfo>()) {}

PopulationProperties::~PopulationProperties() = default;

// Writing.

void NPopulation::WriteNode(NPopulation* node, bool withMatches, bool withPath,
                            NOutputXML& writer)
{
    // Fills the element the writer stands on; the caller opens and closes it. Child nodes are left
    // to WriteTree.
    XMLNode& element = writer.GetNode();
    NameAndComment names;
    names.SetName(node->GetName());
    names.SetComment(node->GetComment());
    WriteNameAndComment(writer, names);
    const NPopulation* root = node->GetRoot();
    // Can be null, in which case the three root attributes are left out and the mass step is
    // written as 0.01.
    const RootData* rootData = root->GetRootData();
    (void)element.SetAttributeInt(Tag().typeNode, int(node->GetKind() & 3));
    (void)element.SetAttributeBool(Tag().series, node->IsSeries());
    (void)element.SetAttributeBool(Tag().isMatched, node->HasMatches());
    (void)element.SetAttributeBool(Tag().normalize, IsNormalized(node));
    const bool leaf = node->IsLeaf();
    if (leaf)
    {
        const auto* asLeaf = static_cast<const NPopulationLeaf*>(node);
        (void)element.SetAttributeBool(Tag().isPropagated, asLeaf->IsPropagated());
        (void)element.SetAttributeBool(Tag().containFusionSpots, asLeaf->ContainsFusionSpots());
    }
    // These belong to the whole tree and stand on its root only, while the mass step below is
    // repeated on each node from the root's data.
    if (node == root && rootData != nullptr)
    {
        (void)element.SetAttributeInt(Tag().pairvection, rootData->detectionType);
        (void)element.SetAttributeBool(Tag().locked, rootData->locked);
        (void)element.SetAttributeInt(Tag().editionType, rootData->editionType);
    }
    (void)element.SetAttributeFloat(Tag().massStep,
                                    rootData != nullptr ? rootData->massStep : 0.01f);
    if (leaf)
        (void)element.SetAttributeBool(Tag().isDetected,
                                       static_cast<const NPopulationLeaf*>(node)->IsDetected());
    writer.WriteText(Tag().id, node->GetIdentifier().GetText());
    WriteUserInfo(node->GetUserInfo(), writer);
    if (withPath)
    {
        // Asked for only by the list of match sets, whose entries are found again by this path.
        NFilePath path;
        node->GetFilePath(path);
        (void)WritePathElement(writer.GetNode(), path);
    }
    // Stored as an identifier, which ReadChildren looks up once the nodes exist.
    if (const NPopulation* reference = node->GetReference())
        writer.WriteText(Tag().reference, reference->GetIdentifier().GetText());
    if (node->GetFusionLeaf() != nullptr)
        WriteFusion(*node, writer);
    // Leaves and the nodes IsDigeOfEachRunTree names carry no pair table, and ReadMatches skips
    // the same ones.
    if (withMatches && !leaf && !IsDigeOfEachRunTree(node))
    {
        // A living table comes first, since it holds the current rows; the stored element is what
        // the node has while no table is built. With neither, no element is written, and a reader
        // takes the node's table as empty.
        if (NodePairTable* table = node->GetMatchTable())
            table->Write(writer.GetNode());
        else if (node->GetPairTable() != nullptr)
            node->GetPairTable()->WriteInto(writer.GetNode());
    }
}

// Writes the data file's identifier and path with the image's nested inside, the shape that
// ReadLeafGels and ReadFusion take apart again.
void NPopulation::WriteGelEntry(const NPopulationLeaf& leaf, NOutputXML& writer)
{
    writer.BeginNode(Tag().gel);
    FileID::WriteIdentifier(writer, leaf.GetDataID().GetPath(), leaf.GetDataID().GetIdentifier());
    writer.BeginNode(Tag().image);
    FileID::WriteIdentifier(writer, leaf.GetImageID().GetPath(),
                            leaf.GetImageID().GetIdentifier());
    writer.EndNode();
    writer.EndNode();
}

// The node must have a fusion leaf, which WriteNode checks before the call. The fusion's own entry
// comes first, then its sources in a list.
void NPopulation::WriteFusion(const NPopulation& node, NOutputXML& writer)
{
    writer.BeginNode(Tag().fusion);
    WriteGelEntry(*node.GetFusionLeaf(), writer);
    writer.BeginNode(Tag().gels);
    for (const NPopulationLeaf* source : node.GetFusionSources())
    {
        // The outer element wraps the one WriteGelEntry opens, giving a "Gel" within a "Gel".
        // ReadFusion goes through both levels, so neither can be dropped alone.
        writer.BeginNode(Tag().gel);
        WriteGelEntry(*source, writer);
        writer.EndNode();
    }
    writer.EndNode();
    writer.EndNode();
}

void NPopulation::WriteTree(NPopulation* node, bool withMatches, bool withPath,
                            NOutputXML& writer)
{
    WriteNode(node, withMatches, withPath, writer);
    // A fusion leaf has its entry in the "Fusion" element of the node it belongs to and gets none
    // here.
    if (node->IsLeaf() && !node->IsFusionLeaf())
        WriteGelEntry(*static_cast<NPopulationLeaf*>(node), writer);
    for (NPopulation* child : node->GetChildren())
    {
        // Already written by WriteNode through WriteFusion. As a match set of its own it would be
        // read back as an ordinary leaf besides.
        if (child->IsFusionLeaf())
            continue;
        writer.BeginNode(Tag().matchSet);
        // The path is passed on as false: where it is written at all, it stands on the top node
        // alone.
        WriteTree(child, withMatches, false, writer);
        writer.EndNode();
    }
}

// Gathers what is not loaded, builds the whole document in memory, and only then hands it over for
// saving. A part that cannot be read ends the call before the file is touched, since writing on
// would lose that part.
bool NPopulation::WriteFile()
{
    MarkProjectModified(m_project);
    NFilePath path;
    GetFilePath(path);
    // The path follows from the tree's names, so it is checked before anything is read or written
    // there.
    if (!IsInMatchSetFolder(path))
    {
        ShowMessage(nullptr, NMessageKind::Error, NStr("Save"),
                    NStr("The match set cannot be written outside its project."),
                    path.GetString(), -1);
        return false;
    }
    // What the file holds and no part of the program has loaded is written again as it was:
    // from the text kept when the file was read, while the file is still the same.
    PopulationLoader loader;
    // Stays empty unless pair tables are read just for this write; if so, they are unloaded again
    // at the end.
    std::vector<NPopulation*> built;
    // Holds only if text was kept, its stamp is usable, and the file on disk has that same stamp
    // now.
    const bool kept = m_rootData != nullptr && m_rootData->keptValid &&
                      m_rootData->storedStamp.IsValid() &&
                      m_rootData->storedStamp == NFile::Stamp::Of(path);
    if (!kept && m_rootData != nullptr && m_rootData->keptValid)
    {
        // The file changed since: what it holds now is read for the parts not loaded.
        m_rootData->keptValid = false;
        m_rootData->keptLandmarks.reset();
        // Clearing the loaded flags makes the branch below read the tables from the changed file.
        // With a living table at the root the rows are in memory already, and the flags stay.
        if (m_matchTable == nullptr)
            UnloadPairTables(this);
    }
    // A living landmark model writes its rows: the file is not read for its landmarks.
    LandmarkModel* model = m_rootData != nullptr ? m_rootData->landmarkManager : nullptr;
    // A match set saved for the first time has no file and so nothing to carry over.
    if (path.Exists())
    {
        if (!kept && model == nullptr &&
            !loader.Load(this, PopulationLoader::kLandmarks | PopulationLoader::kReleaseMatches))
            return false;
        // Without this step WriteNode would find neither table nor stored element in the nodes,
        // and the new file would lack their matches.
        if (!m_pairTableLoaded)
        {
            bool matchesRead = false;
            if (!ReadFileParts(4, matchesRead))
                return false;
            built.push_back(this);
        }
    }
    NOutputXML writer(Tag().matchSet);
    WriteTree(this, true, false, writer);
    // Written even when there is no root data; ReadClasses accepts an empty element.
    writer.BeginNode(Tag().classes);
    if (m_rootData != nullptr)
        m_rootData->GetClassRoot().Write(writer);
    writer.EndNode();
    const KeptXMLElement* landmarks = nullptr;
    // What the new file holds for the landmarks, copied now: the loaded ones go with the loader.
    std::shared_ptr<KeptXMLElement> written;
    // Three sources in order: the living model, landmarks loaded into the root data, then the text
    // kept from the file, which counts only while the file is unchanged. The model's rows are
    // fetched back out of the finished document, so that they can become the kept text after the
    // save.
    if (model != nullptr)
    {
        (void)model->Write(writer.GetNode());
        XMLNode element;
        if (GoToNodeIgnoringCase(writer.GetNode(), Tag().landmarks, &element, false))
            written = std::make_shared<KeptXMLElement>(element);
    }
    else if (m_rootData != nullptr)
        landmarks = m_rootData->GetLandmarks() != nullptr ? m_rootData->GetLandmarks()
                    : kept                                ? m_rootData->keptLandmarks.get()
                                                          : nullptr;
    if (landmarks != nullptr)
        landmarks->WriteInto(writer.GetNode());
    // Landmarks other than the kept ones get a share of their own here, because the save may
    // finish after this function has returned and the loader is gone.
    if (landmarks != nullptr &&
        (m_rootData == nullptr || landmarks != m_rootData->keptLandmarks.get()))
        written = KeptXMLElement::Share(*landmarks);
    // True when the element written is the kept one itself. The step after the save must then
    // leave it in place; otherwise it would see no new element and clear it.
    const bool keepsKept = landmarks != nullptr && written == nullptr;
    // Worked out now and captured by value, as the writer is local and the step below can run
    // later.
    const bool hasParts = HoldsStoredParts(writer.GetNode());
    // Within a batch the file is replaced, and the match set saved, when the batch commits.
    const bool saved = writer.SaveThen(path,
                                       [this, path, hasParts, written, keepsKept]
                                       {
                                           // This step holds a plain pointer to the match set, so
                                           // the object must still exist when the batch commits.
                                           if (m_rootData != nullptr)
                                           {
                                               // Taken from the file as just replaced, so the next
                                               // save or load recognises it as the one the kept
                                               // text belongs to.
                                               m_rootData->storedStamp = NFile::Stamp::Of(path);
                                               m_rootData->storedHasParts = hasParts;
                                               if (!keepsKept)
                                                   m_rootData->keptLandmarks =
                                                       written != nullptr
                                                           ? KeptXMLElement::Share(*written)
                                                           : nullptr;
                                               m_rootData->keptValid = true;
                                           }
                                           // The flags are cleared in here and not after SaveThen,
                                           // because within a batch the return of that call does
                                           // not yet mean that the file was replaced.
                                           ClearModifiedDeep();
                                           std::vector<NPopulation*> nodes;
                                           CollectAllNodes(this, nodes);
                                           for (NPopulation* node : nodes)
                                           {
                                               // The pair tables have modified marks of their own,
                                               // on the node for stored rows and on the living
                                               // table, apart from the flag cleared above.
                                               node->m_pairTableModified = false;
                                               if (node->m_matchTable != nullptr)
                                                   node->m_matchTable->SetModified(false);
                                           }
                                       });
    // Tables fetched only to be written again count as not loaded afterwards, as before the call.
    if (!built.empty())
        UnloadPairTables(this);
    return saved;
}

namespace
{
// Counts each attempt of ReadFileParts to open the file, failed ones included. Requests answered
// from the stamp or the kept text are not counted.
int s_storedPartsReads = 0;
} // namespace

int NPopulation::GetStoredPartsReadCount()
{
    return s_storedPartsReads;
}

// parts is a set of bits: 4 asks for the pair tables, 1 for the landmarks, 5 for both. The return
// value tells whether the file could be opened, or need not be; matchesRead tells whether its
// matches fit the tree. Callers need both, since the two failures are reported differently.
bool NPopulation::ReadFileParts(int parts, bool& matchesRead)
{
    matchesRead = false;
    NFilePath path;
    GetFilePath(path);
    if (m_rootData != nullptr && !m_rootData->storedHasParts &&
        m_rootData->storedStamp.IsValid() && m_rootData->storedStamp == NFile::Stamp::Of(path))
    {
        // The file holds neither matches nor landmarks: what reading it would give.
        matchesRead = true;
        // Only when asked for: a request for landmarks alone must not change the state of the pair
        // tables.
        if ((parts & 4) != 0)
            MarkEmptyPairTablesLoaded(this);
        return true;
    }
    // Applies to landmarks alone; a request that includes the pair tables goes on to the file.
    if (parts == 1 && m_rootData != nullptr && m_rootData->keptValid &&
        m_rootData->storedStamp.IsValid() && m_rootData->storedStamp == NFile::Stamp::Of(path))
    {
        // The file is still the one whose landmarks were kept: they are what it holds.
        matchesRead = true;
        // The root data gets a share of its own, so unloading the landmarks later leaves the kept
        // element in place. If none was kept, the file has none, and nothing is set.
        if (const KeptXMLElement* kept = m_rootData->keptLandmarks.get())
            m_rootData->SetLandmarks(KeptXMLElement::Share(*kept));
        return true;
    }
    NInputXML reader;
    reader.IgnoreCase(true);
    ++s_storedPartsReads;
    if (!reader.Open(path, Tag().matchSet, false, false))
        return false;
    // Stays true when only landmarks are wanted, as there are then no matches that could fail.
    matchesRead = true;
    if ((parts & 4) != 0)
        matchesRead = ReadMatches(this, reader.GetNode());
    // Taken even if the matches did not fit; ReadStoredMatches drops them again in that case.
    if ((parts & 1) != 0 && m_rootData != nullptr)
    {
        XMLNode landmarks;
        if (GoToNodeIgnoringCase(reader.GetNode(), Tag().landmarks, &landmarks, false))
            m_rootData->SetLandmarks(std::make_unique<KeptXMLElement>(landmarks));
    }
    return true;
}

// Gets the root element of the document the tree was just built from, so one opening of the file
// serves for both. The tree must be complete, because ReadMatches pairs elements with existing
// nodes.
void NPopulation::KeepStoredText(const XMLNode& fileRoot)
{
    if (m_rootData == nullptr)
        return;
    // If file and tree do not fit, the half-taken tables are dropped and keptValid is not set,
    // which leaves later requests to go to the file.
    if (!ReadMatches(this, fileRoot))
    {
        UnloadPairTables(this);
        return;
    }
    XMLNode landmarks;
    if (GoToNodeIgnoringCase(fileRoot, Tag().landmarks, &landmarks, false))
        m_rootData->keptLandmarks = std::make_unique<KeptXMLElement>(landmarks);
    // Set last, and also when no landmarks were found: "none" is then known to be what the file
    // holds.
    m_rootData->keptValid = true;
}

// Shows a message only when the file cannot be opened. Matches that do not fit the tree give false
// without one, so the caller decides what to say.
bool NPopulation::LoadFile(int parts)
{
    bool matchesRead = false;
    if (ReadFileParts(parts, matchesRead))
        return matchesRead;
    ShowMessage(nullptr, NMessageKind::Error, NStr("Load MatchSet"),
                NString(NStr("Reading error when loading '"), m_name, NStr("'")),
                NStr("The file seems to be corrupted."), LoadMatchSetKey().GetNumber());
    return false;
}

bool NPopulation::StoredFileExists() const
{
    NFilePath path;
    GetFilePath(path);
    return path.Exists();
}

// Returns true with the pair tables loaded, or false with them unloaded and a message shown where
// the matches did not fit the tree.
bool NPopulation::ReadStoredMatches(bool withLandmarks)
{
    if (!StoredFileExists())
    {
        // A match set never saved has empty pair tables.
        MarkEmptyPairTablesLoaded(this);
        return true;
    }
    bool matchesRead = false;
    // The call asks for 4, or for 5 with landmarks. If the file does not open, LoadFile tries once
    // more for the pair tables and shows the message should that fail too.
    if (!ReadFileParts(4 | (withLandmarks ? 1 : 0), matchesRead))
        return LoadFile(4);
    if (matchesRead)
        return true;
    // Some nodes may have taken their rows before the mismatch was met. Everything from this read
    // is dropped, so no part of it passes for loaded.
    UnloadPairTables(this);
    if (withLandmarks && m_rootData != nullptr)
        m_rootData->SetLandmarks(nullptr);
    ShowMessage(nullptr, NMessageKind::Error, NStr("Load MatchSet"),
                NString(NStr("Reading error when loading '"), m_name, NStr("'")),
                NStr("The matches seem to be corrupted."), LoadMatchSetKey().GetNumber());
    return false;
}

void NPopulation::DropStoredMatches()
{
    // A former root's pair tables now belong to the tree it joined.
    if (GetParent() == nullptr)
        UnloadPairTables(this);
}

// Pairs the stored elements with nodes by identifier, not by position, so a tree reordered since
// the file was written still finds its rows. The result is false where a table cannot be read, or
// where file and tree differ and no modified flag accounts for it.
bool NPopulation::ReadMatches(NPopulation* node, const XMLNode& element)
{
    if (node->IsLeaf() || IsDigeOfEachRunTree(node))
        return true;
    bool result = true;
    if (NodePairTable* matchTable = node->GetMatchTable())
    {
        // The loaded match set's tables take the stored rows.
        result = matchTable->Read(element);
    }
    else
    {
        XMLNode table;
        // Without such an element the node's pair table is empty, yet the node counts as loaded
        // below like the others.
        if (GoToNodeIgnoringCase(element, Tag().pairsTable, &table, false))
            node->SetPairTable(std::make_unique<KeptXMLElement>(table));
    }
    node->m_pairTableLoaded = true;
    std::vector<NPopulation*> read;
    const std::vector<XMLNode> children = ChildrenNamed(element, Tag().matchSet);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        const GlobalID identifier = ReadIdChild(*it);
        NPopulation* child = node->FindNode(HasIdentifier, &identifier, false);
        if (child == nullptr)
        {
            // The file names a node the tree no longer has: only a changed tree explains it.
            result = result && node->IsModified();
            continue;
        }
        // Noted before the tests that follow, so a child that is skipped there still counts as
        // held by the file in the last loop.
        read.push_back(child);
        // A child already loaded keeps its rows, which may be newer than those in the file.
        if (child->IsLeaf() || IsDigeOfEachRunTree(child) || child->m_pairTableLoaded)
            continue;
        // The call stands before "&& result" on purpose: the other way round, one mismatch would
        // stop the reading of all remaining children.
        result = ReadMatches(child, *it) && result;
    }
    // A node the file does not hold is new since it was written, or the file lost it.
    for (NPopulation* child : node->GetChildren())
        if (!child->IsLeaf() && !IsDigeOfEachRunTree(child) &&
            std::find(read.begin(), read.end(), child) == read.end())
        {
            // The child must be modified to explain its absence from the file. The nodes below it
            // are marked loaded either way, as the file has no rows to give them.
            result = result && child->IsModified();
            std::vector<NPopulation*> below;
            CollectAllNodes(child, below);
            for (NPopulation* n : below)
                if (!n->IsLeaf() && !IsDigeOfEachRunTree(n))
                    n->m_pairTableLoaded = true;
        }
    return result;
}

// Goes through the whole subtree, leaves included. Called on the root, it makes the next request
// for matches start anew.
void NPopulation::UnloadPairTables(NPopulation* node)
{
    node->SetPairTableLoaded(false);
    for (NPopulation* child : node->GetChildren())
        UnloadPairTables(child);
}

// Pair tables of tree operations.

void NPopulation::CreatePairTable()
{
    // A table that exists is kept, as it may hold rows not yet stored anywhere else.
    if (m_matchTable != nullptr)
        return;
    // The maker is registered elsewhere in the program. Where none is set, the node stays without
    // a living table and works with its stored element.
    if (const NodePairTable::Maker maker = NodePairTable::Get())
        m_matchTable = maker(*this);
}

// Turns the living table back into a stored element, so that rows changed in it reach the next
// save.
void NPopulation::DeletePairTable()
{
    if (m_matchTable == nullptr)
        return;
    // Moved into a local, so the node counts as having no table from here on while the rows can
    // still be written out below; the table is destroyed on return.
    std::unique_ptr<NodePairTable> table = std::move(m_matchTable);
    // Compared before the mark is cleared: it names the table that was filled from the stored
    // element, and only such a table may leave that element untouched.
    const bool readFromKept = table.get() == m_tableReadFromKept;
    m_tableReadFromKept = nullptr;
    // Without the loaded flag the table's rows do not stand for what the file holds, so they are
    // not kept.
    if (!m_pairTableLoaded || IsLeaf() || IsDigeOfEachRunTree(this))
        return;
    // The rows stay as the node's stored element: a later write must not put back what the
    // node held before the table was made.
    m_pairTableModified = m_pairTableModified || table->IsModified();
    // A table still holding just what it read from that element leaves the element as it is.
    if (readFromKept && m_pairTable != nullptr && table->HoldsWhatWasRead())
        return;
    // The rows need a document to live in. The table writes itself below a root made for this
    // purpose, and the kept element takes over that document along with the node pointing into it.
    auto holder = std::make_unique<XMLTree>();
    if (!holder->CreateDocument(NTagName(NStr("Kept"))))
        return;
    XMLNode element = holder->GetRoot();
    table->Write(element);
    XMLNode stored;
    // A table that wrote no element leaves none on the node. Keeping the former one would bring
    // back rows that are gone.
    if (element.FindChild(Tag().pairsTable, stored))
        m_pairTable = std::make_unique<KeptXMLElement>(std::move(holder), stored);
    else
        m_pairTable.reset();
}

void NPopulation::DeletePairTables(const std::vector<NPopulation*>& nodes)
{
    for (NPopulation* node : nodes)
        node->DeletePairTable();
}

// Works on the whole tree, whichever node is passed, and takes a table at the root as the sign
// that the tree has its tables. The nodes that got one here are added to built on success only, so
// the caller can give just those to DeletePairTables.
bool NPopulation::LoadPairTables(NPopulation* node, std::vector<NPopulation*>& built)
{
    NPopulation* root = node->GetRoot();
    if (root->m_matchTable != nullptr || NodePairTable::Get() == nullptr)
        return true;
    std::vector<NPopulation*> nodes;
    CollectAllNodes(root, nodes);
    std::vector<NPopulation*> fresh;
    for (NPopulation* n : nodes)
        if (n->m_matchTable == nullptr && !n->IsLeaf() && !IsDigeOfEachRunTree(n))
            fresh.push_back(n);
    // All tables are made before any rows are read: ReadMatches fills a living table where it
    // finds one, and otherwise only stores the element.
    for (std::size_t i = fresh.size(); i-- > 0;)
        fresh[i]->CreatePairTable();
    bool read = true;
    // Taken now, since loading from the file sets this flag and the clean-up below must know how
    // it stood before.
    const bool fromKept = root->m_pairTableLoaded;
    if (fromKept)
    {
        // The tree holds what the file held, or what changed since: the tables take it.
        for (NPopulation* n : fresh)
        {
            if (n->m_pairTable == nullptr)
                continue;
            // Taking over stored rows is no change by itself, so the mark the node had is put on
            // the table after the read.
            const bool modified = n->m_pairTableModified;
            const bool nodeRead = n->m_matchTable->Read(n->m_pairTable->GetHolder());
            // nodeRead comes from a call made beforehand, so the remaining nodes are read even
            // after one has failed.
            read = nodeRead && read;
            n->m_matchTable->SetModified(modified);
            // Lets DeletePairTable see that the stored element already holds these rows and need
            // not be written anew.
            if (nodeRead)
                n->m_tableReadFromKept = n->m_matchTable.get();
        }
    }
    else if (!root->StoredFileExists())
        MarkEmptyPairTablesLoaded(root);
    else
        read = root->LoadFile(4);
    if (!read)
    {
        // Only tables made in this call are removed. The mark goes with them, as it would
        // otherwise point at a destroyed table.
        for (NPopulation* n : fresh)
        {
            n->m_matchTable.reset();
            n->m_tableReadFromKept = nullptr;
        }
        // A partial read of the file is not kept; the kept elements stay as they were.
        if (!fromKept)
            UnloadPairTables(root);
        return false;
    }
    built.insert(built.end(), fresh.begin(), fresh.end());
    return true;
}

// A missing node, a leaf or a node that IsDigeOfEachRunTree names needs nothing and counts as
// done. If a succeeds and b fails, the nodes built for a stay listed in builtA, and the caller has
// to release them.
bool NPopulation::EnsurePairTables(NPopulation* a, NPopulation* b,
                                   std::vector<NPopulation*>& builtA,
                                   std::vector<NPopulation*>& builtB)
{
    if (a != nullptr && !a->IsLeaf() && !IsDigeOfEachRunTree(a) && !LoadPairTables(a, builtA))
        return false;
    return b == nullptr || b->IsLeaf() || IsDigeOfEachRunTree(b) || LoadPairTables(b, builtB);
}

// Each entry is a tree without matches whose top node carries its path. ReadMatchSetList uses that
// path alone and takes the rest from the match set's own file.
bool WriteMatchSetList(const NPopulationContainer& container, NOutputXML& writer)
{
    writer.BeginNode(Tag().matchSet);
    for (int i = 0; i < container.GetCount(); ++i)
    {
        writer.BeginNode(Tag().matchSet);
        NPopulation::WriteTree(container.GetAt(i), false, true, writer);
        writer.EndNode();
    }
    writer.EndNode();
    return true;
}

// Reading.

bool NPopulation::ReadNode(NInputXML& reader, PopulationProperties& description,
                           NProject* project, const NFilePath& file)
{
    // Cleared at the start, because the element is optional and an old value would otherwise look
    // like a stored reference.
    description.reference.SetNil();
    const XMLNode& element = reader.GetNode();
    if (!GoToNodeIgnoringCase(element, Tag().comment, nullptr, true) ||
        !ReadNameAndComment(reader, description.names))
        return false;
    NString name = description.names.GetName();
    NStringArray none;
    // The repaired name differs from the stored one, so the project has to be saved again.
    // nameRepaired also tells ReadChild that the folder on disk still has the old name.
    if (RepairReadName(name, project != nullptr ? project->GetMatchSetNames() : none,
                       NStr("MatchSet"), file.GetString()))
    {
        description.names.SetName(name);
        description.nameRepaired = true;
        MarkProjectModified(project);
    }
    // An explicit leaf flag comes first, then the type number, and a file with neither gives a
    // plain node. The number is passed on unchecked; ReadChild and ReadMatchSetFile refuse types
    // they cannot build.
    int type = 0;
    if (ReadBoolAttribute(element, Tag().leafNode))
        description.nodeType = kLeaf;
    else if (ReadIntAttribute(element, Tag().typeNode, type))
        description.nodeType = std::uint32_t(type);
    else
        description.nodeType = kNode;
    std::uint32_t flags = 0;
    if (ReadBoolAttribute(element, Tag().series))
        flags |= PopulationProperties::kSeries;
    int detection = 0;
    // Only these four bits are let through, so a stored number cannot set one of the other flags:
    // 1025 gives 1024.
    if (ReadIntAttribute(element, Tag().pairvection, detection) && detection != 0)
        flags |= std::uint32_t(detection) & (256u | 512u | 1024u | 2048u);
    // Read for leaves only, as WriteNode writes it for them only.
    if (description.nodeType == kLeaf && ReadBoolAttribute(element, Tag().isDetected))
        flags |= PopulationProperties::kDetected;
    if (ReadBoolAttribute(element, Tag().isMatched))
        flags |= PopulationProperties::kMatched;
    if (ReadBoolAttribute(element, Tag().normalize))
        flags |= PopulationProperties::kNormalize;
    if (ReadBoolAttribute(element, Tag().locked))
        flags |= PopulationProperties::kLocked;
    int edition = 0;
    // Whether the attribute was there is remembered apart from its value, so that 0 can be told
    // from "not stored".
    description.hasEditionType = ReadIntAttribute(element, Tag().editionType, edition);
    if (description.hasEditionType)
        description.editionType = edition;
    if (ReadBoolAttribute(element, Tag().isPropagated))
        flags |= PopulationProperties::kPropagated;
    if (ReadBoolAttribute(element, Tag().containFusionSpots))
        flags |= PopulationProperties::kFusionSpots;
    description.flags = flags;
    description.hasMassStep = ReadFloatAttribute(element, Tag().massStep, description.massStep);
    if (GoToNodeIgnoringCase(element, Tag().user, nullptr, false))
        (void)ReadUserInfo(reader, *description.userInfo,
                           project != nullptr ? project->GetVersion()
                                              : ProjectDescription::kDefaultVersion);
    XMLNode id;
    NString text;
    // The identifier is required: references, stored matches and the check for known match sets
    // all go by it.
    if (!GoToNodeIgnoringCase(element, Tag().id, &id, true) || !id.GetText(text))
        return false;
    (void)description.identifier.FromString(text);
    XMLNode reference;
    // Optional; without it the description keeps the nil reference set at the start.
    if (GoToNodeIgnoringCase(element, Tag().reference, &reference, false) &&
        reference.GetText(text))
        (void)description.reference.FromString(text);
    return true;
}

void NPopulation::ReadChildren(NPopulation* node, const PopulationProperties& description,
                               NInputXML& reader, const FilePathConvert* converter,
                               const NFilePath& file)
{
    // Set before the children are read, so a search by identifier already finds this node.
    node->m_identifier = description.identifier;
    for (const XMLNode& childElement : ChildrenNamed(reader.GetNode(), Tag().matchSet))
    {
        NInputXML childReader(childElement);
        // A child that cannot be built is left out and the others are still read. The project then
        // no longer equals its files and is marked so.
        if (ReadChild(node, Reader(childReader), converter, file) == nullptr)
            MarkProjectModified(node->m_project);
    }
    // Comes after the loop, since the node referred to may be one of the children just read. An
    // identifier that is not found leaves the node without a reference.
    if (!description.reference.IsNil())
        node->SetReference(node->FindNode(HasIdentifier, &description.reference, true));
    node->m_userInfo->Assign(*description.userInfo);
    // Building the tree sets modified flags although nothing differs from the file. A converter
    // may ask to keep them.
    if (!KeepsModified(converter))
        node->ClearModifiedDeep();
}

// Returns null when the element cannot become a node; ReadChildren then marks the project
// modified.
NPopulation* NPopulation::ReadChild(NPopulation* parent, NInputXML& reader,
                                    const FilePathConvert* converter, const NFilePath& file)
{
    PopulationProperties description;
    if (!ReadNode(reader, description, parent->m_project, file))
        return nullptr;
    const std::uint32_t flags = description.flags;
    if (description.nodeType == kLeaf)
    {
        std::vector<NPopulationLeaf*> leaves;
        ReadLeafGels(reader, converter, parent, leaves);
        // A leaf stands for a data file, so one without a readable entry is not created.
        if (leaves.empty())
            return nullptr;
        NPopulationLeaf* leaf = leaves[0];
        // Only the first entry makes the leaf.
        for (std::size_t i = 1; i < leaves.size(); ++i)
            delete leaves[i];
        leaf->m_identifier = description.identifier;
        leaf->SetName(description.names.GetName());
        leaf->m_comment = description.names.GetComment();
        leaf->m_userInfo->Assign(*description.userInfo);
        (void)parent->AddChild(leaf, kLast);
        if (!KeepsModified(converter))
            leaf->SetModified(false);
        // Set directly, after the leaf was added, to the state the file gives.
        leaf->m_hasMatches = (flags & PopulationProperties::kMatched) != 0;
        leaf->SetDetected((flags & PopulationProperties::kDetected) != 0);
        leaf->SetPropagated((flags & PopulationProperties::kPropagated) != 0);
        leaf->SetContainsFusionSpots((flags & PopulationProperties::kFusionSpots) != 0);
        // Needs the parent link that AddChild made above.
        RestoreNormalize(leaf, flags);
        return leaf;
    }
    if (description.nodeType != kNode && description.nodeType != kDige)
        return nullptr; // the caller marks the project modified: the node is not written again
    // A repaired name names another folder: the stored one takes it before the MS-Runs below
    // are read from it.
    NFilePath movedFrom;
    if (description.nameRepaired)
        (void)FollowRepairedName(*parent, description.names.GetName(),
                                 StoredFolderName(reader.GetNode()), movedFrom);
    NPopulation* node = parent->CreateChild(description.names.GetName(), description.nodeType,
                                            description.names.GetComment(),
                                            (flags & PopulationProperties::kSeries) != 0, kLast);
    if (node == nullptr)
        return nullptr;
    node->m_hasMatches = (flags & PopulationProperties::kMatched) != 0;
    RestoreNormalize(node, flags);
    ReadChildren(node, description, reader, converter, file);
    // Follows the children, because the fusion's sources are looked up among the nodes below this
    // one.
    ReadFusion(node, reader, converter);
    // Follows ReadFusion, which creates this node's fusion leaf with the path from the file, still
    // in the old folder.
    if (!movedFrom.IsEmpty())
        RebaseFusions(node, movedFrom);
    // ReadChildren cleared the flags already, but the fusion and its new paths came after that.
    if (!KeepsModified(converter))
        node->ClearModifiedDeep();
    return node;
}

// Makes one leaf for each readable entry. The leaves belong to nobody yet: the caller must add or
// delete each one.
void NPopulation::ReadLeafGels(NInputXML& reader, const FilePathConvert* converter,
                               NPopulation* parent, std::vector<NPopulationLeaf*>& out)
{
    for (const XMLNode& entry : ChildrenNamed(reader.GetNode(), Tag().gel))
    {
        NFilePath storedData;
        GlobalID dataIdentifier;
        // An entry that cannot be read is passed over, so a later one may still give the leaf.
        if (!FileID::ReadIdentifier(entry, storedData, dataIdentifier))
            continue;
        NFilePath storedImage;
        GlobalID imageIdentifier;
        XMLNode image;
        if (GoToNodeIgnoringCase(entry, Tag().image, &image, false))
        {
            if (!FileID::ReadIdentifier(image, storedImage, imageIdentifier))
                continue;
        }
        else
        {
            // Older files: the image by its memory identifier, at the data file's path.
            XMLNode memory;
            NString text;
            if (GoToNodeIgnoringCase(entry, Tag().memoryId, &memory, false) &&
                memory.GetText(text))
                (void)imageIdentifier.FromString(text);
            storedImage = storedData;
        }
        // Working copies; the stored paths stay as they were for the comparison at the end.
        NFilePath imagePath = storedImage;
        NFilePath dataPath = storedData;
        // Conversion comes first, and the converted paths are then rebased against the parent.
        Convert(converter, imagePath);
        Convert(converter, dataPath);
        RebaseLeafPaths(parent, imagePath, dataPath);
        GelID imageID;
        imageID.Bind(imageIdentifier, imagePath, 1);
        GelID dataID;
        // The data file takes its kind from the image, so the image must be bound before it.
        dataID.Bind(dataIdentifier, dataPath, imageID.GetKind());
        auto* leaf = new NPopulationLeaf(dataID, imageID, parent->m_project);
        out.push_back(leaf);
        leaf->GetDataID().Bind(dataIdentifier, dataPath, imageID.GetKind());
        leaf->GetDataID().SetPath(dataPath);
        // The image path is updated only where conversion or rebasing really changed it, and never
        // to an empty path.
        if (!imagePath.IsEqual(storedImage) && !imagePath.IsEmpty())
            (void)NPopulationLeaf::UpdateImagePath(*leaf, imagePath);
    }
}

void NPopulation::ReadFusion(NPopulation* node, NInputXML& reader,
                             const FilePathConvert* /*converter*/)
{
    XMLNode fusion;
    if (!GoToNodeIgnoringCase(reader.GetNode(), Tag().fusion, &fusion, false))
        return;
    XMLNode entry;
    NFilePath dataPath;
    GlobalID dataIdentifier;
    NFilePath imagePath;
    GlobalID imageIdentifier;
    XMLNode image;
    // The fusion needs its data file and its image. If either cannot be read, the node is left
    // without a fusion and no leaf is made.
    if (!GoToNodeIgnoringCase(fusion, Tag().gel, &entry, false) ||
        !FileID::ReadIdentifier(entry, dataPath, dataIdentifier) ||
        !GoToNodeIgnoringCase(entry, Tag().image, &image, false) ||
        !FileID::ReadIdentifier(image, imagePath, imageIdentifier))
        return;
    GelID imageID;
    imageID.Bind(imageIdentifier, imagePath, 1);
    GelID dataID;
    dataID.Bind(dataIdentifier, dataPath, 1);
    auto* leaf = new NPopulationLeaf(dataID, imageID, node->m_project);
    std::vector<NPopulationLeaf*> sources;
    XMLNode gels;
    if (GoToNodeIgnoringCase(fusion, Tag().gels, &gels, false))
    {
        // The detection type must be set before fusions are read, which is why ReadMatchSetFile
        // fills it in ahead of the children.
        const RootData* data = node->GetTreeRootData();
        const bool hierarchical =
            data != nullptr &&
            (data->detectionType == kHierarchical || data->detectionType == kHierarchicalFusion);
        for (const XMLNode& outer : ChildrenNamed(gels, Tag().gel))
        {
            XMLNode inner;
            NFilePath sourcePath;
            GlobalID sourceIdentifier;
            if (!GoToNodeIgnoringCase(outer, Tag().gel, &inner, false) ||
                !FileID::ReadIdentifier(inner, sourcePath, sourceIdentifier))
                continue;
            NPopulationLeaf* found = nullptr;
            // Where the children are leaves, or the tree is of a hierarchical type, the sources
            // are sought among the leaves below. Otherwise a source is the fusion leaf of a direct
            // child, which exists by now because each child reads its own fusion before its parent
            // does.
            if (node->ChildrenAreLeaves() || hierarchical)
                found = FindLeaf(node, true, HasDataIdentifier, &sourceIdentifier);
            else
                for (NPopulation* child : node->GetChildren())
                    if (NPopulationLeaf* childFusion = child->GetFusionLeaf();
                        childFusion != nullptr && HasDataIdentifier(*childFusion, &sourceIdentifier))
                    {
                        found = childFusion;
                        break;
                    }
            // A source that is no longer in the tree is left out, and the fusion is made from
            // those found.
            if (found != nullptr)
                sources.push_back(found);
        }
    }
    SetFusionSimple(node, leaf, sources);
}

void NPopulation::ReadClasses(NPopulation* root, NInputXML& reader)
{
    // Each EnterNode that succeeds needs its LeaveNode, so that the reader stands on the root
    // element again afterwards.
    if (root->m_rootData == nullptr || !reader.EnterNode(Tag().classes, false))
        return;
    if (reader.EnterNode(Tag().cls, false))
    {
        // An error here is shown but does not stop the match set from loading.
        if (!NClass::Read(&root->m_rootData->GetClassRoot(), root->m_project, reader))
            ShowMessage(nullptr, NMessageKind::Error, NStr("Read project"),
                        NStr("Error while reading class file."), NStr(""), -1);
        reader.LeaveNode();
    }
    reader.LeaveNode();
}

NPopulation* ReadMatchSetFile(const NFilePath& path, NProject* project,
                              const FilePathConvert* converter)
{
    // Taken before the file is opened and compared after reading, which reveals a change made in
    // between.
    const NFile::Stamp stamp = NFile::Stamp::Of(path);
    NInputXML reader;
    reader.IgnoreCase(true);
    if (!reader.Open(path, Tag().matchSet, true, false))
        return nullptr;
    // Copied while the reader stands on the root element; it is needed at the end, after the
    // reader has moved about.
    const XMLNode fileRoot = reader.GetNode();
    const ProjectFolderCheckScope folderChecks;
    PopulationProperties description;
    if (!NPopulation::ReadNode(reader, description, project, path))
        return nullptr;
    FileIDManager& manager = GetFileIDManager();
    std::int32_t entry = 0;
    // Looks for a match set that already uses this identifier. Two with the same one could not be
    // told apart in searches.
    if (manager.FindByIdentifier(description.identifier, entry) && entry != 0)
    {
        PopulationFileID known;
        known.SetEntry(entry);
        if (manager.CheckKind(known))
        {
            // A second file with the identifier of a known match set is a match set of its own.
            description.identifier.Generate();
            PopulationFileID own;
            own.Bind(description.identifier, path, PopulationFileID::kKind);
        }
    }
    NString baseName;
    path.GetBaseNameAndExtension(baseName);
    // The file's name on disk wins over the name stored inside, because the path of a match set is
    // worked out from its name. A copied and renamed file thus gets the name it now bears,
    // repaired where the rules demand it.
    if (!description.names.GetName().Matches(baseName, false))
    {
        NStringArray none;
        (void)RepairReadName(baseName, project != nullptr ? project->GetMatchSetNames() : none,
                             NStr("MatchSet"), path.GetString());
        description.names.SetName(baseName);
    }
    // A root has to be able to hold children, so a leaf or an unknown type is refused.
    if (description.nodeType != NPopulation::kNode && description.nodeType != NPopulation::kDige)
    {
        MarkProjectModified(project);
        return nullptr;
    }
    NPopulation* root = NPopulation::NewNode(
        project, description.names.GetName(), description.nodeType,
        description.names.GetComment(), (description.flags & PopulationProperties::kSeries) != 0);
    // Made before the children are read, since ReadFusion asks the root data for the detection
    // type.
    root->CreateRootData();
    NPopulation::RootData& data = *root->GetRootData();
    // Tested from the highest bit down, so one type results even if several bits are set: 2560,
    // which is 2048 + 512, gives kHierarchical. With none of them the type stays as CreateRootData
    // left it.
    if ((description.flags & 2048) != 0)
        data.detectionType = NPopulation::kHierarchical;
    else if ((description.flags & 1024) != 0)
        data.detectionType = NPopulation::kFlat;
    else if ((description.flags & 512) != 0)
        data.detectionType = NPopulation::kHierarchicalFusion;
    // A file without "Edition Type" keeps the value a new root has.
    if (description.hasEditionType)
        data.editionType = description.editionType;
    RestoreNormalize(root, description.flags);
    NPopulation::ReadChildren(root, description, reader, converter, path);
    NPopulation::ReadFusion(root, reader, converter);
    data.locked = (description.flags & PopulationProperties::kLocked) != 0;
    // A file without "Mass Step" takes the value of new root data.
    data.massStep = description.hasMassStep ? description.massStep : 0.01f;
    NPopulation::ReadClasses(root, reader);
    // Once more for the whole tree, as the fusion and the classes were read after ReadChildren had
    // cleared the flags.
    if (!KeepsModified(converter))
        root->ClearModifiedDeep();
    // A file written while it was read is read again when it is needed.
    if (stamp == NFile::Stamp::Of(path))
        data.storedStamp = stamp;
    // Taken from the document just read. ReadFileParts relies on it only together with a valid
    // stamp equal to the file's.
    data.storedHasParts = HoldsStoredParts(fileRoot);
    // The stored pair tables and landmarks are kept as text, so that a save does not read the
    // file again for them.
    if (data.storedHasParts && data.storedStamp.IsValid())
        root->KeepStoredText(fileRoot);
    return root;
}

bool ReadMatchSetList(NPopulationContainer& container, NInputXML& reader,
                      const FilePathConvert* converter)
{
    // All paths are gathered before the first file is read, so the list element is done with by
    // then.
    std::vector<NFilePath> paths;
    XMLNode list;
    if (GoToNodeIgnoringCase(reader.GetNode(), Tag().matchSet, &list, false))
    {
        for (const XMLNode& entry : ChildrenNamed(list, Tag().matchSet))
        {
            NFilePath path;
            // Where the path cannot be read in its usual form, the plain text of the "Path"
            // element is taken.
            if (!ReadPathElement(entry, path) || path.IsEmpty())
            {
                XMLNode pathElement;
                if (GoToNodeIgnoringCase(entry, Tag().path, &pathElement, false))
                    (void)pathElement.GetTextPath(path);
            }
            Convert(converter, path);
            paths.push_back(path);
        }
    }
    NProject& project = container.GetProject();
    // A match set whose file cannot be read does not stop the others. It is missing from the
    // container, and the project is marked modified for that.
    for (const NFilePath& path : paths)
    {
        if (NPopulation* root = ReadMatchSetFile(path, &project, converter))
            container.Append(root);
        else
            project.SetModified(true);
    }
    // Waits until all match sets are in the container, and runs for those that were in it before
    // this call too.
    for (int i = 0; i < container.GetCount(); ++i)
        container.GetAt(i)->AfterRead();
    return true;
}

NPopulation* ImportMatchSetFile(const NFilePath& path, NProject& project)
{
    GlobalID identifier;
    std::int32_t kind = -1;
    // A file without a stored identifier is turned away before any tree is built from it.
    if (!PopulationFileID().ReadStoredIdentifier(path, identifier, kind))
        return nullptr;
    // The project's own converter is used, so imported paths are treated like those of its other
    // match sets.
    NPopulation* root = ReadMatchSetFile(path, &project, project.GetPathConverter());
    if (root != nullptr)
        project.GetContainer().Append(root);
    return root;
}

// Reads just the name, the comment and the identifier, without building a tree or repairing the
// name. The other fields of the description keep their values, and the project is not touched.
bool ReadMatchSetHead(const NFilePath& path, PopulationProperties& description)
{
    NInputXML reader;
    reader.IgnoreCase(true);
    if (!reader.Open(path, Tag().matchSet, false, false) ||
        !ReadNameAndComment(reader, description.names))
        return false;
    XMLNode id;
    NString text;
    if (!GoToNodeIgnoringCase(reader.GetNode(), Tag().id, &id, true) || !id.GetText(text))
        return false;
    (void)description.identifier.FromString(text);
    return true;
}
