/*
 * Holds the descriptive block of a project file (version, user, name, identifier, comment, path
 * and writing application) and moves it to and from XML. Read takes the version first, because it
 * decides under which element ReadUserInfo looks for the user; the texts then pass through
 * parameter lists built from two shared definitions. Write puts the elements out directly through
 * the writer. Element names come from one shared set of tags, and reading ignores their case.
 */
#include "project/ProjectDescription.h"

#include "base/MessageBox.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/NTime.h"
#include "base/Vocabulary.h"
#include "base/XMLNode.h"
#include "msrun/GlobalID.h"
#include "platform/SystemServices.h"
#include "ui/QApplication.h"

#include <memory>

namespace
{
// These positions must match the order in which the constructors of NUserInfoParam and
// PropertyParam add their items.
constexpr int kCreatorItem = 0;
constexpr int kCreationDateItem = 1;
constexpr int kNameItem = 0;
constexpr int kIdItem = 1;
constexpr int kCommentItem = 2;
/// Files up to this version name the user list "User Information".
constexpr std::int32_t kLastVersionWithUserInformation = 14;
// Read accepts this type and 0, and refuses any other.
constexpr std::int32_t kWrittenType = 2;

/// The element and attribute names of the block.
struct Tags
{
    NTagName version{NStr("Version")};
    NTagName user{NStr("User")};
    NTagName userInformation{NStr("User Information")};
    NTagName creator{NStr("Creator")};
    NTagName creationDate{NStr("Creation Date")};
    NTagName properties{NStr("Properties")};
    NTagName id{NStr("Id")};
    NTagName path{NStr("Path")};
    NTagName applicationName{NStr("Application Name")};
    NTagName applicationVersion{NStr("Application Version")};
    NTagName type{NStr("Type")};
    NTagName name{NStr("Name")};
    NTagName comment{NStr("Comment")};
};

const Tags& Tag()
{
    // Built on the first call, so it does not depend on the order in which static objects of other
    // files are set up.
    static const Tags tags;
    return tags;
}

/// True when text has something besides blanks.
bool HasNonBlank(const NBaseString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] != ' ' && text[i] != '\t')
            return true;
    return false;
}

/// The items of a list of texts, found under the reader's element by the list's name and the
/// items' names ignoring case. A missing required element is told by the XML layer.
bool ReadTextList(const NInputXML& reader, const NParameterList::Def& def,
                  const NTagName& listName, NParameterList& list)
{
    // list must have been made from def, since item i of one is stored at position i of the other.
    XMLNode element;
    if (!GoToNodeIgnoringCase(reader.GetNode(), listName, &element, true))
        return false;
    for (int i = 0; i < def.GetItemCount(); ++i)
    {
        const NParameter::Def& item = def.GetItem(i);
        XMLNode child;
        if (!GoToNodeIgnoringCase(element, item.GetName(), &child, !item.IsOptional()))
        {
            // A missing optional item keeps the value the new list gave it, so a file without
            // "Comment" reads with an empty one.
            if (item.IsOptional())
                continue;
            return false;
        }
        NString text;
        if (!child.GetText(text))
            return false;
        list.GetAt(i)->SetString(text);
    }
    return true;
}

/// The logged-on user as the application holds it; empty without one.
NString LoggedOnUser()
{
    const QApplication* application = QApplication::Get();
    return application != nullptr ? application->GetUserName() : NString();
}
} // namespace

NameAndComment::~NameAndComment() = default;

void NameAndComment::SetName(const NBaseString& name)
{
    m_name = name;
    // A name of blanks only is kept untrimmed, as CheckName does too.
    if (HasNonBlank(m_name))
    {
        m_name.Trim(true);
        m_name.Trim(false);
    }
}

void NameAndComment::Clear()
{
    m_name.Clear();
    m_comment.Clear();
}

NUserInfo::NUserInfo()
{
    Reset();
}

NUserInfo::~NUserInfo() = default;

void NUserInfo::SetCreationDate(const NBaseString& text)
{
    if (!text.IsEmpty())
    {
        m_creationDate = text;
        return;
    }
    // Empty text means now, so a user information always carries some creation date.
    NTime().Format(m_creationDate, true, NStr(" "));
}

void NUserInfo::Reset()
{
    SetCreationDate(NStr(""));
    m_creator = LoggedOnUser();
}

void NUserInfo::Assign(const NUserInfo& other)
{
    m_creator = other.m_creator;
    SetCreationDate(other.m_creationDate);
}

// ReadUserInfo fetches these items by position; a new item belongs at the end.
NUserInfoParam::NUserInfoParam()
{
    SetName(NStr("User"));
    AddString(NStr("Creator"), NStr(""), true);
    AddString(NStr("Creation Date"), NStr(""), true);
}

