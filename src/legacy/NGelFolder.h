#pragma once

#include "legacy/NGelData.h"
#include "project/ProjectDescription.h"
#include "project/Tree.h"

#include <memory>
#include <vector>

class NInputXML;
class ShowProgress;

namespace deprecated
{

/// A folder of the old project's MS-Runs: its entries and sub-folders, at the level of its
/// parent.
class NGelFolder : public Tree<NGelFolder>, public NameAndComment
{
public:
    /// An MS-Run entry of a folder.
    class FolderGel : public NGelData
    {
    public:
        using RuntimeClass = TRuntimeClass<FolderGel, NGelData>;
        static const NRuntimeInfo s_runtimeInfo;
        int RuntimeDistance(const NRuntimeInfo& info) const override
        {
            return RuntimeClass::Distance(this, info);
        }
        void* RuntimeCast(const NRuntimeInfo& info) override
        {
            return RuntimeClass::Cast(this, info);
        }
        const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

        explicit FolderGel(const NGelData::GelDataInput& input) : NGelData(input) {}
    };

    NGelFolder() = default;
    ~NGelFolder() override;

    /// Reads the folder from the reader's current element, stepping progress (when not null)
    /// once per "Gel". False for a folder of type 2, and for one of type 1, whose first entry
    /// goes to the parent folder.
    bool Read(NInputXML& reader, ShowProgress* progress);

    [[nodiscard]] int GetGelCount() const { return int(m_gels.size()); }
    [[nodiscard]] FolderGel& GetGel(int index) const { return *m_gels[std::size_t(index)]; }
    void AddGel(std::unique_ptr<FolderGel> gel) { m_gels.push_back(std::move(gel)); }
    [[nodiscard]] int GetLevel() const { return m_level; }
    void SetLevel(int level) { m_level = level; }
    /// Every entry and sub-folder gone.
    void ClearContent();

    /// The first entry of this folder or its sub-folders (own entries first) whose registered
    /// identifier is identifier and, unless kind is -1, whose kind is kind.
    [[nodiscard]] NGelData* FindGel(const GlobalID& identifier, std::int32_t kind) const;

private:
    std::vector<std::unique_ptr<FolderGel>> m_gels;
    int m_level = 0;
};

} // namespace deprecated
