/*
 * Builds an old-model project from its XML and registers it with the file ID manager. ReadFile
 * resets the project, opens the file and passes the reader to Read, which takes the raw runs
 * first, because the match sets are read against them, then classes, reports and documents. Path
 * mapping comes last. Each section is looked up from the root node, so the reader has to return
 * there after every section it enters.
 */
#include "legacy/Project_V2.h"

#include "base/MessageBox.h"
#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/QBusyState.h"
#include "base/XMLNode.h"
#include "msrun/FileIDManager.h"
#include "project/FilePathConvert.h"
#include "ui/ShowProgress.h"

namespace
{

NTagName Tag(const char* name)
{
    return NTagName(NStr(name));
}

// Recurses through the child folders, so passing the root covers the whole tree.
void RelocateFolder(deprecated::NGelFolder& folder, const FilePathConvert& mapper)
{
    for (int i = folder.GetGelCount() - 1; i >= 0; --i)
        folder.GetGel(i).Relocate(mapper);
    for (deprecated::NGelFolder* child : folder.GetChildren())
        RelocateFolder(*child, mapper);
}

} // namespace

// Walks the tree with an explicit stack instead of recursion; element itself is not counted. For a
// folder holding two Gel elements, followed by a third Gel beside it, the folder is popped, the
// third is pushed, then the inner two are visited and counted before the third, giving 3. Without
// children the result is 0.
int CountGelElements(const XMLNode& element)
{
    int count = 0;
    std::vector<XMLNode> pending;
    XMLNode child;
    element.GetFirstChild(child);
    if (!child.IsEmpty())
        pending.push_back(child);
    while (!pending.empty())
    {
        XMLNode node = pending.back();
        pending.pop_back();
        XMLNode next;
        node.GetNextSibling(next);
        // Pushed before the element test below, so that a text node between elements does not cut
        // off the siblings after it.
        if (!next.IsEmpty())
            pending.push_back(next);
        NString name;
        if (!node.IsElement() || !node.GetName(name))
            continue;
        if (name.IsEqual(NStr("Gel")))
            ++count;
        XMLNode first;
        node.GetFirstChild(first);
        if (!first.IsEmpty())
            pending.push_back(first);
    }
    return count;
}

Project_V2::Project_V2(Workspace_V2* workspace)
    : m_matchSetNames(128), m_classNames(128), m_workspace(workspace),
      m_reports(NStr("Reports"), NSet::kReports), m_documents(NStr("Documents"), NSet::kDocuments),
      m_matchSetRoot(this), m_classRoot(this)
{
    GlobalID identifier;
    identifier.Generate();
    GetProjectID().Bind(identifier, NFilePath(), ProjectID::kKind);
    GetFileIDManager().SetObject(GetProjectID(), this);
    Reset();
    // Set after Reset has cleared the description, so that it carries the same identifier as the
    // identity registered above.
    SetGlobalID(identifier);
    m_classRoot.SetName(NStr("Classes"));
    SetCurrentVersion(kVersion);
}

Project_V2::~Project_V2()
{
    m_classRoot.ClearChildren();
    m_matchSetRoot.ClearChildren();
    m_mapper.reset();
    // The registry may name another object for this identity by now; that entry must stay.
    if (GetProjectID().GetEntry() != 0 && GetFileIDManager().GetObject(GetProjectID()) == this)
        GetFileIDManager().ClearObject(GetProjectID());
}

void Project_V2::Reset()
{
    Clear();
    NTime now;
    now.SetNow();
    SetTimeStamp(now);
    m_reports.Clear();
    m_documents.Clear();
    m_rawGels.Clear();
    m_classRoot.ClearChildren();
    m_matchSetRoot.ClearChildren();
    m_matchSetRoot.GetGels().Clear();
    m_reports.SetName(NStr("Reports"));
    m_documents.SetName(NStr("Documents"));
    m_matchSetRoot.SetName(NStr("MatchSets"));
    m_classRoot.SetName(NStr("Classes"));
    SetVersion(kVersion);
}

