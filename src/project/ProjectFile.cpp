/*
 * Loads, saves, renames and inspects project files, XML documents that list match sets kept in
 * files of their own. Open reads the description and, if asked, the contents; otherwise EnsureRead
 * loads them when first needed, with m_read telling whether that has happened. An entry whose
 * match set does not read is kept as XML and written back in its place by Save, while m_readFailed
 * blocks a rename. Save writes the match sets before the project file and clears the modified mark
 * only when all of them are in place. The free functions look into a project file without opening
 * it as a project.
 */
#include "base/MessageBox.h"
#include "base/NFile.h"
#include "base/NFileBatch.h"
#include "base/FileSystem.h"
#include "base/NFilePathArray.h"
#include "base/NFolder.h"
#include "base/NStringArray.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/QBusyState.h"
#include "base/Vocabulary.h"
#include "base/XMLReadAhead.h"
#include "base/XMLNode.h"
#include "msrun/GlobalID.h"
#include "project/FilePathConvert.h"
#include "project/ImportFileManager.h"
#include "project/KeptXMLElement.h"
#include "project/MatchSetFile.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/NameRules.h"
#include "project/OldProjectConversion.h"
#include "project/ProjectPaths.h"
#include "ui/QSetFolderDialog.h"
#include "ui/ShowProgress.h"

namespace
{
// Save writes 18 for a project with an import manager and 17 for one without; CheckVersion lets
// exactly these two through.
constexpr std::int32_t kVersion = 17;
constexpr std::int32_t kVersionWithImport = 18;

struct Tags
{
    NTagName project{NStr("Project")};
    NTagName matchSet{NStr("Match Set")};
    NTagName import{NStr("Import")};
    NTagName path{NStr("Path")};
};

const Tags& Tag()
{
    static const Tags tags;
    return tags;
}

ProjectPropertiesPresenter*& PropertiesPresenter()
{
    static ProjectPropertiesPresenter* presenter = nullptr;
    return presenter;
}

/// The path of a "Match Set" entry of the project's list.
bool ReadEntryPath(const XMLNode& entry, NFilePath& path)
{
    XMLNode element;
    if (!GoToNodeIgnoringCase(entry, Tag().path, &element, false))
        return false;
    // An empty text counts as no path, and Read then keeps the entry instead of loading it.
    return element.GetTextPath(path) && !path.IsEmpty();
}

/// The project file repeats each match set's tree below its entry; the entry's own elements
/// are all a project reads of it.
constexpr int kPrunedMatchSetDepth = 3;

// To be called before the reader opens the file, as EnsureRead and Open do.
void PruneMatchSetTrees(NInputXML& reader)
{
    reader.PruneNested(Tag().matchSet, kPrunedMatchSetDepth);
}
} // namespace

ProjectPropertiesPresenter* ProjectPropertiesPresenter::Get()
{
    return PropertiesPresenter();
}

ProjectPropertiesPresenter* ProjectPropertiesPresenter::Install(ProjectPropertiesPresenter* presenter)
{
    ProjectPropertiesPresenter* previous = PropertiesPresenter();
    PropertiesPresenter() = presenter;
    return previous;
}

// True means that the project cannot be opened as it is. Versions 17 and 18 give false; 16 gives
// true with the "old format" text, 19 true with the "incompatible format" text.
bool NProject::CheckVersion(const NFilePath& path, std::int32_t& version, bool showMessage)
{
    // A file whose version cannot be determined is reported as version 10 and refused. No second
    // box is shown, as ReadFileVersion has told the reason if it was asked to.
    if (!ReadFileVersion(NStr("Project"), path, version, showMessage))
    {
        version = ProjectDescription::kDefaultVersion;
        return true;
    }
    if (version == kVersion || version == kVersionWithImport)
        return false;
    if (showMessage)
        ShowMessage(nullptr, NMessageKind::Information, NStr("Open Project"),
                    NStr("Project file cannot be opened"),
                    version < kVersionWithImport
                        ? NStr("You are trying to open a project with an old format.")
                        : NStr("You are trying to open a project with an incompatible format."),
                    -1);
    return true;
}

