/*
 * Joins a project's description, its registry identity and its root match sets, and keeps
 * identifier and path the same in description and registry. The project's folders are not stored
 * but worked out from the path of the project file. The free functions go the other way, from an
 * image or match-set file up to the project folder that holds it. While a ProjectFolderCheckScope
 * lives, the folder checks of its thread are answered from memory after the first time.
 */
#include "project/NProject.h"

#include "base/NFileType.h"
#include "msrun/FileIDManager.h"
#include "msrun/GlobalID.h"
#include "project/FilePathConvert.h"
#include "project/ImportFileManager.h"
#include "project/KeptXMLElement.h"

namespace
{
constexpr NFileType::Type kProjectFileType = 18;
constexpr std::int32_t kVersion = 17;
constexpr std::int32_t kVersionWithImport = 18;

/// name is the name of folder's last part, compared as asked.
bool IsNamed(const NFilePath& folder, const char* name, bool caseSensitive)
{
    NString last;
    folder.GetNameOf(last);
    return last.Matches(NStr(name), caseSensitive);
}

/// The folder holding path, when path lies directly in a folder named name.
bool FolderNamed(const NFilePath& path, const char* name, NFilePath& projectFolder)
{
    NFilePath folder;
    path.GetFolder(folder);
    // Only the direct parent counts, in exact case: for "P/Raw Images/a" the result is "P", while
    // "P/Raw Images/b/a" is refused. On false projectFolder is left as it was.
    if (folder.IsEmpty() || !IsNamed(folder, name, true))
        return false;
    folder.GetFolder(projectFolder);
    return true;
}

/// The answers of the innermost ProjectFolderCheckScope; null without one.
std::map<std::string, bool>*& FolderAnswers()
{
    // One pointer per thread, so a scope affects only the thread that opened it. It is returned by
    // reference for the scope to set.
    thread_local std::map<std::string, bool>* answers = nullptr;
    return answers;
}

bool HoldsRawImages(const NFilePath& folder)
{
    const NFilePath rawImages(folder, NStr("Raw Images"));
    std::map<std::string, bool>* answers = FolderAnswers();
    if (answers == nullptr)
        return rawImages.IsFolder();
    const std::string key(folder.GetString().GetText(), std::size_t(folder.GetString().GetLength()));
    const auto known = answers->find(key);
    if (known != answers->end())
        return known->second;
    // A negative answer is remembered too: a folder created while the scope lives is not noticed
    // until the scope ends.
    const bool holds = rawImages.IsFolder();
    answers->emplace(key, holds);
    return holds;
}
} // namespace

NProjectBase::NProjectBase()
{
    m_timeStamp.SetNow();
}

NProjectBase::~NProjectBase() = default;

NProject::NProject(const NBaseString& name, const NBaseString& comment)
    : m_matchSetNames(128), m_classNames(128), m_container(*this)
{
    GlobalID identifier;
    identifier.Generate();
    // The registry entry and the project's own description carry one identifier.
    ProjectDescription::SetGlobalID(identifier);
    GetProjectID().Bind(identifier, NFilePath(), ProjectID::kKind);
    GetFileIDManager().SetObject(GetProjectID(), this);
    // Name and comment are set after this call, because it clears the description.
    InitNew();
    if (!name.IsEmpty())
        SetName(name);
    if (!comment.IsEmpty())
        SetComment(comment);
    SetCurrentVersion(kVersion);
}

NProject::~NProject()
{
    m_imports.reset();
    m_converter.reset();
    // The match sets go while the project is still whole, since their nodes point back to it.
    m_container.DeleteAll();
    // The registry must not keep a pointer to a destroyed project; entry 0 means there is no
    // registration to undo.
    if (GetProjectID().GetEntry() != 0)
        GetFileIDManager().ClearObject(GetProjectID());
}

void NProject::Clear()
{
    ProjectDescription::Clear();
    m_container.DeleteAll();
}

void NProject::SetPath(const NFilePath& path)
{
    ProjectDescription::SetPath(path);
    // The identity is bound again under its present identifier, so that the registry learns the
    // new path.
    const GlobalID identifier = GetProjectID().GetIdentifier();
    GetProjectID().Bind(identifier, path, ProjectID::kKind);
}

void NProject::SetGlobalID(const GlobalID& identifier)
{
    ProjectDescription::SetGlobalID(identifier);
    const NFilePath path = GetProjectID().GetPath();
    GetProjectID().Bind(identifier, path, ProjectID::kKind);
    // The project is entered again as the object of its identity, now bound under the new
    // identifier.
    GetFileIDManager().SetObject(GetProjectID(), this);
}

