#pragma once

#include "base/NRuntimeInfo.h"
#include "base/NString.h"
#include "legacy/NFileSet.h"
#include "project/Tree.h"

#include <memory>

class FilePathConvert;
class NInputXML;
class NTagName;

/// A named set of files of an old project, with nested sets of the same kind.
class NSet : public Tree<NSet>
{
public:
    using RuntimeClass = TRuntimeClass<NSet>;
    static const NRuntimeInfo s_runtimeInfo;
    virtual int RuntimeDistance(const NRuntimeInfo& info) const
    {
        return RuntimeClass::Distance(this, info);
    }
    virtual void* RuntimeCast(const NRuntimeInfo& info) { return RuntimeClass::Cast(this, info); }
    virtual const NRuntimeInfo& GetRuntimeInfo() const { return s_runtimeInfo; }

    /// Set kinds.
    static constexpr int kGels = 1;
    static constexpr int kReports = 2;
    static constexpr int kDocuments = 4;

    /// A set of kind over fileSet.
    NSet(const NBaseString& name, int kind, std::unique_ptr<NFileSet> fileSet);
    /// A set of kind over a file set of file-identity entries.
    NSet(const NBaseString& name, int kind);
    ~NSet() override;

    virtual void ClearNameAndComment();
    virtual void SetName(const NBaseString& name) { m_name = name; }
    /// The file set emptied, every sub-set deleted.
    virtual void Clear();

    /// Reads the reader's current "Set" element: "Name" (required, silent), "Comment"
    /// (expected), the file set and the sub-sets, recursively; the modified flags cleared.
    bool Read(NInputXML& reader);
    /// Every entry of the tree whose identifier is not the placeholder takes the path the
    /// mapper gives for it.
    void Relocate(const FilePathConvert& mapper);

    [[nodiscard]] const NString& GetName() const { return m_name; }
    [[nodiscard]] const NString& GetComment() const { return m_comment; }
    [[nodiscard]] int GetKind() const { return m_kind; }
    [[nodiscard]] int GetLevel() const { return m_level; }
    [[nodiscard]] NFileSet& GetFileSet() const { return *m_fileSet; }

private:
    NString m_name;
    NString m_comment;
    std::unique_ptr<NFileSet> m_fileSet;
    int m_kind;
    int m_level = 0;
};

/// The MS-Run set of an old project, over an NGelFileSet.
class NGelSet : public NSet
{
public:
    using RuntimeClass = TRuntimeClass<NGelSet, NSet>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    explicit NGelSet(const NBaseString& name);
};

/// Enters the required element named by name, clears set and names it so, enters its required
/// "Set" and reads it; the cursor comes back. False on the first failure.
bool ReadSetElement(const NTagName& name, NInputXML& reader, NSet& set);