OldProjectConverter*& InstalledOldProjectConverter()
{
    static OldProjectConverter* converter = nullptr;
    return converter;
}

OldProjectConverter* OldProjectConverter::Get()
{
    return InstalledOldProjectConverter();
}

OldProjectConverter* OldProjectConverter::Install(OldProjectConverter* converter)
{
    OldProjectConverter* previous = InstalledOldProjectConverter();
    InstalledOldProjectConverter() = converter;
    return previous;
}

// True when newPath can be opened: the path itself for a current project, the converted file for
// an old one. On false newPath is still the original path.
bool NProject::ConvertOldProject(const NFilePath& path, NFilePath& newPath, bool showMessage,
                                 const FilePathConvert* converter, const NFilePath& destination)
{
    newPath = path;
    std::int32_t version = 0;
    if (!CheckVersion(path, version, showMessage))
        return true;
    OldProjectConverter* conversion = OldProjectConverter::Get();
    if (conversion == nullptr)
    {
        if (showMessage && version <= 16)
            ShowMessage(nullptr, NMessageKind::Warning, NStr("Open Project"),
                        NStr("Project file cannot be opened"),
                        NString(NStr("This version of "), GetProductNameForFiles(),
                                NStr(" cannot convert a project of an older format: "),
                                path.GetString()),
                        -1);
        return false;
    }
    // Only versions up to 16 are converted. A newer unknown one, such as 19, ends here.
    if (version > 16)
        return false;
    // A destination given by the caller skips the folder dialog and leaves the remembered folder
    // alone.
    NFilePath target = destination;
    if (target.IsEmpty())
    {
        // The start folder is remembered for the program run.
        static NFilePath lastFolder;
        if (lastFolder.IsEmpty())
            if (NWorkspace* workspace = GetWorkspace(); workspace != nullptr)
                lastFolder = workspace->GetLocations().projectsFolder;
        QSetFolderDialog dialog;
        if (!dialog.Run(NStr("Open Project"), NStr("Choose destination folder for converted project"),
                        lastFolder, true, nullptr))
            return false;
        target = dialog.GetFolder();
        lastFolder = target;
    }
    NFilePath converted;
    if (!conversion->Convert(version, NStr("Open Project"), path, target, converted, converter))
        return false;
    newPath = converted;
    return true;
}

bool NProject::ReadHeader(NInputXML& reader, bool readContents)
{
    // Copied before the description is read, because reading replaces the file identity; SetPath
    // below puts the path back.
    const NFilePath actual = GetFileIdentity().GetPath();
    InitNew();
    if (!ProjectDescription::Read(reader))
        return false;
    const NFilePath& stored = GetStoredPath();
    // The file still holds the path it was last saved under. When the project was moved or copied
    // since, a converter made from the old and the actual path lets Read find the match sets at
    // the new place.
    if (!stored.IsEmpty() && !stored.IsEqual(actual))
    {
        const MoveConvert move(stored, actual);
        SetPathConverter(&move);
    }
    // The description's Read bound the identity to the identifier it read.
    SetPath(actual);
    // Cleared before the contents are read, not after: Read sets the mark again when part of a
    // match-set file does not read, and that must survive.
    m_modified = false;
    if (readContents)
        return Read(reader);
    return true;
}

