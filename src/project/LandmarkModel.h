#pragma once

class Gel;
class NCmd;
class NPopulation;
class NPopulationLeaf;
class QRect;
class XMLNode;

/// The landmarks of a match-set tree as the tree sees them: the matching library's manager,
/// held by the root's data while it lives.
class LandmarkModel
{
public:
    /// How loaders take one reference of a root's model (made on first use) and give it back.
    using Taker = LandmarkModel* (*)(NPopulation* root);
    using Releaser = void (*)(LandmarkModel* model);
    /// How the landmarks of MS-Runs moved from one match-set tree to another follow them.
    using Mover = void (*)(NPopulation* oldRoot, NPopulation* moved, NPopulation* destination);

    virtual ~LandmarkModel() = default;
    /// The columns and rows follow the tree's current leaves.
    virtual void SyncWithMatchSet() = 0;
    /// The pending update, now; true.
    virtual bool UpdateAll(bool withProgress) = 0;
    /// The root's data goes: the model no longer has a node.
    virtual void ForgetNode() = 0;
    /// Replaces the rows by the "Landmarks" stored under root (the match set's element; an
    /// empty node: none); true.
    virtual bool Read(const XMLNode& root) = 0;
    /// Appends the "Landmarks" element under root; true.
    virtual bool Write(XMLNode& root) = 0;
    /// The column of gel follows a crop to region (inclusive).
    virtual void CropGel(const Gel& gel, const QRect& region) = 0;
    /// The column of copy takes the placed anchors of source's column (both leaves of this
    /// tree); copy's column is made first when the model does not have it yet.
    virtual void CopyAnchors(NPopulationLeaf& source, NPopulationLeaf& copy) = 0;
    /// The columns' file entries take the paths of the tree's leaves of the same files.
    virtual void RelinkFilePaths() = 0;
    /// Records the current rows on the match set's undo list before command changes them;
    /// false when there is no match set to hold the record.
    virtual bool PushUndo(NCmd* command) = 0;

    /// Installed by the matching library at start-up; without them loaders hold no model.
    static void InstallHolders(Taker take, Releaser release)
    {
        s_take = take;
        s_release = release;
    }
    static void InstallMover(Mover mover) { s_mover = mover; }
    /// Carries the landmarks of moved's MS-Runs from oldRoot's tree to destination's.
    static void MoveLandmarks(NPopulation* oldRoot, NPopulation* moved, NPopulation* destination)
    {
        if (s_mover != nullptr)
            s_mover(oldRoot, moved, destination);
    }
    /// One more reference of root's model; null when no taker is installed.
    static LandmarkModel* Take(NPopulation* root)
    {
        return s_take != nullptr ? s_take(root) : nullptr;
    }
    /// One reference of model less.
    static void Release(LandmarkModel* model)
    {
        if (s_release != nullptr && model != nullptr)
            s_release(model);
    }

private:
    static inline Taker s_take = nullptr;
    static inline Releaser s_release = nullptr;
    static inline Mover s_mover = nullptr;
};
