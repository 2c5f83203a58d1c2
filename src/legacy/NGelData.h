#pragma once

#include "base/NFilePath.h"
#include "base/NRuntimeInfo.h"
#include "base/NString.h"
#include "legacy/MemoryIDManager.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"

#include <cstdint>
#include <memory>

class FilePathConvert;
class XMLNode;

namespace deprecated
{

/// A project MS-Run of the old model: its file identity and its memory identity (kind 3).
class NGelData
{
public:
    using RuntimeClass = TRuntimeClass<NGelData>;
    static const NRuntimeInfo s_runtimeInfo;
    virtual int RuntimeDistance(const NRuntimeInfo& info) const
    {
        return RuntimeClass::Distance(this, info);
    }
    virtual void* RuntimeCast(const NRuntimeInfo& info) { return RuntimeClass::Cast(this, info); }
    virtual const NRuntimeInfo& GetRuntimeInfo() const { return s_runtimeInfo; }

    /// The fields of a folder's "Gel" element.
    struct GelDataInput
    {
        GlobalID identifier;
        NFilePath path;
        std::int32_t kind = -1; // -1: no "Type"
        NString memoryId;
        NString staining;
        NString name;
        std::int32_t version = -1; // -1: no "Version"

        /// "Staining", "Id", "Path", "MemoryId", "Name", "Type" and, with "Type", "Version"
        /// from gel; false when "Id" or "Path" does not read.
        bool Read(const XMLNode& gel);
    };

    /// A new memory identity; no file.
    NGelData();
    /// A new memory identity, over identity's file.
    explicit NGelData(const GelID& identity);
    /// Registered as Assign(input) says.
    explicit NGelData(const GelDataInput& input);
    NGelData(const NGelData&) = delete;
    NGelData& operator=(const NGelData&) = delete;
    /// The element's identifier becomes nil.
    virtual ~NGelData();

    /// A new object of the same class with the same file identity and a memory identity of the
    /// same kind and index.
    [[nodiscard]] virtual std::unique_ptr<NGelData> Copy() const;

    /// The file identity bound to the input's identifier, path and kind; the memory identity to
    /// the input's identifier (its "Id"); a version of 0 or more kept.
    void Assign(const GelDataInput& input);
    /// The file identity bound to identifier, path and kind.
    void BindFile(const GlobalID& identifier, const NFilePath& path, std::int32_t kind);

    [[nodiscard]] const GelID& GetGelID() const { return m_gelID; }
    [[nodiscard]] const MemoryID& GetMemoryID() const { return *m_memoryID; }
    [[nodiscard]] const NFilePath& GetPath() const { return m_gelID.GetPath(); }
    [[nodiscard]] const GlobalID& GetIdentifier() const { return m_gelID.GetIdentifier(); }
    /// The "Version" of the folder entry, -1 when none was read.
    [[nodiscard]] std::int32_t GetVersion() const { return m_version; }
    /// The path a path mapper gave for the registered one (the registry keeps the path read);
    /// empty when none did.
    [[nodiscard]] const NFilePath& GetMappedPath() const { return m_mappedPath; }
    void SetMappedPath(const NFilePath& path) { m_mappedPath = path; }
    /// The mapped path when there is one, else the registered path.
    [[nodiscard]] const NFilePath& GetCurrentPath() const;
    /// The mapper's answer for the registered path kept as the mapped path.
    void Relocate(const FilePathConvert& mapper);

protected:
    /// For Copy: the identity of other, no new element.
    explicit NGelData(const NGelData* other);

private:
    GelID m_gelID;
    std::unique_ptr<MemoryID> m_memoryID;
    std::int32_t m_version = -1;
    NFilePath m_mappedPath;
};

} // namespace deprecated
