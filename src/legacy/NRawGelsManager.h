#pragma once

#include "legacy/NGelData.h"
#include "legacy/NGelFolder.h"
#include "project/ProjectDescription.h"

#include <memory>
#include <vector>

class NInputXML;
class ShowProgress;

namespace deprecated
{

/// A DIGE group of the old model: its MS-Runs.
class NDige
{
public:
    /// An MS-Run of a DIGE group, and the master data of a DIGE match set.
    class DigeGel : public NGelData
    {
    public:
        using RuntimeClass = TRuntimeClass<DigeGel, NGelData>;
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

        DigeGel() = default;
        [[nodiscard]] std::unique_ptr<NGelData> Copy() const override;

    private:
        explicit DigeGel(const DigeGel* other) : NGelData(other) {}
    };

    [[nodiscard]] int GetGelCount() const { return int(m_gels.size()); }
    [[nodiscard]] DigeGel& GetGel(int index) const { return *m_gels[std::size_t(index)]; }
    void AddGel(std::unique_ptr<DigeGel> gel) { m_gels.push_back(std::move(gel)); }

private:
    std::vector<std::unique_ptr<DigeGel>> m_gels;
};

/// The DIGE groups of an old project, named "DIGE MS-Runs"; no element of the file fills it.
class NDigeManager : public NameAndComment
{
public:
    NDigeManager();
    ~NDigeManager() override;

    [[nodiscard]] int GetDigeCount() const { return int(m_diges.size()); }
    [[nodiscard]] NDige& GetDige(int index) const { return *m_diges[std::size_t(index)]; }
    void AddDige(std::unique_ptr<NDige> dige) { m_diges.push_back(std::move(dige)); }
    void Clear() override;

private:
    std::vector<std::unique_ptr<NDige>> m_diges;
};

/// The raw MS-Runs of an old project: its DIGE groups and its folder tree named "MS-Runs".
class NRawGelsManager
{
public:
    NRawGelsManager();

    /// Reads the root folder from the required "Folder" child of the reader's current element,
    /// the cursor coming back; false when it is missing or of type 1 or 2.
    bool Read(NInputXML& reader, ShowProgress* progress);
    /// Both parts emptied; the names stay.
    void Clear();

    /// The MS-Run of the DIGE groups, else the first of the folder tree, whose registered
    /// identifier is identifier and, unless kind is -1, whose kind is kind; null when none or
    /// for the nil identifier.
    [[nodiscard]] NGelData* FindGel(const GlobalID& identifier, std::int32_t kind = -1) const;
    /// FindGel of the identity's identifier and kind.
    [[nodiscard]] NGelData* FindGel(const FileID& identity) const;

    [[nodiscard]] NDigeManager& GetDigeManager() { return m_dige; }
    [[nodiscard]] const NDigeManager& GetDigeManager() const { return m_dige; }
    [[nodiscard]] NGelFolder& GetRoot() { return m_root; }
    [[nodiscard]] const NGelFolder& GetRoot() const { return m_root; }

private:
    NDigeManager m_dige;
    NGelFolder m_root;
};

} // namespace deprecated
