#pragma once

#include "command/NUndo.h"

#include <cstdint>
#include <memory>
#include <vector>

class BaseSpotOverlay;
class GelPane;
class NCmd;
class Sheet;
template <typename T>
class NDynamicArray;

/// How one peak overlay of a pane is shown.
struct SpotVisibilitySnapShot
{
    std::int32_t id = 0;
    bool visible = false;
    bool peakLabel = false;  // the overlay's label 1
    bool groupLabel = false; // the overlay's label 0, the match identifier
    bool selected = false;

    [[nodiscard]] static SpotVisibilitySnapShot Of(const BaseSpotOverlay& overlay);
    /// Changes only the states that differ; the selection only when asked.
    void Apply(BaseSpotOverlay& overlay, bool withSelection) const;
};

/// The display state of some peak overlays of a pane.
class SpotsVisibilitySnapShot
{
public:
    SpotsVisibilitySnapShot() { m_items.reserve(1024); }

    /// Replaces the held states by those of the pane's overlays (the selected ones only when
    /// asked).
    void Capture(GelPane& pane, bool selectedOnly);
    void Add(const BaseSpotOverlay& overlay);
    /// Clears the pane's selection, then puts the held states back (last first), keeping in
    /// their place the states they replace; overlays gone are dropped. With setLayer, the pane's
    /// peak layer is first shown or hidden as the first held overlay was.
    void Restore(GelPane& pane, bool withSelection, bool setLayer = false);

    [[nodiscard]] int GetCount() const { return int(m_items.size()); }
    [[nodiscard]] const SpotVisibilitySnapShot& Get(int index) const
    {
        return m_items[std::size_t(index)];
    }

private:
    std::vector<SpotVisibilitySnapShot> m_items;
};

/// The undo record of the display state of the selected peak overlays of its pane; applying it
/// leaves no peak of the pane selected.
class SpotsVisibilityUndo : public NUndo
{
public:
    explicit SpotsVisibilityUndo(NCmd* command);

    [[nodiscard]] int GetItemCount() const override { return m_snapshot.GetCount(); }
    /// Captures the pane's selected overlays.
    void SaveState() override;
    void Apply() override;

    [[nodiscard]] SpotsVisibilitySnapShot& GetSnapShot() { return m_snapshot; }
    /// The creation function for RecordUndo.
    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);

private:
    SpotsVisibilitySnapShot m_snapshot;
};

/// The same for every peak overlay of the pane; applying it also shows or hides the pane's
/// peak layer as the first held overlay was, and makes that the default of the user preferences.
class AllSpotsVisibilityUndo : public SpotsVisibilityUndo
{
public:
    explicit AllSpotsVisibilityUndo(NCmd* command) : SpotsVisibilityUndo(command) {}

    void SaveState() override;
    void Apply() override;

    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);
};

/// Collects the overlays one command changes in a pane into one record, made on first use.
class SpotsVisibilityUndoCreator
{
public:
    /// The record filled one overlay at a time.
    class Undo : public SpotsVisibilityUndo
    {
    public:
        explicit Undo(NCmd* command) : SpotsVisibilityUndo(command) {}
        void SaveState() override {}
    };

    SpotsVisibilityUndoCreator(NCmd* command, GelPane& pane) : m_command(command), m_pane(pane) {}

    /// Call before changing the overlay: the first call pushes the record on the pane's list.
    void Record(const BaseSpotOverlay& overlay);

private:
    NCmd* m_command;          // not owned
    GelPane& m_pane;          // not owned
    Undo* m_record = nullptr; // owned by the pane's undo list
};

/// For each pane (last first) with a selected peak overlay, a SpotsVisibilityUndo.
void RecordSelectedSpotsVisibilityUndos(const NDynamicArray<GelPane*>& panes, NCmd* command);
