/*
 * Keeps the process's table of known files and finds them again when they have moved. Each entry
 * pairs a path with an identifier and a kind, and two indexes lead from path or identifier to
 * entry numbers, which FileID handles store. RegisterFile, AddOrUpdate and
 * ResolveAmbiguousIdentifier bind a handle to an entry, while LocateMovedFile checks the file on
 * disk and, if needed, searches a folder and corrects the entry. Paths and identifiers of existing
 * entries must change through SetPath and SetIdentifier, or the indexes no longer match the table.
 */
#include "msrun/FileIDManager.h"

#include "base/MessageBox.h"
#include "base/NFolder.h"
#include "base/NString.h"
#include "base/QuestionKey.h"
#include "msrun/FileID.h"
#include "ui/QSetFolderDialog.h"

#include <algorithm>
#include <cassert>

namespace
{
// Acts as a wildcard when a kind is expected: CheckKind and VerifyFile then accept whatever they
// meet.
constexpr std::int32_t kNoKind = -1;

NString NameOf(const NFilePath& path)
{
    NString name;
    path.GetNameOf(name);
    return name;
}

/// What the moved-file search hands its candidate test.
struct SearchData
{
    // The pointers refer to locals and arguments of LocateMovedFile, so the data is valid only
    // during its FindFile call.
    const FileIDManager* manager;
    const FileID* identity;
    const GlobalID* identifier;
    NString name; // of the lost file
};

/// A candidate passes VerifyFile. One that stores no identifier would pass for any file, so it
/// is taken only under the lost file's own name.
int AcceptCandidate(const NFilePath& path, void* data)
{
    const SearchData& search = *static_cast<const SearchData*>(data);
    GlobalID stored;
    std::int32_t storedKind = kNoKind;
    if (!search.identity->ReadStoredIdentifier(path, stored, storedKind))
        return 0;
    int reason = FileIDManager::kNotTested;
    if (!search.manager->VerifyFile(*search.identity, *search.identifier, path,
                                    search.identity->GetKind(), reason))
        return 0;
    // VerifyFile lets a nil identifier pass, so without this test the first readable file of the
    // right kind would be taken for the lost one.
    if (stored.IsNil() && !NameOf(path).IsEqual(search.name))
        return 0;
    return 1;
}

// The list receives its own copy, so it does not depend on how long the caller's handle lives; a
// null list means the caller does not want the failures.
void NoteNotFound(const FileID& identity, std::vector<std::unique_ptr<FileID>>* notFound)
{
    if (notFound != nullptr)
        notFound->push_back(identity.Copy());
}

// Shared by both search questions, the one for an invalid file and the one for a missing file.
const QuestionKey& LocateQuestionKey()
{
    static const QuestionKey key;
    return key;
}

bool AskToSearch(const NBaseString& title, const NString& name, const NBaseString& detail)
{
    return AskQuestion(nullptr, LocateQuestionKey(), title,
                       NString(NStr("Do you want to search the file "), name, NStr("?")), detail,
                       NString(), true, NStr("Yes"), NStr("No"), false, false);
}
} // namespace

FileIDManager::FileIDManager()
{
    m_entries.reserve(128);
    // Entry 0 is a placeholder for "no file". It makes GetElem valid for an unbound handle and
    // lets 0 serve as "not found" in the lookups.
    m_entries.push_back(std::make_unique<Elem>());
}

FileIDManager::~FileIDManager() = default;

// The entry must be in range; the assertion checks it in debug builds only. Elements are allocated
// one by one, so the returned reference survives growth of the table, but it shows later changes
// to the entry.
const FileIDManager::Elem& FileIDManager::GetElem(std::int32_t entry) const
{
    assert(entry >= 0 && entry < GetCount());
    return *m_entries[std::size_t(entry)];
}

