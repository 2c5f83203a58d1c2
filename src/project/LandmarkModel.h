#pragma once

/// The landmarks of a match-set tree as the tree sees them: the matching library's manager,
/// held by the root's data while it lives.
class LandmarkModel
{
public:
    virtual ~LandmarkModel() = default;
    /// The columns and rows follow the tree's current leaves.
    virtual void SyncWithMatchSet() = 0;
    /// The pending update, now; true.
    virtual bool UpdateAll(bool withProgress) = 0;
    /// The root's data goes: the model no longer has a node.
    virtual void ForgetNode() = 0;
};
