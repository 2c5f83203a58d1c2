#pragma once

#include "base/NRuntimeInfo.h"

/// A command message: a command number travelling up the chain of commanders.
class QMessage
{
public:
    using RuntimeClass = TRuntimeClass<QMessage>;
    static const NRuntimeInfo s_runtimeInfo;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    explicit QMessage(int number, bool propagate = true) : number(number), propagate(propagate) {}
    virtual ~QMessage() = default;

    int number;
    /// When set, a commander that does not handle the message passes it to its super-commander.
    bool propagate;
};
