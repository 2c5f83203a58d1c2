#pragma once

#include "legacy/MemoryIDManager.h"
#include "legacy/NPop.h"
#include "legacy/TFolder.h"

#include <memory>
#include <vector>

class NInputXML;
class Project_V2;

namespace deprecated
{

/// An old class: its entries (match-set entries named by memory identity) and sub-classes.
class NClass : public TFolder<NClass>
{
public:
    /// A class entry: the match-set entry it refers to.
    class ClassGel
    {
    public:
        ClassGel(NClass& owner, NPop::PopGel& gel) : m_class(&owner), m_gel(&gel) {}

        [[nodiscard]] NClass& GetClass() const { return *m_class; }
        [[nodiscard]] NPop::PopGel& GetGel() const { return *m_gel; }
        [[nodiscard]] const GelClassID& GetMemoryID() const { return m_memoryID; }
        /// The panes showing the entry: none while an old project is only read.
        [[nodiscard]] const std::vector<void*>& GetPanes() const { return m_panes; }

    private:
        NClass* m_class; // not owned
        NPop::PopGel* m_gel; // not owned; an entry of the project's old match sets
        GelClassID m_memoryID; // not registered
        std::vector<void*> m_panes;
    };

    /// The name joins the project's list when named.
    explicit NClass(Project_V2* project);
    /// The name leaves the project's list.
    ~NClass() override;

    void SetName(const NBaseString& name) override;
    /// Entries and sub-classes deleted.
    void ClearChildren() override;

    /// Reads the reader's current "Class" element: name, "Comment" (required, reported),
    /// sub-classes (one that does not read is left out) and "Gels" (expected), whose "Gel" "Id"
    /// texts name entries of matchSets by memory identity (an unknown one is skipped).
    bool Read(NInputXML& reader, const NPop& matchSets);

    [[nodiscard]] Project_V2* GetProject() const { return m_project; }
    [[nodiscard]] int GetGelCount() const { return int(m_gels.size()); }
    [[nodiscard]] ClassGel& GetGel(int index) const { return *m_gels[std::size_t(index)]; }

private:
    Project_V2* m_project; // not owned; may be null
    std::vector<std::unique_ptr<ClassGel>> m_gels;
};

/// Reads the class tree from the reader's current "Class" element into root, the entries
/// searched among the project's old match sets.
bool ReadClassRoot(NInputXML& reader, NClass& root, Project_V2& project);

} // namespace deprecated
