#pragma once

#include "base/NRuntimeInfo.h"

class QMenuBar;
class QMessage;

/// A link of a command chain: windows, panes and reports handle the command numbers they know
/// and pass the others to their super-commander; the application is the root of every chain.
/// One commander at a time is the command target, which receives menu commands first.
/// User-interface thread only.
class QCommander
{
public:
    using RuntimeClass = TRuntimeClass<QCommander>;
    static const NRuntimeInfo s_runtimeInfo;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    /// superCommander: not owned; null at the root.
    explicit QCommander(QCommander* superCommander = nullptr);
    QCommander(const QCommander&) = delete;
    QCommander& operator=(const QCommander&) = delete;
    /// When this commander is the command target, its super-commander becomes the target.
    virtual ~QCommander();

    /// The base passes the message to the super-commander when its propagate flag is set and
    /// answers what it answers; false otherwise. Subclasses handle their own numbers and call
    /// the base for the others.
    virtual bool DoCommand(QMessage& message);
    /// The base passes the call to the super-commander; subclasses first enable and check the
    /// entries of their own commands.
    virtual void UpdateCommand(QMenuBar& menuBar);
    /// The base passes the call up; at the root, commander becomes the command target.
    virtual void SetTarget(QCommander* commander);

    void SetSuper(QCommander* superCommander) { m_super = superCommander; }
    [[nodiscard]] QCommander* GetSuper() const { return m_super; }
    /// SetTarget(this).
    void MakeTarget();
    /// Sets the message's propagate flag, then DoCommand.
    bool SendCommand(QMessage& message, bool propagate);

private:
    QCommander* m_super; // not owned
};

/// Stores the command target (null: none).
void SetCommandTarget(QCommander* commander);
[[nodiscard]] QCommander* GetCommandTarget();
/// Sets the propagate flag and hands the message to the command target; false when there is no
/// target or nobody handled the number. Exceptions of the handler pass through.
bool SendCommandToTarget(QMessage& message);