// The key is the raw bytes of the identifier, not readable text; building it from a range keeps
// zero bytes.
std::string FileIDManager::IdentifierKey(const GlobalID& identifier)
{
    const auto bytes = identifier.GetBytes();
    return std::string(bytes.begin(), bytes.end());
}

// Keeps the entry numbers under a key in ascending order, which Erase needs for its binary search
// and FindHighest for taking the last one. Adding 5 to {3, 7} gives {3, 5, 7}.
void FileIDManager::Insert(Index& index, const std::string& key, std::int32_t entry)
{
    std::vector<std::int32_t>& entries = index[key];
    entries.insert(std::upper_bound(entries.begin(), entries.end(), entry), entry);
}

void FileIDManager::Erase(Index& index, const std::string& key, std::int32_t entry)
{
    const auto found = index.find(key);
    if (found == index.end())
        return;
    std::vector<std::int32_t>& entries = found->second;
    const auto at = std::lower_bound(entries.begin(), entries.end(), entry);
    if (at != entries.end() && *at == entry)
        entries.erase(at);
    // A key without entries must go, because FindHighest reads the last element of whatever list
    // it finds.
    if (entries.empty())
        index.erase(found);
}

// Several entries may share a key; the one added last has the highest number and wins, so {3, 5,
// 7} gives 7.
bool FileIDManager::FindHighest(const Index& index, const std::string& key, std::int32_t& entry)
{
    const auto found = index.find(key);
    entry = found == index.end() ? 0 : found->second.back();
    return entry != 0;
}

bool FileIDManager::FindByIdentifier(const GlobalID& identifier, std::int32_t& entry) const
{
    entry = 0;
    // Nil identifiers are not indexed, as they would tie unrelated files together.
    if (identifier.IsNil())
        return false;
    return FindHighest(m_byIdentifier, IdentifierKey(identifier), entry);
}

bool FileIDManager::FindByPath(const NFilePath& path, std::int32_t& entry) const
{
    entry = 0;
    if (path.IsEmpty())
        return false;
    return FindHighest(m_byPath, path.GetString().GetText(), entry);
}

// On a mismatch this shows an error and unbinds the handle, so callers must not rely on its
// earlier entry after a false result.
bool FileIDManager::CheckKind(FileID& identity)
{
    const std::int32_t kind = identity.GetKind();
    const Elem& elem = GetElem(identity.GetEntry());
    if (kind == kNoKind || kind == elem.kind)
        return true;
    ShowMessage(nullptr, NMessageKind::Error, NStr("Data Corruption"),
                NString(NStr("The object '"), elem.identifier.GetText(), NStr("' in the file "),
                        NameOf(elem.path), NStr(" has a bad type !!!")),
                NString(), -1);
    identity.SetEntry(0);
    return false;
}

// Does not look for an existing entry, so path and identifier may already be in the table. The new
// entry then comes first in later lookups, having the highest number.
void FileIDManager::AddEntry(const GlobalID& identifier, const NFilePath& path, std::int32_t kind,
                             FileID& identity)
{
    auto elem = std::make_unique<Elem>();
    elem->path = path;
    elem->identifier = identifier;
    elem->kind = kind;
    // Taken before the append, the count is the index the new element will get.
    const std::int32_t entry = GetCount();
    m_entries.push_back(std::move(elem));
    if (!path.IsEmpty())
        Insert(m_byPath, path.GetString().GetText(), entry);
    if (!identifier.IsNil())
        Insert(m_byIdentifier, IdentifierKey(identifier), entry);
    identity.SetEntry(entry);
}

void FileIDManager::AddOrUpdate(const GlobalID& identifier, const NFilePath& path,
                                std::int32_t kind, FileID& identity)
{
    std::int32_t entry = 0;
    // A known path keeps its entry and only takes the new identifier. If its kind does not fit,
    // the entry stays as it was and the handle ends up unbound.
    if (!FindByPath(path, entry))
    {
        AddEntry(identifier, path, kind, identity);
        return;
    }
    identity.SetEntry(entry);
    if (CheckKind(identity))
        SetIdentifier(entry, identifier);
}