// The answer is true even when match sets are missing. Such trouble is recorded in m_readFailed
// and m_keptMatchSets, so that the rest of the project stays usable and nothing listed is lost on
// the next save.
bool NProject::Read(NInputXML& reader)
{
    m_keptMatchSets.clear();
    m_readFailed = false;
    m_container.DeleteAll();
    ShowProgress progress(NStr("Read Project"), NStr("Reading files. Please wait..."), 2, false,
                          0.1, true, false, -1, ShowProgress::kStatusBar);
    XMLNode list;
    if (GoToNodeIgnoringCase(reader.GetNode(), Tag().matchSet, &list, false))
    {
        NInputXML unpruned; // the whole file, read only for an entry that is kept
        std::vector<XMLNode> wholeEntries;
        // Counts every entry, loaded or kept, and so gives the place in the file that
        // WriteKeptMatchSets needs.
        int index = 0;
        for (const XMLNode& entry : ChildElementsIgnoringCase(list, Tag().matchSet))
        {
            NFilePath path;
            NPopulation* root = nullptr;
            NFilePath stored;
            if (ReadEntryPath(entry, stored))
            {
                // The stored text stays untouched beside the converted one, since the warning
                // below shows what the file says.
                NFilePath converted = stored;
                if (m_converter != nullptr)
                    (void)m_converter->Convert(stored, converted);
                NFolder folder;
                GetProjectFolder(folder);
                if (!ResolveStoredPath(converted, folder, path))
                {
                    // An empty path skips the loading below, so the entry goes the way of an
                    // unreadable one: kept, not dropped.
                    path = NFilePath();
                    ShowMessage(nullptr, NMessageKind::Warning, NStr("Read Project"),
                                NStr("A match-set path leads out of the project's folder."),
                                stored.GetString(), -1);
                }
            }
            if (!path.IsEmpty())
            {
                // The modified mark serves as a signal here. It is lowered for the call, so that
                // finding it raised afterwards can only come from this file, and then joined with
                // its former value: a project that was modified before stays so even when the file
                // reads well.
                const bool wasModified = m_modified;
                m_modified = false;
                root = ReadMatchSetFile(path, this, m_converter.get());
                // A node of the file that did not read marks the project modified.
                if (m_modified)
                    m_readFailed = true;
                m_modified = wasModified || m_modified;
            }
            if (root != nullptr)
                m_container.Append(root);
            else
            {
                // The entry is written back as it was read, so that the match set is listed
                // again once its file reads.
                if (wholeEntries.empty() && reader.ReadUnpruned(unpruned))
                {
                    // The reader holds entries cut at kPrunedMatchSetDepth, and writing one of
                    // those back would lose its deeper elements. The file is therefore read again
                    // in full, once for all the entries that are kept.
                    XMLNode wholeList;
                    if (GoToNodeIgnoringCase(unpruned.GetNode(), Tag().matchSet, &wholeList,
                                             false))
                        wholeEntries = ChildElementsIgnoringCase(wholeList, Tag().matchSet);
                }
                // Both lists run in file order, so the same index names the same entry. The cut
                // entry is used only when the full list could not be read or is shorter.
                const XMLNode& kept =
                    std::size_t(index) < wholeEntries.size() ? wholeEntries[index] : entry;
                m_keptMatchSets.emplace_back(index, std::make_unique<KeptXMLElement>(kept));
                m_readFailed = true;
            }
            ++index;
        }
        // Runs only after the whole list is loaded, so each match set finds its siblings in the
        // container.
        for (int i = 0; i < m_container.GetCount(); ++i)
            m_container.GetAt(i)->AfterRead();
        progress.Step();
    }
    // Stays 0, meaning no imports, when the file has no "Import" element.
    int import = 0;
    if (GoToNodeIgnoringCase(reader.GetNode(), Tag().import, nullptr, false))
        (void)reader.ReadInt(Tag().import, import, false);
    if (import != 0)
    {
        // A manager that exists already is used again for a second reading.
        if (m_imports == nullptr)
            EnableImport();
        m_imports->Read(reader, m_converter.get());
    }
    m_read = true;
    if (m_converter != nullptr && m_converter->IsActive())
        ApplyPathConverter(*m_converter, *this);
    return true;
}

// Loads the contents of a project opened by its description only. A failed opening leaves m_read
// false, so the next call tries again.
bool NProject::EnsureRead()
{
    if (m_read)
        return true;
    QBusyState busy;
    NInputXML reader;
    reader.IgnoreCase(true);
    PruneMatchSetTrees(reader);
    if (!reader.Open(GetFileIdentity().GetPath(), Tag().project, true, false))
    {
        m_readFailed = true;
        return false;
    }
    return Read(reader);
}

