#pragma once

#include "project/ViewManager.h"

#include <cstdint>
#include <vector>

class GlobalID;
class NBaseString;
class NFilePath;
class NPopulation;
class NPopulationLeaf;
class NProject;

/// The root match sets of a project, in their display order; owned.
class NPopulationContainer
{
public:
    explicit NPopulationContainer(NProject& project) : m_project(project) {}
    NPopulationContainer(const NPopulationContainer&) = delete;
    NPopulationContainer& operator=(const NPopulationContainer&) = delete;
    /// Destroys every root match set.
    virtual ~NPopulationContainer();

    [[nodiscard]] NProject& GetProject() const { return m_project; }
    [[nodiscard]] ViewManager& GetView() { return m_view; }
    [[nodiscard]] int GetCount() const { return int(m_roots.size()); }
    [[nodiscard]] NPopulation* GetAt(int index) const { return m_roots[std::size_t(index)]; }
    [[nodiscard]] int IndexOf(const NPopulation* root) const;

    /// Takes ownership of root, appended last.
    void Append(NPopulation* root);
    /// Destroys every root match set.
    void DeleteAll();
    /// The first root whose name, or a node of whose tree, has name (ignoring case).
    [[nodiscard]] NPopulation* FindByName(const NBaseString& name) const;
    /// Takes a root out; when asked, destroys it and deletes its folder (only when that lies in
    /// the project's "MatchSet" folder). Marks the project modified; false for no root here.
    bool Remove(NPopulation* root, bool destroy);
    /// A new root match set (kind 0 a match set, 2 a DIGE node) with new root data, appended
    /// and then put at position (-1 first, kLast last, otherwise before the root at that
    /// index). With writeFiles its folder and match-set file are written. The project is
    /// modified.
    NPopulation* CreateMatchSet(const NBaseString& name, std::uint32_t kind, bool writeFiles,
                                const NBaseString& comment, bool series, int position);
    /// Puts match set at position (-1 first, kLast last, otherwise before the root that held
    /// that index before the move). A sub match set of this project becomes a root: its folder
    /// and files move into the "MatchSet" folder (false, nothing changed, when they cannot),
    /// it gets new root data, its leaves follow their files, and both trees' files are written.
    /// The project is modified; false for a match set of another project.
    bool Move(NPopulation* matchSet, int position);
    /// Move to the place after other (first when other is no root here).
    bool MoveAfter(NPopulation* matchSet, NPopulation* other);
    /// Any root match set modified.
    [[nodiscard]] bool IsModified() const;
    /// Every leaf whose MS-Run image file is path.
    void FindLeavesWithFile(const NFilePath& path, std::vector<NPopulationLeaf*>& out) const;
    /// Every root followed by its sub match sets.
    void GetAllMatchSets(std::vector<NPopulation*>& out) const;
    /// The first leaf whose MS-Run (its data-file identity) has identifier.
    [[nodiscard]] NPopulationLeaf* FindLeafByIdentifier(const GlobalID& identifier) const;

private:
    /// Puts a root at position, taken after it is taken out.
    void Reorder(NPopulation* root, int position);

    NProject& m_project;
    ViewManager m_view;
    std::vector<NPopulation*> m_roots; // owned
};
