#pragma once

#include "base/NDynamicArray.h"
#include "base/NFilePath.h"
#include "base/NString.h"
#include "msrun/GelID.h"
#include "project/NClass.h"
#include "sheets/Sheet.h"

#include <vector>

class Gel;
class GelPane;
class NPopulationLeaf;

/// The one way MS-Runs are opened into panes of a sheet: queue them by file, by identity, as
/// match-set leaves or as class members, then LoadAll once. User-interface thread only.
class LoadPaneManager
{
public:
    /// One queued MS-Run. No leaf: a file entry; a leaf and a class member: a class entry; a
    /// leaf alone: a leaf entry.
    struct LoadParam
    {
        explicit LoadParam(const NFilePath& file) : path(file) {}
        /// A copy of the leaf's data-file identity.
        explicit LoadParam(NPopulationLeaf* owner);
        /// A copy of the data-file identity of the member's leaf.
        explicit LoadParam(NClass::ClassGel* member);

        NFilePath path;                         // empty unless made from a path
        GelID id;                               // unbound for a path entry
        NPopulationLeaf* leaf = nullptr;        // not owned
        NClass::ClassGel* classGel = nullptr;   // not owned; only with leaf
        NString stackName;                      // empty: any stack (path entries)
        NString paneTitle;                      // empty: the MS-Run's own name
    };

    /// A named group of files (the image pool's groups).
    struct FileGroup
    {
        NString name;
        std::vector<NFilePath> paths;
    };

    LoadPaneManager() = default;
    LoadPaneManager(const LoadPaneManager&) = delete;
    LoadPaneManager& operator=(const LoadPaneManager&) = delete;
    virtual ~LoadPaneManager();

    void AddFile(const NFilePath& path, const NBaseString& stackName, const NBaseString& paneTitle);
    void AddGelID(const GelID& id, const NBaseString& stackName, const NBaseString& paneTitle);
    void AddLeaf(NPopulationLeaf* leaf);
    void AddClassGel(NClass::ClassGel* member);
    /// Each path of each group, in order, as a file entry of the group's stack.
    void AddFileGroups(const std::vector<FileGroup>& groups);

    /// Loads the queue into sheet. True when the load completed (also after Esc, when allowed);
    /// false for an empty queue, a failed entry, or when nothing at all could be shown. Panes
    /// made before a failing entry stay in the sheet.
    bool LoadAll(Sheet& sheet, bool allowEscape, bool redraw);
    /// What LoadAll runs over the MS-Runs it loaded: the check of their annotation categories'
    /// constraints, installed by the shell (none: nothing). Answers the one it replaces.
    using ConstraintsCheck = void (*)(const std::vector<Gel*>& gels, bool show);
    static ConstraintsCheck InstallConstraintsCheck(ConstraintsCheck check);
    /// Deletes the queued entries, the last first, and empties the pane list.
    void Clear();

    /// The panes of the last successful load, reused or made, in processing order.
    [[nodiscard]] const NDynamicArray<GelPane*>& GetPanes() const { return m_panes; }
    [[nodiscard]] int GetQueuedCount() const { return m_queue.GetCount(); }

private:
    void Queue(LoadParam* entry, const NBaseString& stackName, const NBaseString& paneTitle);
    bool LoadFileEntry(Sheet& sheet, LoadParam& entry, NDynamicArray<GelPane*>& made);
    bool LoadClassEntry(Sheet& sheet, LoadParam& entry, NDynamicArray<GelPane*>& made);
    bool LoadLeafEntry(Sheet& sheet, LoadParam& entry, NDynamicArray<GelPane*>& made,
                       bool& allOpened);
    /// The pane joins both lists; its title is set when the entry has one.
    void TakeNewPane(GelPane& pane, const LoadParam& entry, NDynamicArray<GelPane*>& made);

    NDynamicArray<LoadParam*> m_queue; // owned
    NDynamicArray<GelPane*> m_panes;   // the sheet's
};