PropertyParam::PropertyParam()
{
    SetName(NStr("Properties"));
    AddString(NStr("Name"), NStr(""), true);
    AddString(NStr("Id"), NStr(""), true);
    // The only optional item: a file without "Name" or "Id" fails to read, one without "Comment"
    // does not.
    AddString(NStr("Comment"), NStr(""), true)->SetOptional(true);
}

NUserInfoParam& GetUserInfoParam()
{
    // One definition serves all readers. It is handed out for change, so a change to it would show
    // in every list made later.
    static NUserInfoParam definition;
    return definition;
}

PropertyParam& GetPropertyParam()
{
    static PropertyParam definition;
    return definition;
}

ProjectDescription::ProjectDescription()
{
    SetName(NStr("Unnamed"));
    SetCurrentVersion(kDefaultVersion);
}

ProjectDescription::~ProjectDescription() = default;

// Version, file path, identifier and stored path stay as they are; only the descriptive texts, the
// user information and the type start anew.
void ProjectDescription::Clear()
{
    NameAndComment::Clear();
    m_userInfo.Reset();
    m_applicationName.Clear();
    m_applicationVersion.Clear();
    m_type = 0;
}

void ProjectDescription::SetPath(const NFilePath& path)
{
    m_file.SetPath(path);
}

void ProjectDescription::SetGlobalID(const GlobalID& identifier)
{
    m_file.SetIdentifier(identifier);
}

// Stamps the description as written by the running program: application name, application version
// and type are set along with the file version.
void ProjectDescription::SetCurrentVersion(std::int32_t version)
{
    m_applicationName = GetProductNameForFiles();
    m_type = kWrittenType;
    GetProgramVersion(m_applicationVersion);
    m_version = version;
}

void ProjectDescription::Assign(const ProjectDescription& other, bool withIdentity)
{
    SetName(other.GetName());
    SetComment(other.GetComment());
    m_userInfo.Assign(other.m_userInfo);
    m_version = other.m_version;
    m_applicationName = other.m_applicationName;
    m_applicationVersion = other.m_applicationVersion;
    m_type = other.m_type;
    m_storedPath = other.m_storedPath;
    // Without the identity this object keeps its own path and identifier, so a copy does not pose
    // as the same file. The stored path is copied either way.
    if (withIdentity)
        m_file.Assign(other.m_file);
}

bool ProjectDescription::Write(NOutputXML& writer) const
{
    writer.WriteInt(Tag().version, m_version);
    // The user always goes under "User", which ReadUserInfo expects only for versions above 14.
    // m_version must therefore be above 14 for the block to be read back.
    WriteUserInfo(m_userInfo, writer);
    writer.BeginNode(Tag().properties);
    writer.WriteText(Tag().name, GetName());
    writer.WriteText(Tag().id, m_file.GetIdentifier().GetText());
    writer.WriteText(Tag().comment, GetComment());
    (void)WritePathElement(writer.GetNode(), m_file.GetPath());
    writer.EndNode();
    // Name and version of the running program are written, not the members, which may still hold
    // what an older file said. The type does come from the member.
    writer.WriteText(Tag().applicationName, GetProductNameForFiles());
    NString version;
    GetProgramVersion(version);
    writer.WriteText(Tag().applicationVersion, version);
    writer.WriteInt(Tag().type, m_type);
    return true;
}

bool ProjectDescription::Read(NInputXML& reader)
{
    const bool ignoredCase = reader.IsIgnoringCase();
    reader.IgnoreCase(true);
    // The destructor gives the reader its former case setting back on every return, including the
    // failing ones.
    struct Restore
    {
        NInputXML& reader;
        bool ignore;
        ~Restore() { reader.IgnoreCase(ignore); }
    } restore{reader, ignoredCase};

    // Set before looking, so that a file without a version number counts as the default version
    // and not as whatever this object held before.
    m_version = kDefaultVersion;
    if (GoToNodeIgnoringCase(reader.GetNode(), Tag().version, nullptr, false))
        (void)reader.ReadInt(Tag().version, m_version, false);
    if (!ReadUserInfo(reader, m_userInfo, m_version))
        return false;
    const std::unique_ptr<NParameterList> properties = GetPropertyParam().NewList();
    if (!ReadTextList(reader, GetPropertyParam(), Tag().properties, *properties))
        return false;
    NString name;
    NString comment;
    GlobalID identifier;
    GetProperties(*properties, name, comment, identifier);
    SetName(name);
    SetComment(comment);
    SetGlobalID(identifier);
    // Entering must be paired with LeaveNode, because the application elements below are looked up
    // beside "Properties", not in it. Without a usable path m_storedPath keeps its old value.
    if (reader.EnterNode(Tag().properties, false))
    {
        XMLNode path;
        NFilePath stored;
        if (GoToNodeIgnoringCase(reader.GetNode(), Tag().path, &path, false) &&
            path.GetTextPath(stored) && !stored.IsEmpty())
            m_storedPath = stored;
        reader.LeaveNode();
    }
    // A block without an application name is accepted as type 0; the name and version members then
    // keep what they held.
    if (!GoToNodeIgnoringCase(reader.GetNode(), Tag().applicationName, nullptr, false))
    {
        m_type = 0;
        return true;
    }
    if (!reader.ReadText(Tag().applicationName, m_applicationName, false) ||
        !reader.ReadText(Tag().applicationVersion, m_applicationVersion, false) ||
        !reader.ReadInt(Tag().type, m_type, false))
        return false;
    // By now the other members already hold the file's values, so after a refusal the object is
    // changed and should not be used as if the read had not happened.
    if (m_type == 0 || m_type == kWrittenType)
        return true;
    ShowMessage(nullptr, NMessageKind::Error, NStr("Read error"), NStr("Not possible to open file"),
                NString(NStr("File cannot be open with '"), GetProductNameForFiles(), NStr("'.")),
                -1);
    return false;
}