// Queues the files that a later EnsureRead will want. The match-set files are derived from the
// folders on disk, since the list in the project file has not been read yet.
void NProject::AddFilesToRead(XMLReadAhead& readAhead) const
{
    if (m_read || GetFileIdentity().GetPath().IsEmpty())
        return;
    // Same tag and depth as in PruneMatchSetTrees, so the tree read ahead is cut as EnsureRead
    // cuts its own.
    readAhead.Add(GetFileIdentity().GetPath(), Tag().matchSet, kPrunedMatchSetDepth);
    NFolder matchSets;
    GetMatchSetFolder(matchSets);
    NStringArray folders;
    (void)ListFolder(matchSets, NStr(), &folders, nullptr);
    for (int i = 0; i < folders.GetCount(); ++i)
    {
        NFilePath file;
        MatchSetFilePath(matchSets, *folders[i], file);
        readAhead.Add(file, NTagName(), 0);
    }
}

bool NProject::Open(const NFilePath& path, bool readContents)
{
    // The former contents go first. With m_read false, a project opened without contents is
    // completed later by EnsureRead.
    Clear();
    m_read = false;
    m_readFailed = false;
    m_keptMatchSets.clear();
    QBusyState busy;
    // Without the contents the head of the file is enough; the identity check may have read it.
    std::unique_ptr<ParsedProjectFile> head;
    NInputXML whole;
    // Points either to whole or into head, so both are declared out here and live until ReadHeader
    // is done.
    NInputXML* reader = &whole;
    if (readContents)
    {
        whole.IgnoreCase(true);
        PruneMatchSetTrees(whole);
        if (!whole.Open(path, Tag().project, true, false))
            reader = nullptr;
    }
    else
    {
        head = ParsedProjectFile::TakeLast(path);
        if (head == nullptr)
            head = ParsedProjectFile::ReadHead(path, true);
        reader = head != nullptr ? &head->Rewind() : nullptr;
    }
    if (reader == nullptr)
    {
        Clear();
        return false;
    }
    // Must come before ReadHeader, which takes the actual path from the file identity.
    SetPath(path);
    if (!ReadHeader(*reader, readContents))
    {
        Clear();
        return false;
    }
    NFilePath current = path;
    bool renamed = false;
    SyncProjectFileName(current, renamed, *this);
    // The file was renamed after its folder, as happens when a project folder is copied or renamed
    // by hand. The project gets an identifier of its own, and the new path must be set before
    // EnsureRead, because the file is no longer found under the old one.
    if (renamed)
    {
        GlobalID identifier;
        identifier.Generate();
        SetGlobalID(identifier);
        SetPath(current);
        if (!m_read)
            (void)EnsureRead();
        m_modified = true;
        (void)ReloadAndSave(*this);
    }
    // Taken last, after a possible rewrite, so that the stamp belongs to the file as it now is.
    NTime written;
    GetFileIdentity().GetPath().GetLastWriteTime(written);
    SetTimeStamp(written);
    return true;
}

// Example: the file listed A, B, C, D and B did not read, so B is kept with index 1 and A, C, D
// are written. Slot 0 takes A, slot 1 the kept B, slots 2 and 3 take C and D.
void NProject::WriteKeptMatchSets(XMLNode& list) const
{
    if (m_keptMatchSets.empty())
        return;
    // The entries are laid out again: each kept one at the place it was read from.
    const std::vector<XMLNode> written = ChildElementsIgnoringCase(list, Tag().matchSet);
    const std::size_t total = written.size() + m_keptMatchSets.size();
    std::size_t nextWritten = 0;
    std::size_t nextKept = 0;
    for (std::size_t slot = 0; slot < total; ++slot)
    {
        // Relies on the kept entries standing in ascending index order, as Read appends them. When
        // the written ones run out, because match sets were deleted meanwhile, the remaining kept
        // ones follow whatever their index.
        const bool keptHere =
            nextKept < m_keptMatchSets.size() &&
            (std::size_t(m_keptMatchSets[nextKept].first) <= slot || nextWritten == written.size());
        if (keptHere)
            (void)list.AppendCopy(m_keptMatchSets[nextKept++].second->GetElement());
        else
            (void)list.AppendCopy(written[nextWritten++]);
    }
    // The originals are the source of the copies above, so they may go only now.
    for (const XMLNode& entry : written)
        (void)list.RemoveChild(entry);
}

