#pragma once

class NPopulation;

/// The landmarks of a match-set tree as the tree sees them: the matching library's manager,
/// held by the root's data while it lives.
class LandmarkModel
{
public:
    /// How loaders take one reference of a root's model (made on first use) and give it back.
    using Taker = LandmarkModel* (*)(NPopulation* root);
    using Releaser = void (*)(LandmarkModel* model);

    virtual ~LandmarkModel() = default;
    /// The columns and rows follow the tree's current leaves.
    virtual void SyncWithMatchSet() = 0;
    /// The pending update, now; true.
    virtual bool UpdateAll(bool withProgress) = 0;
    /// The root's data goes: the model no longer has a node.
    virtual void ForgetNode() = 0;

    /// Installed by the matching library at start-up; without them loaders hold no model.
    static void InstallHolders(Taker take, Releaser release)
    {
        s_take = take;
        s_release = release;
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
};