void NProject::InitNew()
{
    Clear();
    GetUserInfo().Reset();
    NTime now;
    now.SetNow();
    SetTimeStamp(now);
    // Clear leaves the import manager in place, so its presence can still decide the version.
    SetCurrentVersion(m_imports != nullptr ? kVersionWithImport : kVersion);
}

bool NProject::IsModified() const
{
    return m_modified || m_container.IsModified() ||
           (m_imports != nullptr && m_imports->IsModified());
}

void NProject::SetPathConverter(const FilePathConvert* converter)
{
    // The project keeps its own clone, and the caller's converter stays the caller's. Null removes
    // the present one.
    m_converter = converter != nullptr ? converter->Clone() : nullptr;
}

void NProject::GetProjectFolder(NFolder& out) const
{
    const NFilePath& path = GetFileIdentity().GetPath();
    NFilePath folder;
    // Without a file path the folder is made from the project's name alone, so the folders derived
    // from it also work before the project has been given a path.
    if (path.IsEmpty())
        folder = NFilePath(NFilePath::Empty(), GetName());
    else
        path.GetFolder(folder);
    static_cast<NFilePath&>(out) = folder;
}

void NProject::GetRawImagesFolder(NFolder& out) const
{
    NFolder folder;
    GetProjectFolder(folder);
    out = NFolder(folder, NStr("Raw Images"));
}

void NProject::GetMatchSetFolder(NFolder& out) const
{
    NFolder folder;
    GetProjectFolder(folder);
    out = NFolder(folder, NStr("MatchSet"));
}

void NProject::GetImportFolder(NFolder& out) const
{
    NFolder folder;
    GetProjectFolder(folder);
    out = NFolder(folder, NStr("Import"));
}

void NProject::SetPathInFolder(const NFilePath& folder)
{
    NFilePath path;
    // The file is named after the project's name at this moment; a later change of name does not
    // alter the path.
    MakeProjectFilePath(folder, GetName(), path);
    SetPath(path);
}

bool NProject::CreateFolders(bool withImport)
{
    NFolder folder;
    // The first failure ends the work, and folders already created stay.
    GetRawImagesFolder(folder);
    if (!folder.Create())
        return false;
    GetMatchSetFolder(folder);
    if (!folder.Create())
        return false;
    if (!withImport)
        return true;
    GetImportFolder(folder);
    return folder.Create();
}

void MakeProjectFilePath(const NFilePath& folder, const NBaseString& name, NFilePath& out)
{
    out = NFilePath(folder, name);
    out.AddExtension(NFileType::GetInfo(kProjectFileType).extension);
}

bool FindProjectFolderOfImage(const NFilePath& path, NFilePath& folder)
{
    return FolderNamed(path, "Raw Images", folder);
}

bool FindProjectFolderOfMatchSetFile(const NFilePath& path, NFilePath& folder, NString* name)
{
    if (!FolderNamed(path, "MatchSet", folder))
        return false;
    if (name != nullptr)
        folder.GetNameOf(*name);
    return true;
}

ProjectFolderCheckScope::ProjectFolderCheckScope() : m_outer(FolderAnswers())
{
    // The scope's own map takes over and the outer one waits in m_outer. Scopes must therefore end
    // in reverse order, on the thread that opened them.
    FolderAnswers() = &m_answers;
}

ProjectFolderCheckScope::~ProjectFolderCheckScope()
{
    FolderAnswers() = m_outer;
}

bool FindProjectFolderAbove(const NFilePath& path, NFilePath& folder, NString* name)
{
    NFilePath current;
    path.GetFolder(current);
    while (!current.IsEmpty())
    {
        NFilePath parent;
        current.GetFolder(parent);
        // Climbs through any depth: from "P/MatchSet/A/x" it passes A and stops at "MatchSet",
        // giving "P". A folder of that name whose parent has no "Raw Images" is passed over.
        // Unlike the direct lookups above, case is ignored here.
        if (IsNamed(current, "MatchSet", false) && !parent.IsEmpty() && HoldsRawImages(parent))
        {
            folder = parent;
            if (name != nullptr)
                parent.GetNameOf(*name);
            return true;
        }
        // A folder that is its own parent is the top; without this check the loop would not end
        // there.
        if (parent.IsEqual(current))
            break;
        current = parent;
    }
    return false;
}

bool IsSameProject(const NFilePath& imagePath, const NFilePath& matchSetPath)
{
    NFilePath imageProject;
    NFilePath matchSetProject;
    // The image must lie directly in "Raw Images", while the match-set path may be at any depth
    // below "MatchSet". If either lookup fails, the answer is false.
    return FindProjectFolderOfImage(imagePath, imageProject) &&
           FindProjectFolderAbove(matchSetPath, matchSetProject, nullptr) &&
           imageProject.IsEqual(matchSetProject);
}