void Project_V2::SetPathMapper(const FilePathConvert* mapper)
{
    m_mapper = mapper == nullptr ? nullptr : mapper->Clone();
}

void Project_V2::BindRegistry()
{
    GetProjectID().Bind(GetFileIdentity().GetIdentifier(), GetFileIdentity().GetPath(),
                        ProjectID::kKind);
    GetFileIDManager().SetObject(GetProjectID(), this);
}

bool Project_V2::ReadFile(const NFilePath& path)
{
    Reset();
    const QBusyState busy;
    NInputXML reader;
    if (!reader.Open(path, Tag("Project"), true, false) || !ProjectDescription::Read(reader))
    {
        Reset();
        return false;
    }
    SetPath(path);
    if (!Read(reader))
    {
        Reset();
        return false;
    }
    NTime written;
    path.GetLastWriteTime(written);
    // Replaces the current time that Reset had set.
    SetTimeStamp(written);
    return true;
}

bool Project_V2::Read(NInputXML& reader)
{
    if (!ProjectDescription::Read(reader))
        return false;
    // Needs the description just read: the identity generated in the constructor gives way to the
    // one from the file.
    BindRegistry();
    const XMLNode root = reader.GetNode();
    ShowProgress progress(NStr("Read Project"), NStr("Reading files. Please wait..."),
                          CountGelElements(root), false, 0.1, true, false, -1,
                          ShowProgress::kStatusBar);
    // A false return from here on leaves the parts already read in place; ReadFile clears them, a
    // direct caller has to do so itself.
    if (!m_rawGels.Read(reader, &progress))
        return false;

    if (reader.EnterNode(Tag("Match Set"), false))
    {
        if (!m_matchSetRoot.ReadRoot(reader, m_rawGels, m_mapper.get(), GetVersion()))
            ShowMessage(nullptr, NMessageKind::Error, NStr("Read project"),
                        NString(NStr("Error while reading "), NStr("matchSet"), NStr(" file.")),
                        NStr(""), -1);
        // Without this step back, "Classes" would be looked up from inside "Match Set".
        reader.SetNode(root);
    }
    if (reader.EnterNode(Tag("Classes"), false))
    {
        if (reader.EnterNode(Tag("Class"), true))
        {
            if (!deprecated::ReadClassRoot(reader, m_classRoot, *this))
                return false;
        }
        reader.SetNode(root);
    }
    (void)ReadSetElement(Tag("Reports"), reader, m_reports);
    (void)ReadSetElement(Tag("Documents"), reader, m_documents);
    if (m_mapper)
    {
        // Runs only after the match sets and classes have been read, so neither is read against
        // runs already relocated here.
        m_matchSetRoot.RelocateMatchSets(*m_mapper);
        RelocateRawRuns(*m_mapper);
        m_reports.Relocate(*m_mapper);
        m_documents.Relocate(*m_mapper);
    }
    reader.SetNode(root);
    return true;
}

void Project_V2::RelocateRawRuns(const FilePathConvert& mapper)
{
    const deprecated::NDigeManager& diges = m_rawGels.GetDigeManager();
    for (int d = 0; d < diges.GetDigeCount(); ++d)
        for (int g = 0; g < diges.GetDige(d).GetGelCount(); ++g)
            diges.GetDige(d).GetGel(g).Relocate(mapper);
    // Runs are held both by the dige manager and by the folder tree, so both are walked.
    RelocateFolder(m_rawGels.GetRoot(), mapper);
}

Workspace_V2::Workspace_V2()
{
    SetVersion(Project_V2::kVersion);
}

Workspace_V2::~Workspace_V2() = default;

void Workspace_V2::Reset()
{
    m_projects.clear();
}

Project_V2& Workspace_V2::AddProject(std::unique_ptr<Project_V2> project)
{
    m_projects.push_back(std::move(project));
    return *m_projects.back();
}
