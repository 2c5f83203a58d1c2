#pragma once

#include "base/NFilePath.h"
#include "base/NRuntimeInfo.h"
#include "msrun/GlobalID.h"

#include <memory>

class NOutputXML;
class XMLNode;

/// A reference to a file by its path, written as the element "Path".
class NFileData
{
public:
    using RuntimeClass = TRuntimeClass<NFileData>;
    static const NRuntimeInfo s_runtimeInfo;
    virtual int RuntimeDistance(const NRuntimeInfo& info) const
    {
        return RuntimeClass::Distance(this, info);
    }
    virtual void* RuntimeCast(const NRuntimeInfo& info) { return RuntimeClass::Cast(this, info); }
    virtual const NRuntimeInfo& GetRuntimeInfo() const { return s_runtimeInfo; }

    NFileData() = default;
    NFileData(const NFileData&) = default;
    NFileData& operator=(const NFileData&) = default;
    virtual ~NFileData();

    /// A new empty entry of the same class.
    [[nodiscard]] virtual std::unique_ptr<NFileData> NewInstance() const;
    [[nodiscard]] virtual std::unique_ptr<NFileData> Clone() const;
    virtual void Clear();
    virtual void Assign(const NFileData& other);
    [[nodiscard]] virtual bool HasIdentifier() const { return false; }
    /// The shared nil identifier for an entry without one.
    [[nodiscard]] virtual const GlobalID& GetIdentifier() const;
    /// match: 1. True when the paths are equal.
    [[nodiscard]] virtual bool IsSame(const NFileData& other, bool strict, int* match) const;
    /// Appends "Path" under the writer's current element.
    virtual void Write(NOutputXML& writer) const;
    /// Reads the child "Path" of element; false when it is missing or empty.
    virtual bool Read(const XMLNode& element);

    [[nodiscard]] const NFilePath& GetPath() const { return m_path; }
    void SetPath(const NFilePath& path) { m_path = path; }

protected:
    NFilePath m_path;
};

/// A reference to a file by its path and universal identifier ("Path" and "Id").
class NFileIdData : public NFileData
{
public:
    using RuntimeClass = TRuntimeClass<NFileIdData, NFileData>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    /// An empty path and a newly generated identifier.
    NFileIdData();
    NFileIdData(const NFilePath& path, const GlobalID& identifier);

    /// An empty path and a newly generated identifier.
    [[nodiscard]] std::unique_ptr<NFileData> NewInstance() const override;
    [[nodiscard]] std::unique_ptr<NFileData> Clone() const override;
    void Clear() override;
    /// other must be an NFileIdData.
    void Assign(const NFileData& other) override;
    [[nodiscard]] bool HasIdentifier() const override { return true; }
    [[nodiscard]] const GlobalID& GetIdentifier() const override { return m_identifier; }
    /// Strict: true when path and identifier are equal (match 1). Otherwise match is 1, 2 when
    /// the identifiers are equal, 3 when the paths are equal as well; false only when neither
    /// is.
    [[nodiscard]] bool IsSame(const NFileData& other, bool strict, int* match) const override;
    void Write(NOutputXML& writer) const override;
    bool Read(const XMLNode& element) override;

    void SetIdentifier(const GlobalID& identifier) { m_identifier = identifier; }

private:
    GlobalID m_identifier;
};
