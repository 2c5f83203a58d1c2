#pragma once

#include "command/NUndo.h"

#include <memory>

class LandmarkManager;
class LandmarkManagerSnapShot;
class NCmd;

/// The undo record of a landmark change: the manager's rows before it, exchanged with the
/// current ones when applied (the same record undoes and redoes). It holds a reference on its
/// manager, which therefore lives as long as the match set's undo list keeps the record.
class LandmarkManagerUndo : public NUndo
{
public:
    LandmarkManagerUndo(NCmd* command, LandmarkManager& manager);
    ~LandmarkManagerUndo() override;

    void Apply() override;
    /// The snapshot is taken when the record is made.
    void SaveState() override {}
    [[nodiscard]] const LandmarkManagerSnapShot& GetSnapShot() const { return *m_snapshot; }

private:
    LandmarkManager& m_manager;
    std::unique_ptr<LandmarkManagerSnapShot> m_snapshot;
};