bool NProject::Save()
{
    if (!IsModified())
        return true;
    // A project known by its description only would lose its match sets.
    if (!m_read && !EnsureRead())
        return false;
    // Cleared once every file of this save is in place.
    m_saveFailed = true;
    if (!CreateFolders(m_imports != nullptr))
        return false;
    SetCurrentVersion(m_imports != nullptr ? kVersionWithImport : kVersion);
    const NFilePath path = GetFileIdentity().GetPath();
    if (path.IsEmpty())
    {
        ShowMessage(nullptr, NMessageKind::Error, NStr("Save Project"),
                    NStr("Not possible to save Project"),
                    NStr("Project file path cannot be empty."), -1);
        return false;
    }
    // The match sets first: the project file never lists a file older than itself.
    NFileBatch* batch = NFileBatch::GetCurrent();
    // The number of files already staged by others. With 3 in the batch, this save's files begin
    // at index 3, and only from there on does the callback ask whether they were replaced.
    const int firstStaged = batch != nullptr ? batch->GetCount() : 0;
    bool saved = true;
    for (int i = 0; i < m_container.GetCount(); ++i)
    {
        // One failure does not stop the others from being saved, but it keeps the project modified
        // and makes the result false.
        if (!m_container.GetAt(i)->Save())
            saved = false;
    }
    NOutputXML writer(Tag().project);
    (void)ProjectDescription::Write(writer);
    (void)WriteMatchSetList(m_container, writer);
    XMLNode list;
    if (GoToNode(writer.GetNode(), Tag().matchSet, &list, false))
        WriteKeptMatchSets(list);
    writer.WriteInt(Tag().import, m_imports != nullptr ? 1 : 0);
    if (m_imports != nullptr)
        m_imports->Write(writer);
    // Within a batch the project is saved once the batch has replaced its match sets' files
    // and its own.
    return writer.SaveThen(path,
                           [this, path, saved, batch, firstStaged]
                           {
                               // May run after Save has returned, when a batch is open: path and
                               // saved are therefore copied, and the project must still exist
                               // then. The time stamp is taken in either case; the marks are
                               // cleared only on full success, so a later Save tries again.
                               NTime written;
                               path.GetLastWriteTime(written);
                               SetTimeStamp(written);
                               if (saved && (batch == nullptr || batch->WereReplaced(firstStaged)))
                               {
                                   m_modified = false;
                                   m_saveFailed = false;
                               }
                           }) &&
           saved;
}

void NProject::EnableImport()
{
    // The import folder belongs to the project's place on disk. A project without a path therefore
    // gets one first: a folder with its name under the workspace's projects folder, holding a file
    // of that name.
    if (GetFileIdentity().GetPath().IsEmpty())
    {
        NFolder projects;
        GetProjectsFolderOfWorkspace(projects);
        NFilePath path;
        MakeProjectFilePath(NFilePath(projects, GetName()), GetName(), path);
        SetPath(path);
    }
    (void)CreateFolders(true);
    NFolder folder;
    GetImportFolder(folder);
    m_imports = std::make_unique<ImportFileManager>(folder);
}