// Tests the file against the expected identifier and kind without touching the table or the
// handle. The identifier is compared first, so a file wrong in both respects reports
// kOtherIdentifier; on success reason stays kNotTested.
bool FileIDManager::VerifyFile(const FileID& identity, const GlobalID& identifier,
                               const NFilePath& path, std::int32_t kind, int& reason) const
{
    reason = kNotTested;
    GlobalID stored;
    std::int32_t storedKind = kNoKind;
    if (!identity.ReadStoredIdentifier(path, stored, storedKind))
    {
        reason = kUnreadable;
        return false;
    }
    // A file that stores no identifier passes here; callers that need more certainty must test for
    // that themselves, as AcceptCandidate does.
    if (!stored.IsNil() && stored != identifier)
    {
        reason = kOtherIdentifier;
        return false;
    }
    if (kind != kNoKind && kind != storedKind)
    {
        reason = kOtherKind;
        return false;
    }
    return true;
}

bool FileIDManager::RegisterFile(const NFilePath& path, FileID& identity)
{
    GlobalID stored;
    std::int32_t storedKind = kNoKind;
    if (path.IsEmpty() || !identity.ReadStoredIdentifier(path, stored, storedKind))
        return false;
    if (stored.IsNil())
    {
        // The new identifier reaches the file when its owner next saves it.
        stored.Generate();
        AddOrUpdate(stored, path, storedKind, identity);
        return true;
    }
    std::int32_t entry = 0;
    // Suppose entry 4 holds the original and a copy is registered from another path: the copy gets
    // entry 5 with the same identifier. Registering the original again finds 5 first, sees a
    // different path and comes back to 4 through AddOrUpdate.
    if (FindByIdentifier(stored, entry))
    {
        identity.SetEntry(entry);
        if (CheckKind(identity))
        {
            int reason = kNotTested;
            if (!VerifyFile(identity, stored, path, storedKind, reason))
                return false;
            // A copy gets an entry of its own that shares the identifier.
            if (!GetElem(entry).path.IsEqual(path))
                AddOrUpdate(stored, path, storedKind, identity);
            return true;
        }
    }
    AddOrUpdate(stored, path, storedKind, identity);
    return true;
}

bool FileIDManager::ResolveAmbiguousIdentifier(const GlobalID& identifier, const NFilePath& path,
                                               std::int32_t kind, FileID& identity)
{
    // A given identifier is taken as recorded elsewhere and is checked against the file at the
    // end; a nil one is replaced by what the file itself stores, or by a new one if it stores
    // none.
    GlobalID recorded = identifier;
    bool fromFile = false;
    if (recorded.IsNil())
    {
        std::int32_t storedKind = kNoKind;
        if (path.IsEmpty() || !identity.ReadStoredIdentifier(path, recorded, storedKind))
            return false;
        if (recorded.IsNil())
            recorded.Generate();
        fromFile = true;
    }
    std::int32_t entry = 0;
    if (FindByPath(path, entry))
    {
        identity.SetEntry(entry);
        if (!CheckKind(identity))
            return false;
        // A known path with another identifier is refused with a warning rather than overwritten,
        // unlike in AddOrUpdate.
        if (GetElem(entry).identifier != recorded)
        {
            static const QuestionKey key;
            ShowMessage(nullptr, NMessageKind::Warning, NStr("Ambiguous Identificator"),
                        NStr("File cannot be open"),
                        NString(NStr("The universal identificator of "), GetKindName(kind),
                                NStr(" file "), NameOf(path), NStr(" were modified.")),
                        key.GetNumber());
            return false;
        }
    }
    else
    {
        AddOrUpdate(recorded, path, kind, identity);
    }
    // The file has just been read in this case, so Locate would add nothing.
    if (fromFile)
        return true;
    return identity.Locate(false);
}

