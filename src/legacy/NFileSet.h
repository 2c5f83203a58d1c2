#pragma once

#include "base/NRuntimeInfo.h"
#include "base/NTime.h"
#include "project/NFileData.h"

#include <memory>
#include <vector>

class XMLNode;

/// The files of an old set: entries made after a prototype entry, with the time of the last
/// change.
class NFileSet
{
public:
    using RuntimeClass = TRuntimeClass<NFileSet>;
    static const NRuntimeInfo s_runtimeInfo;
    virtual int RuntimeDistance(const NRuntimeInfo& info) const
    {
        return RuntimeClass::Distance(this, info);
    }
    virtual void* RuntimeCast(const NRuntimeInfo& info) { return RuntimeClass::Cast(this, info); }
    virtual const NRuntimeInfo& GetRuntimeInfo() const { return s_runtimeInfo; }

    explicit NFileSet(std::unique_ptr<NFileData> prototype);
    NFileSet(const NFileSet&) = delete;
    NFileSet& operator=(const NFileSet&) = delete;
    virtual ~NFileSet();

    /// Every entry deleted; the time becomes now.
    virtual void Clear();
    /// An empty set with the same kind of prototype.
    [[nodiscard]] virtual std::unique_ptr<NFileSet> NewEmpty() const;
    /// The "File" children of element; an entry that does not read is skipped. Always true.
    virtual bool Read(const XMLNode& element);

    [[nodiscard]] int GetCount() const { return int(m_entries.size()); }
    [[nodiscard]] NFileData& GetAt(int index) const { return *m_entries[std::size_t(index)]; }
    [[nodiscard]] const NTime& GetTime() const { return m_time; }

protected:
    /// A new entry of the prototype's kind read from element; null when it does not read.
    [[nodiscard]] std::unique_ptr<NFileData> ReadEntry(const XMLNode& element) const;
    /// Appends entry; the time becomes now.
    NFileData& Append(std::unique_ptr<NFileData> entry);

private:
    std::unique_ptr<NFileData> m_prototype;
    NTime m_time;
    std::vector<std::unique_ptr<NFileData>> m_entries;
};

/// The MS-Runs of an old set, one of them the reference.
class NGelFileSet : public NFileSet
{
public:
    using RuntimeClass = TRuntimeClass<NGelFileSet, NFileSet>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    explicit NGelFileSet(std::unique_ptr<NFileData> prototype);

    void Clear() override;
    [[nodiscard]] std::unique_ptr<NFileSet> NewEmpty() const override;
    /// "File" children (one that does not read fails the read) and "Ref Gel" (appended, and the
    /// reference; ignored when it does not read), in document order.
    bool Read(const XMLNode& element) override;

    /// Null when there is none; one of the entries.
    [[nodiscard]] NFileData* GetReference() const { return m_reference; }

private:
    NFileData* m_reference = nullptr; // not owned
};
