/*
 * Implements a light handle to a registered file: the handle stores an entry number, while path,
 * identifier and check result live in the shared FileIDManager table. Handles bound to one entry
 * therefore see the same path at once when any of them changes it. Bind and Register set the
 * entry; Locate checks it and caches the answer there.
 */
#include "msrun/FileID.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "msrun/FileIDManager.h"

namespace
{
const NTagName& IdTag()
{
    static const NTagName tag(NStr("Id"));
    return tag;
}

const NTagName& PathTag()
{
    static const NTagName tag(NStr("Path"));
    return tag;
}
} // namespace

FileID::FileID(std::int32_t searchMode, bool firstFlag) : m_searchMode(searchMode)
{
    m_flags[0] = firstFlag ? 1 : 0;
}

FileID::~FileID() = default;

std::unique_ptr<FileID> FileID::Copy() const
{
    // Clone supplies the right derived class; the assignment then copies just the fields of
    // FileID, so state added by a derived class is not carried over.
    std::unique_ptr<FileID> copy = Clone();
    *copy = *this;
    return copy;
}

void FileID::Bind(const GlobalID& identifier, const NFilePath& path, std::int32_t kind)
{
    FileIDManager& manager = GetFileIDManager();
    std::int32_t entry = 0;
    m_entry = 0;
    if (manager.FindByPath(path, entry))
    {
        m_entry = entry;
        (void)manager.CheckKind(*this);
    }
    // Reached with 0 when the path is unknown or empty, or when CheckKind has unbound the handle
    // because the kind differs. The added entry then has the highest number for that path, so
    // later lookups by path find it first.
    if (m_entry == 0)
        manager.AddEntry(identifier, path, kind, *this);
    manager.SetIdentifier(m_entry, identifier);
    if (!path.IsEmpty())
        SetPath(path);
}

bool FileID::Register(const NFilePath& path)
{
    return GetFileIDManager().RegisterFile(path, *this);
}

void FileID::SetPath(const NFilePath& path)
{
    GetFileIDManager().SetPath(m_entry, path);
}

const NFilePath& FileID::GetPath() const
{
    return GetFileIDManager().GetElem(m_entry).path;
}

const GlobalID& FileID::GetIdentifier() const
{
    return GetFileIDManager().GetElem(m_entry).identifier;
}

bool FileID::Locate(bool force)
{
    FileIDManager& manager = GetFileIDManager();
    const FileIDManager::Elem& elem = manager.GetElem(m_entry);
    NTime written;
    // The comparison is strict, so a file written at the very moment of its check is checked
    // again. A failed check is remembered too, as long as the file exists and stays unchanged.
    elem.path.GetLastWriteTime(written);
    // The time first: a file written since its check needs no look at whether it exists.
    if (!force && written < elem.checkTime && elem.path.Exists())
        return elem.located;
    const std::int32_t entry = m_entry;
    const bool located = manager.LocateMovedFile(*this, nullptr);
    manager.SetLocated(entry, located);
    return located;
}

void FileID::WriteIdentifier(NOutputXML& writer, const NFilePath& path,
                             const GlobalID& identifier)
{
    (void)WritePathElement(writer.GetNode(), path);
    (void)writer.GetNode().AddElementWithText(IdTag(), identifier.GetText());
}

bool FileID::ReadIdentifier(const XMLNode& element, NFilePath& path, GlobalID& identifier)
{
    XMLNode id;
    XMLNode pathElement;
    NString text;
    if (!GoToNodeIgnoringCase(element, IdTag(), &id, false) || !id.GetText(text))
        return false;
    if (!GoToNodeIgnoringCase(element, PathTag(), &pathElement, false) ||
        !pathElement.GetTextPath(path) || path.IsEmpty())
    {
        // Clears whatever a failed read may have left, so the caller never sees a partial path;
        // identifier is still untouched here.
        path = NFilePath();
        return false;
    }
    // A text that is no identifier gives the nil identifier.
    (void)identifier.FromString(text);
    return true;
}
