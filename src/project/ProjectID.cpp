/*
 * Reads the identifier stored in a project file and keeps the parsed head so that the next opening
 * needs no second parse. ReadStoredIdentifier parses through ReadHead and on success leaves the
 * result in a single static slot with KeepLast; TakeLast empties that slot and hands the head on
 * if path and file stamp still match. The slot holds one head, so a later successful read replaces
 * an earlier one.
 */
#include "project/ProjectID.h"

#include "base/NInputXML.h"
#include "base/NTagName.h"
#include "base/XMLLibrary.h"
#include "msrun/GlobalID.h"
#include "project/ProjectDescription.h"

namespace
{
std::unique_ptr<ParsedProjectFile>& LastParsed()
{
    // The library outlives the tree kept here until exit.
    XMLLibrary::Use();
    static std::unique_ptr<ParsedProjectFile> last;
    return last;
}

std::string TextOf(const NFilePath& path)
{
    const NString& text = path.GetString();
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}
} // namespace

ProjectID::ProjectID() : FileID(kAskFirst, true) {}

std::unique_ptr<FileID> ProjectID::Clone() const
{
    return std::make_unique<ProjectID>();
}

bool ProjectID::ReadStoredIdentifier(const NFilePath& path, GlobalID& identifier,
                                     std::int32_t& kind) const
{
    kind = -1;
    std::unique_ptr<ParsedProjectFile> file = ParsedProjectFile::ReadHead(path, false);
    if (file == nullptr)
        return false;
    NInputXML& reader = file->Rewind();
    XMLNode properties;
    XMLNode id;
    NString text;
    if (!GoToNodeIgnoringCase(reader.GetNode(), GetPropertyParam().GetName(), &properties,
                              false) ||
        !GoToNodeIgnoringCase(properties, NTagName(NStr("Id")), &id, false) || !id.GetText(text))
        return false;
    // A text that is no identifier gives the nil identifier.
    (void)identifier.FromString(text);
    kind = kKind;
    // The project that opens the file next takes it instead of parsing it again.
    ParsedProjectFile::KeepLast(std::move(file));
    return true;
}

ParsedProjectFile::ParsedProjectFile() : m_reader(std::make_unique<NInputXML>()) {}

ParsedProjectFile::~ParsedProjectFile() = default;

std::unique_ptr<ParsedProjectFile> ParsedProjectFile::ReadHead(const NFilePath& path, bool report)
{
    std::unique_ptr<ParsedProjectFile> file(new ParsedProjectFile());
    file->m_path = TextOf(path);
    // The stamp is taken before parsing and again after it. If the two differ, m_stamp stays unset
    // and IsCurrent rejects the head, though the caller of ReadHead can still read from it.
    const NFile::Stamp before = NFile::Stamp::Of(path);
    file->m_reader->IgnoreCase(true);
    if (!file->m_reader->OpenHead(path, NTagName(NStr("Project")), NTagName(NStr("Match Set")),
                                  report))
        return nullptr;
    file->m_root = file->m_reader->GetNode();
    // A file written while it was read is not the one parsed.
    if (before == NFile::Stamp::Of(path))
        file->m_stamp = before;
    return file;
}

std::unique_ptr<ParsedProjectFile> ParsedProjectFile::TakeLast(const NFilePath& path)
{
    // The slot is emptied even when the head does not fit path, so a stale head is dropped at the
    // first request.
    std::unique_ptr<ParsedProjectFile> last = std::move(LastParsed());
    if (last != nullptr && last->IsCurrent(path))
        return last;
    return nullptr;
}

void ParsedProjectFile::KeepLast(std::unique_ptr<ParsedProjectFile> file)
{
    LastParsed() = std::move(file);
}

bool ParsedProjectFile::IsCurrent(const NFilePath& path) const
{
    // The path is compared as text, so another spelling of the same file counts as not current.
    return m_stamp.IsValid() && TextOf(path) == m_path && NFile::Stamp::Of(path) == m_stamp;
}

NInputXML& ParsedProjectFile::Rewind()
{
    m_reader->SetNode(m_root);
    return *m_reader;
}