// Changes the file name, then the folder name, then the project itself, and saves at the end. All
// the checks come before the first change on disk, and a folder that cannot be renamed takes the
// file's new name back.
bool NProject::Rename(const NBaseString& newName)
{
    const NStr title("Rename project");
    if (!IsValidFileName(newName))
    {
        NString text;
        GetInvalidNameText(newName, text);
        ShowMessage(nullptr, NMessageKind::Error, title, text, NStr(""), -1);
        return false;
    }
    // Without an installed guard this check is skipped.
    if (ProjectSheetsGuard* guard = ProjectSheetsGuard::Get();
        guard != nullptr && guard->IsShowingProject(*this))
    {
        ShowMessage(nullptr, NMessageKind::Warning, title,
                    NStr("Name can not be edited while project is open."), NStr(""), -1);
        return false;
    }
    // The same name answers false without a box, as nothing was renamed.
    if (newName.IsEqual(GetName()))
        return false;
    NFolder folder;
    GetProjectFolder(folder);
    const NFilePath oldPath = GetFileIdentity().GetPath();
    // Neither folder nor file is on disk, so there is nothing to rename.
    if (!folder.Exists() && !oldPath.Exists())
        return false;
    // A project with a file that did not read is renamed only by hand: the files it lists
    // would not follow.
    if (m_readFailed)
    {
        ShowMessage(nullptr, NMessageKind::Error, title, NStr("The project cannot be renamed."),
                    NStr("A file of the project could not be read."), -1);
        return false;
    }
    // The contents must be loaded while the files still stand under their old names.
    if (!m_read && !EnsureRead())
        return false;
    NString oldBase;
    oldPath.GetBaseNameAndExtension(oldBase);
    NFile file(oldPath);
    NFilePath renamedFile;
    {
        NFilePath parent;
        oldPath.GetFolder(parent);
        MakeProjectFilePath(parent, newName, renamedFile);
    }
    // True stands for failure. Another file under the new name blocks the rename without an
    // attempt; otherwise the result of file.Rename decides.
    if (renamedFile.Exists() && !renamedFile.IsEqual(oldPath) ? true : !file.Rename(newName, true))
    {
        NString name;
        oldPath.GetNameOf(name);
        ShowMessage(nullptr, NMessageKind::Error, title,
                    NString(NStr("Error while renaming file "), name,
                            NStr(". File already exists disk.")),
                    NStr(""), -1);
        return false;
    }
    if (!folder.Rename(newName))
    {
        // The folder kept its old name, so renamedFile is still where the file lies; oldBase gives
        // it its former name.
        NFile back(renamedFile);
        (void)back.Rename(oldBase, true);
        ShowMessage(nullptr, NMessageKind::Error, title,
                    NString(NStr("Error while renaming folder "), newName,
                            NStr(". Folder already exists on disk.")),
                    NStr(""), -1);
        return false;
    }
    NFilePath newPath;
    // Built from the renamed folder, because renamedFile still leads through the old one.
    MakeProjectFilePath(folder, newName, newPath);
    SetPath(newPath);
    SetName(newName);
    // The manager was made for the old import folder, and the new one can be asked for only after
    // SetPath.
    if (m_imports != nullptr)
    {
        NFolder imports;
        GetImportFolder(imports);
        m_imports->Relocate(imports);
    }
    // Save returns at once for an unmodified project, so the mark is needed for the new name to be
    // written.
    m_modified = true;
    return ReloadAndSave(*this);
}

bool NProject::EditProperties()
{
    ProjectPropertiesPresenter* presenter = ProjectPropertiesPresenter::Get();
    if (presenter == nullptr)
        return false;
    // The presenter edits copies, so cancelling leaves name and comment as they were.
    NString name = GetName();
    NString comment = GetComment();
    if (!presenter->Run(NStr("Project"), name, comment, GetUserInfo(),
                        GetFileIdentity().GetPath()))
        return false;
    // With the name unchanged, only the comment can differ. It marks the project modified but is
    // not saved here, and the answer is true even when nothing changed.
    if (name.IsEqual(GetName()))
    {
        if (!comment.Matches(GetComment(), false))
        {
            SetComment(comment);
            m_modified = true;
        }
        return true;
    }
    if (ProjectsManager* projects = GetProjectsManager())
        if (NProject* other = projects->FindByName(name); other != nullptr && other != this)
            ShowMessage(nullptr, NMessageKind::Error, NStr("Project"), NStr("Name already used"),
                        NString(NStr("The Workspace already includes a project named "),
                                NStr("'"), name, NStr("'.")),
                        -1);
    return Rename(name);
}

