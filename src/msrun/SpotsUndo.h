#pragma once

#include "base/NDynamicArray.h"
#include "command/NUndo.h"
#include "msrun/SpotsSnapShot.h"

class BaseSpot;
class Gel;
class NCmd;

/// The undo record of a change to some peaks of an MS-Run: applying it puts the captured peaks
/// back and keeps the state it replaced, so one record undoes and redoes.
class SpotsUndo : public NUndo
{
public:
    explicit SpotsUndo(NCmd* command);

    [[nodiscard]] int GetItemCount() const override { return m_snapshot.GetCount(); }
    void Apply() override;
    void SaveState() override {}

    [[nodiscard]] SpotsSnapShot& GetSnapShot() { return m_snapshot; }

private:
    SpotsSnapShot m_snapshot;
};

/// Collects the peaks one command creates into one record, made and pushed on first use.
class SpotsUndoCreator
{
public:
    /// The record of created peaks; undoing it removes them, redoing brings them back.
    class Undo : public SpotsUndo
    {
    public:
        explicit Undo(NCmd* command) : SpotsUndo(command) {}
    };

    explicit SpotsUndoCreator(NCmd* command) : m_command(command) {}

    /// Call after spot was created: records it as absent (the first call pushes the record on
    /// the undo list of spot's MS-Run).
    void RecordCreation(BaseSpot& spot);
    /// The record, or null before the first creation.
    [[nodiscard]] Undo* GetRecord() const { return m_record; }

private:
    NCmd* m_command; // not owned
    Undo* m_record = nullptr; // owned by its undo list
};

/// Pushes on gel's undo list a record holding snapshots of spots.
void RecordSpotsUndo(Gel& gel, const NDynamicArray<BaseSpot*>& spots, NCmd* command);
/// RecordSpotsUndo for each MS-Run, the last first, with the peak list of the same index.
void RecordSpotsUndoForEach(const NDynamicArray<Gel*>& gels,
                            const NDynamicArray<const NDynamicArray<BaseSpot*>*>& spots,
                            NCmd* command);
