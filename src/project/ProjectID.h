#pragma once

#include "base/NFile.h"
#include "base/XMLNode.h"
#include "msrun/FileID.h"

#include <memory>
#include <string>

class NInputXML;

/// The identity of a project file (kind 21): its identifier is the "Id" of the file's
/// "Properties" list. A moved project file is searched only after the user agreed.
class ProjectID : public FileID
{
public:
    static constexpr std::int32_t kKind = 21;

    ProjectID();

    [[nodiscard]] std::unique_ptr<FileID> Clone() const override;
    [[nodiscard]] std::int32_t GetKind() const override { return kKind; }
    bool ReadStoredIdentifier(const NFilePath& path, GlobalID& identifier,
                              std::int32_t& kind) const override;
};

/// The head of a project file (what precedes its match-set list) parsed once: handed from the
/// reader of its identity to the project that opens the file next. It is good only while the
/// file on disk is the one that was parsed.
class ParsedProjectFile
{
public:
    /// Parses the head of path (root "Project", names ignoring case); null when it does not read.
    static std::unique_ptr<ParsedProjectFile> ReadHead(const NFilePath& path, bool report);
    /// The head last read by ProjectID::ReadStoredIdentifier, when it is path's and the file is
    /// unchanged since; it is handed out once.
    static std::unique_ptr<ParsedProjectFile> TakeLast(const NFilePath& path);
    static void KeepLast(std::unique_ptr<ParsedProjectFile> file);

    ~ParsedProjectFile();
    /// The file at path is still the one parsed (same file, size and time of writing).
    [[nodiscard]] bool IsCurrent(const NFilePath& path) const;
    /// The reader with its cursor back on the root.
    NInputXML& Rewind();

private:
    ParsedProjectFile();

    std::unique_ptr<NInputXML> m_reader;
    XMLNode m_root;
    std::string m_path;
    NFile::Stamp m_stamp;
};
