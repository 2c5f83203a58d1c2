#pragma once

#include "base/NRuntimeInfo.h"

/// The owner of a window's controls: controls built while it is the current supervisor register
/// with it, and it enables, lays out and deletes them together. Every window is one. User-interface
/// thread only.
///
/// Controls are not bound to windows yet: the operations below keep their contracts for the
/// windows that call them, with an empty control list.
class QControlsSupervisor
{
public:
    using RuntimeClass = TRuntimeClass<QControlsSupervisor>;
    static const NRuntimeInfo s_runtimeInfo;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    /// Becomes the current supervisor.
    QControlsSupervisor();
    QControlsSupervisor(const QControlsSupervisor&) = delete;
    QControlsSupervisor& operator=(const QControlsSupervisor&) = delete;
    /// Stops being the current supervisor.
    virtual ~QControlsSupervisor();

    /// The supervisor new controls register with; null when none.
    [[nodiscard]] static QControlsSupervisor* GetCurrent();
    static void SetCurrent(QControlsSupervisor* supervisor);

    /// Nothing when unchanged; else every control's enabled state follows.
    void EnableControls(bool enable);
    [[nodiscard]] bool AreControlsEnabled() const { return m_enabled; }
    /// The client area changed by (dx, dy): a control anchored right moves by dx, or stretches
    /// when it is also anchored left; likewise bottom and top with dy.
    void ResizeAnchoredControls(int dx, int dy);
    /// Room was made for a toolbar: every control moves by (dx, dy) against the layout that
    /// ResizeAnchoredControls did for the same change, so that each keeps its size.
    void ShiftControlsForToolBar(int dx, int dy);
    void DeleteAllControls();

private:
    bool m_enabled = true;
};
