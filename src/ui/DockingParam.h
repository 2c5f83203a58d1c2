#pragma once

#include "command/NParameterList.h"

#include <memory>

/// The saved docking table: the list "Docking" with one sub-list per docking kind 0 .. 6, named
/// after the kind, in kind order; the last three sub-lists may be missing from a file.
class DockingParam : public NParameterList::Def
{
public:
    class Info;

    DockingParam();
};

/// One kind's entry: "Direction" (0 .. 3), "State" (0 .. 2) and "Is Attached" (0 .. 1), each 0
/// by default.
class DockingParam::Info : public NParameterList::Def
{
public:
    Info();

    /// A new Info, for NParameterList::Def::AddNamedDef.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// The shared definition, built on first use.
[[nodiscard]] const DockingParam& GetDockingParam();