// Returns true when the file at the recorded path passes VerifyFile or a match is found in the
// searched folder. In the second case the entry's path is updated, and with it every handle bound
// to the entry. Each failure goes to notFound, if given.
bool FileIDManager::LocateMovedFile(FileID& identity,
                                    std::vector<std::unique_ptr<FileID>>* notFound)
{
    const std::int32_t entry = identity.GetEntry();
    // An identity bound to no file has nothing to look for.
    if (entry == 0)
    {
        NoteNotFound(identity, notFound);
        return false;
    }
    // Copies: the dialogs below may not keep references into the table.
    const NFilePath path = GetElem(entry).path;
    const GlobalID identifier = GetElem(entry).identifier;
    const std::int32_t kind = identity.GetKind();
    const NString name = NameOf(path);
    const NStr kindName = GetKindName(kind);

    if (path.Exists())
    {
        int reason = kNotTested;
        if (VerifyFile(identity, identifier, path, kind, reason))
            return true;
        NString detail;
        // The file may have vanished since the first test, so its existence is tested again before
        // the reason is put into words.
        if (!path.Exists())
            detail = NString(NStr("File "), name, NStr(" was not found."));
        else if (reason == kOtherIdentifier)
            detail = NString(NStr("File "), name, NStr(" has not the ID '"), identifier.GetText(),
                             NStr("'."));
        else if (reason == kOtherKind)
            detail = NString(NStr("File "), name, NStr(" is not a "), kindName, NStr(" file."));
        else
            detail = NString(NStr("File "), path.GetString(), NStr(" cannot be read."));
        // A file that exists but does not fit leads to a question in every search mode; for a
        // missing file only kAskFirst asks.
        if (!AskToSearch(NStr("Invalid file"), name, detail))
        {
            NoteNotFound(identity, notFound);
            return false;
        }
    }
    else if (identity.GetSearchMode() == FileID::kAskFirst)
    {
        NString detail(NStr("The "), kindName, NStr(" file "), name);
        detail.Append(NStr(" with the ID '"), identifier.GetText(), NStr("' was moved."));
        if (!AskToSearch(NStr("File not found"), name, detail))
        {
            NoteNotFound(identity, notFound);
            return false;
        }
    }

    NFilePath root;
    if (identity.GetSearchMode() == FileID::kSearchOwnFolder)
    {
        // This mode searches beside the recorded path without opening the folder dialog.
        path.GetFolder(root);
    }
    else
    {
        // The dialog opens at the folder chosen last, so several files moved together need little
        // browsing; the first time it opens at the file's old folder.
        NFilePath start = m_lastSearchFolder;
        if (start.IsEmpty())
            path.GetFolder(start);
        QSetFolderDialog dialog(NString(NStr("Search file "), name), NStr("Look in:"), start,
                                nullptr);
        if (!dialog.Run())
        {
            NoteNotFound(identity, notFound);
            return false;
        }
        root = dialog.GetFolder();
        // Remembered before the search, so the choice is kept even if nothing is found.
        m_lastSearchFolder = root;
    }

    NString extension;
    path.GetExtension(extension);
    SearchData search{this, &identity, &identifier, name};
    NFolder folder;
    // Assigns just the path part of the folder object.
    static_cast<NFilePath&>(folder) = root;
    NFilePath found;
    // The extension of the lost file narrows the search, and AcceptCandidate decides on the
    // candidates.
    if (!root.IsEmpty() && folder.FindFile(extension, &AcceptCandidate, &search, &found) &&
        !found.IsEmpty())
    {
        SetPath(entry, found);
        return true;
    }
    NoteNotFound(identity, notFound);
    ShowMessage(nullptr, NMessageKind::Information, NStr("Searching files"),
                NStr("One file was not found"),
                NString(NStr("The file '"), name, NStr("' was not found.")), -1);
    return false;
}