// Reads into a local description first: on false, description and needsConversion are left as they
// were.
bool ReadProjectInfo(const NFilePath& path, ProjectDescription& description,
                     bool& needsConversion)
{
    NInputXML reader;
    reader.IgnoreCase(true);
    if (!reader.Open(path, Tag().project, false, false))
        return false;
    ProjectDescription read;
    if (!read.Read(reader))
        return false;
    // Replaces whatever path came with the text by the one the file was really read from.
    read.SetPath(path);
    description.Assign(read, true);
    if (description.GetApplicationName().IsEmpty())
        description.SetApplicationName(GetProductName());
    std::int32_t version = 0;
    // Looks at the file a second time, for its version only and without a box.
    needsConversion = NProject::CheckVersion(path, version, false);
    return true;
}

// The folder's name wins over the file's: a file "A" in folder "B" is renamed to "B", path
// follows, and the project takes that name. The caller learns from renamed that it must save.
void SyncProjectFileName(NFilePath& path, bool& renamed, NProject& project)
{
    renamed = false;
    NFilePath folder;
    path.GetFolder(folder);
    NString folderName;
    folder.GetNameOf(folderName);
    NString base;
    path.GetBaseNameAndExtension(base);
    if (!folderName.IsEmpty() && !base.Matches(folderName, false))
    {
        NFilePath target;
        MakeProjectFilePath(folder, folderName, target);
        NFile file(path);
        // An existing file or folder under the new name is never overwritten. The file then keeps
        // its name, and base, still the old one, is what the project is compared with below.
        if (path.Exists() && !target.ExistsAny() && file.Rename(folderName, true))
        {
            path = target;
            base = folderName;
            renamed = true;
        }
    }
    // A name that no folder takes gave the file its folder-safe form: the project keeps it.
    if (!project.GetName().Matches(base, false) &&
        !FolderNameOf(project.GetName()).Matches(base, false))
        project.SetName(base);
}

bool ReadProjectPaths(const NFilePath& path, bool report, NFilePath& storedFolder,
                      NFilePathArray& paths)
{
    // Emptied first, so that a failed reading leaves no results of an earlier call.
    storedFolder = NFilePath();
    paths.DeleteAll();
    NInputXML reader;
    reader.IgnoreCase(true);
    if (!reader.Open(path, Tag().project, report, false))
        return false;
    ProjectDescription description;
    if (!description.Read(reader))
        return false;
    // The folder the project was in when it was last written, not the one it is in now; the paths
    // in the file were stored at that time too.
    description.GetStoredPath().GetFolder(storedFolder);
    NDynamicArray<XMLNode*> found;
    reader.GetNode().GetChildrenNamed(Tag().path, true, found);
    for (int i = 0; i < found.GetCount(); ++i)
    {
        NFilePath text;
        if (found[i]->GetTextPath(text) && !text.IsEmpty())
            (void)paths.Add(text);
    }
    found.DeleteAll();
    return true;
}

// Renames the file on disk when its name differs from its folder's, and path then names the
// renamed file.
bool ListProjectPaths(NFilePath& path, NFilePathArray& inside, NFilePathArray& outside)
{
    inside.DeleteAll();
    outside.DeleteAll();
    NFilePath folder;
    NFilePathArray paths;
    if (!ReadProjectPaths(path, true, folder, paths))
        return false;
    // Takes the name that SyncProjectFileName may set, so that no project in use is touched.
    NProject scratch(NStr(""), NStr(""));
    bool renamed = false;
    SyncProjectFileName(path, renamed, scratch);
    // Without a stored folder there is nothing to compare with, and every path counts as outside.
    for (const NFilePath* found : paths)
    {
        // Folder by folder: a sibling folder whose name begins alike is outside.
        if (!folder.IsEmpty() && found->StartsWith(folder))
            (void)inside.Add(*found);
        else
            (void)outside.Add(*found);
    }
    return true;
}
