#pragma once

#include "base/NFilePath.h"
#include "base/NTime.h"
#include "legacy/MemoryIDManager.h"
#include "legacy/NGelData.h"
#include "legacy/TFolder.h"
#include "msrun/GelID.h"
#include "project/PopulationFileID.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FilePathConvert;
class NInputXML;
class Project_V2;

namespace deprecated
{

class NRawGelsManager;

/// An old match set: its entries over the project's raw MS-Runs, its master entry, its
/// sub-match-sets, its folder and file.
class NPop : public TFolderRef<NPop>
{
public:
    /// A match-set entry: its own file, the MS-Run data it stands for and its memory identity.
    class PopGel
    {
    public:
        /// Over a raw MS-Run of the project (not owned), with the given memory identifier.
        PopGel(NPop& owner, NGelData& data, const GlobalID& memoryId);
        /// Over its own data object, with a new memory identifier.
        PopGel(NPop& owner, std::unique_ptr<NGelData> data);
        PopGel(const PopGel&) = delete;
        PopGel& operator=(const PopGel&) = delete;
        /// The element's object cleared.
        ~PopGel();

        [[nodiscard]] NPop& GetOwner() const { return *m_owner; }
        [[nodiscard]] NGelData& GetData() const { return *m_data; }
        [[nodiscard]] GelID& GetGelID() { return m_gelID; }
        [[nodiscard]] const GelID& GetGelID() const { return m_gelID; }
        [[nodiscard]] const GelPopulationID& GetMemoryID() const { return m_memoryID; }
        /// The own file bound to identifier and path, with the data's kind.
        void BindOwnFile(const GlobalID& identifier, const NFilePath& path);
        /// Own file and MS-Run data through the mapper (in memory; nothing is written).
        void Relocate(const FilePathConvert& mapper);

    private:
        NPop* m_owner; // not owned
        GelID m_gelID;
        NGelData* m_data; // m_ownedData, or a raw MS-Run of the project
        std::unique_ptr<NGelData> m_ownedData;
        GelPopulationID m_memoryID;
    };

    /// A new memory identity; the name joins the project's list when named.
    explicit NPop(Project_V2* project);
    /// The element's object cleared; the name leaves the project's list.
    ~NPop() override;

    /// The project's list follows the name.
    void SetName(const NBaseString& name) override;

    /// Reads the match-set root from the reader's current "Match Set" element of a project of
    /// format version: its identity and folder, then its file (base\id\id.txt) in the layout of
    /// the version (above 15: version 16). False when the file does not open with the root
    /// "Match Set".
    bool ReadRoot(NInputXML& reader, NRawGelsManager& raw, const FilePathConvert* mapper,
                  int version);
    /// The master and every entry of this match set and those below, depth first, through the
    /// mapper, in memory.
    void RelocateMatchSets(const FilePathConvert& mapper);
    /// The first entry of this match set or those below (depth first) whose memory identity
    /// holds identifier; null when none.
    [[nodiscard]] PopGel* FindGelByMemoryID(const GlobalID& identifier) const;

    [[nodiscard]] Project_V2* GetProject() const { return m_project; }
    [[nodiscard]] const PopulationID& GetMemoryID() const { return m_memoryID; }
    [[nodiscard]] const NTime& GetCreationDate() const { return m_creationDate; }
    [[nodiscard]] const NFilePath& GetBaseFolder() const { return m_baseFolder; }
    [[nodiscard]] const NFilePath& GetFolder() const { return m_folder; }
    [[nodiscard]] const NFilePath& GetFile() const { return m_file; }
    [[nodiscard]] const PopulationFileID& GetFileID() const { return m_fileID; }
    [[nodiscard]] bool IsDige() const { return m_dige; }
    [[nodiscard]] NGelContainerRef<PopGel>& GetGels() { return m_gels; }
    [[nodiscard]] const NGelContainerRef<PopGel>& GetGels() const { return m_gels; }
    /// Null when the file has no "Reference".
    [[nodiscard]] PopGel* GetMaster() const { return m_master.get(); }

private:
    /// Folder and file from the base folder and the identifier's text.
    void SetFolders(const NFilePath& base, const NBaseString& idText);
    /// The content of the match-set file whose root is the reader's current element; files
    /// lists the files being read above this one.
    bool ReadContent(NInputXML& reader, NRawGelsManager& raw, const FilePathConvert* mapper,
                     int version, std::vector<std::string>& files);
    bool ReadMaster(NInputXML& reader, int version);
    bool ReadGels(NInputXML& reader, NRawGelsManager& raw, int version);
    bool ReadSubMatchSets(NInputXML& reader, NRawGelsManager& raw, const FilePathConvert* mapper,
                          int version, std::vector<std::string>& files);

    Project_V2* m_project; // not owned; may be null
    PopulationID m_memoryID;
    NTime m_creationDate;
    NFilePath m_baseFolder;
    NFilePath m_folder;
    NFilePath m_file;
    PopulationFileID m_fileID;
    bool m_dige = false;
    NGelContainerRef<PopGel> m_gels;
    std::unique_ptr<PopGel> m_master;
};

/// The base folder of a match set stored at base\idText\idText.txt, through the mapper when
/// there is one: the folder two levels above the mapped file.
[[nodiscard]] NFilePath MapMatchSetBase(const NFilePath& base, const NBaseString& idText,
                                        const FilePathConvert* mapper);

} // namespace deprecated