// The names go into messages to the user. Kinds 0 and 1 share one name, and an unlisted number
// such as 5 gives "Undefined".
NStr FileIDManager::GetKindName(std::int32_t kind)
{
    switch (kind)
    {
    case 0:
    case 1:
        return NStr("MS-Run");
    case 20:
        return NStr("report");
    case 21:
        return NStr("project");
    case 22:
        return NStr("MatchSet");
    case kNoKind:
        return NStr("Invalid");
    default:
        return NStr("Undefined");
    }
}

void FileIDManager::AreKnown(const std::vector<GlobalID>& identifiers,
                             std::vector<bool>& known) const
{
    // The result runs parallel to identifiers, one element for each, duplicates included; a nil
    // identifier counts as unknown.
    known.clear();
    for (const GlobalID& identifier : identifiers)
    {
        std::int32_t entry = 0;
        known.push_back(FindByIdentifier(identifier, entry));
    }
}

void FileIDManager::SetObject(const FileID& identity, void* object)
{
    // Entry 0 is left alone, otherwise all unbound handles would share one object. The table keeps
    // a plain pointer and does not delete the object, so ClearObject must be called before the
    // object goes away.
    if (identity.GetEntry() != 0)
        m_entries[std::size_t(identity.GetEntry())]->object = object;
}

void* FileIDManager::GetObject(const FileID& identity) const
{
    return GetElem(identity.GetEntry()).object;
}

void FileIDManager::ClearObject(const FileID& identity)
{
    SetObject(identity, nullptr);
}

void FileIDManager::SetPath(std::int32_t entry, const NFilePath& path)
{
    // Entry 0 stands for no file and keeps its empty path.
    if (entry <= 0 || entry >= GetCount())
        return;
    Elem& elem = *m_entries[std::size_t(entry)];
    // The old path is the key to remove, so this must happen before the path is overwritten;
    // otherwise a lookup of the old path would still lead here. Empty paths have no key.
    if (!elem.path.IsEmpty())
        Erase(m_byPath, elem.path.GetString().GetText(), entry);
    elem.path = path;
    if (!path.IsEmpty())
        Insert(m_byPath, path.GetString().GetText(), entry);
}

void FileIDManager::SetIdentifier(std::int32_t entry, const GlobalID& identifier)
{
    if (entry <= 0 || entry >= GetCount())
        return;
    Elem& elem = *m_entries[std::size_t(entry)];
    // Same order as in SetPath: the old identifier is needed to find its key and must leave the
    // index first.
    if (!elem.identifier.IsNil())
        Erase(m_byIdentifier, IdentifierKey(elem.identifier), entry);
    elem.identifier = identifier;
    if (!identifier.IsNil())
        Insert(m_byIdentifier, IdentifierKey(identifier), entry);
}

void FileIDManager::SetUnboundKind(std::int32_t kind)
{
    // CheckKind compares an unbound handle against this kind.
    m_entries[0]->kind = kind;
}

void FileIDManager::SetKind(std::int32_t entry, std::int32_t kind)
{
    // The kind is not part of any index, so it can be set directly.
    if (entry == 0)
        SetUnboundKind(kind);
    else if (entry > 0 && entry < GetCount())
        m_entries[std::size_t(entry)]->kind = kind;
}

void FileIDManager::SetLocated(std::int32_t entry, bool located)
{
    if (entry <= 0 || entry >= GetCount())
        return;
    Elem& elem = *m_entries[std::size_t(entry)];
    elem.located = located;
    // The time is set for failures too; FileID::Locate compares it with the file's write time to
    // decide whether the stored answer still holds.
    elem.checkTime.SetNow();
}

FileIDManager& GetFileIDManager()
{
    // Created on the first call, which C++ makes safe across threads; the methods above take no
    // lock of their own.
    static FileIDManager manager;
    return manager;
}
