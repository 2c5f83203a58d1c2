#pragma once

#include "base/NString.h"

#include <type_traits>

/// Run-time class record: one static instance per class, numbered in order of construction.
class NRuntimeInfo
{
public:
    explicit NRuntimeInfo(const char* name);
    NRuntimeInfo(const NRuntimeInfo&) = delete;
    NRuntimeInfo& operator=(const NRuntimeInfo&) = delete;

    [[nodiscard]] const NString& GetName() const { return m_name; }
    /// -1 until the record is constructed.
    [[nodiscard]] int GetNumber() const { return m_number; }
    bool operator==(const NRuntimeInfo& other) const { return m_number == other.m_number; }

    /// The process-wide record counter's next value: 0, 1, 2 ...
    static int NextNumber();

    /// A failed checked conversion of an object declared as from to to: ReportAssertion with
    /// "Can not convert '" + from's name + "' in '" + to's name + "'.".
    [[noreturn]] static void RaiseConversionError(const NRuntimeInfo& from, const NRuntimeInfo& to);

private:
    int m_number = -1;
    NString m_name;
};

/// The base walk of a class with its own record, over its direct bases in declaration order.
///
/// A class declares its record and answers the three run-time class operations like this
/// (a root class declares the operations `virtual` and lists no bases):
///
///     class QBaseWindow : public QCommander, public QControlsSupervisor
///     {
///     public:
///         using RuntimeClass = TRuntimeClass<QBaseWindow, QCommander, QControlsSupervisor>;
///         static const NRuntimeInfo s_runtimeInfo;
///         int RuntimeDistance(const NRuntimeInfo& info) const override
///         {
///             return RuntimeClass::Distance(this, info);
///         }
///         void* RuntimeCast(const NRuntimeInfo& info) override
///         {
///             return RuntimeClass::Cast(this, info);
///         }
///         const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }
///     };
///
/// A class that declares none of this inherits its base's record and operations.
template <class Self, class First = void, class... Others>
struct TRuntimeClass
{
    /// The walk from depth on: Self's record at depth, then First's walk at depth + 1, then each
    /// further base's own record at the next depth. Returns the matching part of object, or null;
    /// depth is left at the match.
    static const void* FindRuntimeClass(const Self* object, const NRuntimeInfo& info, int& depth)
    {
        if (info == Self::s_runtimeInfo)
            return object;
        if constexpr (std::is_void_v<First>)
        {
            return nullptr;
        }
        else
        {
            ++depth;
            if (const void* part = First::RuntimeClass::FindRuntimeClass(
                    static_cast<const First*>(object), info, depth))
                return part;
            const void* part = nullptr;
            // Stops at the first further base that matches.
            (void)((part = MatchFurtherBase<Others>(object, info, depth)) || ...);
            return part;
        }
    }

    /// 0 for Self, the walk's depth for a base, -1 for a record of no class of object.
    static int Distance(const Self* object, const NRuntimeInfo& info)
    {
        int depth = 0;
        return FindRuntimeClass(object, info, depth) != nullptr ? depth : -1;
    }

    /// object as the class of info (the address of that base part), or null.
    static void* Cast(Self* object, const NRuntimeInfo& info)
    {
        int depth = 0;
        // The walk only adjusts the address; object itself is not const.
        return const_cast<void*>(FindRuntimeClass(object, info, depth));
    }

private:
    template <class Base>
    static const void* MatchFurtherBase(const Self* object, const NRuntimeInfo& info, int& depth)
    {
        ++depth;
        return info == Base::s_runtimeInfo ? static_cast<const Base*>(object) : nullptr;
    }
};

/// object as a To, checked: RuntimeCast to To's record, and when that fails
/// NRuntimeInfo::RaiseConversionError from the declared class From to To, which does not return
/// normally. A null object gives null.
template <class To, class From>
To* CheckedRuntimeCast(From* object)
{
    if (object == nullptr)
        return nullptr;
    if (void* part = object->RuntimeCast(To::s_runtimeInfo))
        return static_cast<To*>(part);
    NRuntimeInfo::RaiseConversionError(From::s_runtimeInfo, To::s_runtimeInfo);
}