bool ReadUserInfo(NInputXML& reader, NUserInfo& info, std::int32_t version)
{
    NUserInfoParam& definition = GetUserInfoParam();
    // Version 14 looks for "User Information", version 15 for "User".
    const NTagName& listName =
        version <= kLastVersionWithUserInformation ? Tag().userInformation : Tag().user;
    const std::unique_ptr<NParameterList> list = definition.NewList();
    if (!ReadTextList(reader, definition, listName, *list))
        return false;
    const NString creator = list->GetAt(kCreatorItem)->GetString();
    const NString date = list->GetAt(kCreationDateItem)->GetString();
    // Only the text under "Creation Date" is tested. If it holds "lab", it does not parse as a
    // time, so "lab" becomes the creator and the text under "Creator" the date.
    NTime parsed;
    // Version-10 files may hold the two values in the other order.
    if (version == ProjectDescription::kDefaultVersion && !parsed.Parse(date))
    {
        info.SetCreationDate(creator);
        info.SetCreator(date);
        return true;
    }
    // An empty date in the file turns into the current time here.
    info.SetCreationDate(date);
    info.SetCreator(creator);
    return true;
}

void WriteUserInfo(const NUserInfo& info, NOutputXML& writer)
{
    writer.BeginNode(Tag().user);
    writer.WriteText(Tag().creator, info.GetCreator());
    writer.WriteText(Tag().creationDate, info.GetCreationDate());
    writer.EndNode();
}

void GetProperties(const NParameterList& list, NString& name, NString& comment,
                   GlobalID& identifier)
{
    // The cast is there for GetAt; the items are only read, so the caller's list stays unchanged.
    auto& items = const_cast<NParameterList&>(list);
    name = items.GetAt(kNameItem)->GetString();
    // A text that is no identifier gives the nil identifier.
    (void)identifier.FromString(items.GetAt(kIdItem)->GetString());
    comment = items.GetAt(kCommentItem)->GetString();
}

bool ReadFileVersion(const NBaseString& rootName, const NFilePath& path, std::int32_t& version,
                     bool report)
{
    // The caller gets the default version even when the file cannot be opened, so the answer must
    // be checked before version is used.
    version = ProjectDescription::kDefaultVersion;
    NInputXML reader;
    reader.IgnoreCase(true);
    // Only a failed opening gives false. A file with the right root but no readable version number
    // still gives true.
    if (!reader.Open(path, NTagName(rootName), report, false))
        return false;
    (void)reader.ReadInt(Tag().version, version, report);
    return true;
}

void WriteNameAndComment(NOutputXML& writer, const NameAndComment& object,
                         const NBaseString& elementName)
{
    // The element is left open: the caller must end it, and may add more content first.
    writer.BeginNode(NTagName(elementName));
    WriteNameAndComment(writer, object);
}

void WriteNameAndComment(NOutputXML& writer, const NameAndComment& object)
{
    (void)writer.GetNode().SetAttribute(Tag().name, object.GetName());
    // The comment becomes a child element, while the name is an attribute of the current element;
    // ReadNameAndComment relies on the same split.
    writer.WriteText(Tag().comment, object.GetComment());
}

bool ReadNameAndComment(NInputXML& reader, NameAndComment& object)
{
    // Without the attribute the name becomes empty and reading goes on, but a comment that cannot
    // be read makes the whole call fail, with the name already replaced.
    NString name;
    (void)reader.GetNode().GetAttributeIgnoringCase(Tag().name, name);
    object.SetName(name);
    NString comment;
    if (!reader.ReadText(Tag().comment, comment, false))
        return false;
    object.SetComment(comment);
    return true;
}
