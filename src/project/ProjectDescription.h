#pragma once

#include "base/NFilePath.h"
#include "base/NString.h"
#include "command/NParameterList.h"
#include "project/NFileData.h"

#include <cstdint>

class GlobalID;
class NInputXML;
class NOutputXML;

/// A name (kept without outer blanks, unless it is blank only) and a comment.
class NameAndComment
{
public:
    NameAndComment() = default;
    NameAndComment(const NameAndComment&) = default;
    NameAndComment& operator=(const NameAndComment&) = default;
    virtual ~NameAndComment();

    virtual void SetName(const NBaseString& name);
    void SetComment(const NBaseString& comment) { m_comment = comment; }
    virtual void Clear();
    [[nodiscard]] const NString& GetName() const { return m_name; }
    [[nodiscard]] const NString& GetComment() const { return m_comment; }

private:
    NString m_name;
    NString m_comment;
};

/// Who created a document and when: now and the logged-on user for a new one.
class NUserInfo
{
public:
    NUserInfo();
    NUserInfo(const NUserInfo&) = default;
    NUserInfo& operator=(const NUserInfo&) = default;
    virtual ~NUserInfo();

    /// An empty text stores the current date and time ("dd/mm/yyyy hh:mm:ss").
    void SetCreationDate(const NBaseString& text);
    void SetCreator(const NBaseString& creator) { m_creator = creator; }
    /// Creation date now, creator the logged-on user.
    void Reset();
    void Assign(const NUserInfo& other);
    [[nodiscard]] const NString& GetCreationDate() const { return m_creationDate; }
    [[nodiscard]] const NString& GetCreator() const { return m_creator; }

private:
    NString m_creationDate;
    NString m_creator;
};

/// The list "User": "Creator" and "Creation Date".
class NUserInfoParam : public NParameterList::Def
{
public:
    NUserInfoParam();
};

/// The list "Properties": "Name", "Id" and the optional "Comment".
class PropertyParam : public NParameterList::Def
{
public:
    PropertyParam();
};

[[nodiscard]] NUserInfoParam& GetUserInfoParam();
[[nodiscard]] PropertyParam& GetPropertyParam();

/// The description block at the top of every project and workspace file: name and comment,
/// creator, the document's own file identity, format version, the application that wrote it and
/// a type code (2 written here, 0 for none).
class ProjectDescription : public NameAndComment
{
public:
    /// The version of a file without "Version", and of a description never saved.
    static constexpr std::int32_t kDefaultVersion = 10;

    /// Named "Unnamed", a new identifier, an empty path, stamped with version 10.
    ProjectDescription();
    ~ProjectDescription() override;

    /// Resets the user info; empties name, comment and application texts; type 0. Keeps the
    /// version, the file identity and the stored path.
    void Clear() override;
    virtual void SetPath(const NFilePath& path);
    virtual void SetGlobalID(const GlobalID& identifier);

    /// The program's name and version, type 2 and the given format version.
    void SetCurrentVersion(std::int32_t version);
    /// Copies everything but the file identity, which is copied only when asked.
    void Assign(const ProjectDescription& other, bool withIdentity);

    /// Reads the block under the reader's current element (names compared ignoring case); false
    /// when the "User" or "Properties" list does not read, or, after the "Read error" box, for a
    /// type other than 0 and 2.
    bool Read(NInputXML& reader);
    /// Writes the block under the writer's current element; always true.
    bool Write(NOutputXML& writer) const;

    [[nodiscard]] const NUserInfo& GetUserInfo() const { return m_userInfo; }
    [[nodiscard]] NUserInfo& GetUserInfo() { return m_userInfo; }
    [[nodiscard]] const NFileIdData& GetFileIdentity() const { return m_file; }
    [[nodiscard]] std::int32_t GetVersion() const { return m_version; }
    void SetVersion(std::int32_t version) { m_version = version; }
    [[nodiscard]] const NFilePath& GetStoredPath() const { return m_storedPath; }
    [[nodiscard]] const NString& GetApplicationName() const { return m_applicationName; }
    void SetApplicationName(const NBaseString& name) { m_applicationName = name; }
    [[nodiscard]] const NString& GetApplicationVersion() const { return m_applicationVersion; }
    [[nodiscard]] std::int32_t GetType() const { return m_type; }

private:
    NUserInfo m_userInfo;
    NFileIdData m_file;
    std::int32_t m_version = kDefaultVersion;
    NFilePath m_storedPath;
    NString m_applicationName;
    NString m_applicationVersion;
    std::int32_t m_type = 0;
};

/// Reads the "User" list (named "User Information" up to version 14) into info; a version-10
/// file may hold its two values exchanged. False, info unchanged, when the list does not read.
bool ReadUserInfo(NInputXML& reader, NUserInfo& info, std::int32_t version);
void WriteUserInfo(const NUserInfo& info, NOutputXML& writer);

/// Name (item 0), identifier (item 1; a text that is no identifier gives nil) and comment
/// (item 2) of a "Properties" list.
void GetProperties(const NParameterList& list, NString& name, NString& comment,
                   GlobalID& identifier);

/// The format version of the XML file at path with the given root: 10, unless its "Version"
/// reads. False when the file cannot be opened or has another root; report tells why in a box.
bool ReadFileVersion(const NBaseString& rootName, const NFilePath& path, std::int32_t& version,
                     bool report = true);

/// A new element named elementName under the writer's current element, with the attribute
/// "Name" and a child "Comment"; the element stays current.
void WriteNameAndComment(NOutputXML& writer, const NameAndComment& object,
                         const NBaseString& elementName);
/// The attribute "Name" and the child "Comment" into the writer's current element.
void WriteNameAndComment(NOutputXML& writer, const NameAndComment& object);
/// The attribute "Name" of the current element and the text of its "Comment" child; true when
/// a comment was found.
bool ReadNameAndComment(NInputXML& reader, NameAndComment& object);
